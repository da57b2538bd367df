#pragma once
// Builds MeshData from quads, strips and boxes with flat normals and texture coordinates in
// metres divided by a tile size. Faces are wound so that their front (clockwise seen from
// outside) points along the `outward` direction the caller gives, so no caller has to think
// about winding.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/mesh_data.h"

namespace rh::world {

class MeshBuilder {
 public:
  explicit MeshBuilder(size_t submeshes = 1) { mesh_.submeshes.resize(submeshes); }

  void Triangle(size_t sub, const Vec3 p[3], const Vec2 uv[3], const Vec3& outward);
  // p0..p3 go round the quad; normals shared by the four corners.
  void Quad(size_t sub, const Vec3 p[4], const Vec2 uv[4], const Vec3& outward);
  // Same with one normal per corner (smooth shading across neighbouring quads).
  void QuadSmooth(size_t sub, const Vec3 p[4], const Vec3 n[4], const Vec2 uv[4]);

  // A box standing on `base` (centre of its bottom face), turned by `yawDegrees` about y.
  // Sides use sub-mesh `side` with u = metres along the face / sideTile.x and v = height /
  // sideTile.y; the top uses `top` (none when negative) tiled by topTile metres.
  struct Box {
    Vec3 base{0};
    Vec3 size{1};
    float yawDegrees = 0;
    int side = 0, top = -1;
    Vec2 sideTile{1, 1};
    float topTile = 1;
    bool bottom = false;
  };
  void AddBox(const Box& b);
  // An upright prism with `sides` faces (trunks, posts) from `base` up by `height`.
  void Prism(size_t sub, const Vec3& base, float radius, float height, int sides, float topRadius);
  // A cone-like crown: ring of `sides` at `base` with radius `radius`, apex `height` above.
  void Cone(size_t sub, const Vec3& base, float radius, float height, int sides, bool underside);

  bool empty() const { return mesh_.positions.empty(); }
  size_t triangles() const { return mesh_.TriangleCount(); }
  const MeshData& mesh() const { return mesh_; }
  MeshData Take() { return std::move(mesh_); }

 private:
  uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& uv);
  MeshData mesh_;
};

// Static world geometry sorted into square chunks and layers, so that each chunk holds one mesh
// per layer (a modest number of draw calls, culled piece by piece).
class ChunkedGeometry {
 public:
  ChunkedGeometry(Vec2 origin, float chunkSize) : origin_(origin), size_(chunkSize) {}
  // The builder of `layer` in the chunk that holds `where` (x, z); `submeshes` on first use.
  MeshBuilder& At(const std::string& layer, const Vec3& where, size_t submeshes = 1);
  // Chunk indices for a point.
  std::pair<int, int> ChunkOf(const Vec3& where) const;

  using Key = std::tuple<int, int, std::string>;  // chunk column, chunk row, layer
  const std::map<Key, MeshBuilder>& parts() const { return parts_; }
  Vec3 ChunkOrigin(int i, int j) const { return Vec3(origin_.x + size_ * i, 0, origin_.y + size_ * j); }

 private:
  Vec2 origin_;
  float size_;
  std::map<Key, MeshBuilder> parts_;
};

}  // namespace rh::world
