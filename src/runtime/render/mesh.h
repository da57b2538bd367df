#pragma once
// Triangle geometry the renderer draws: from mesh files, built-in primitives, or built in code
// (skid marks). One sub-mesh per material of its renderer. Front faces wind clockwise seen from
// the front, so MeshData::ComputeNormals points normals outwards; back faces are not drawn.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/mesh_data.h"

namespace rh {

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(MeshData data, std::string name = "");
  ~Mesh();
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;

  // "meshes/x.mesh" from the content folder, or "primitive:box|plane|quad|cylinder|sphere".
  // Shared by everybody who asks for the same name. A missing or damaged file gives an error
  // line and an empty mesh (never nullptr).
  static std::shared_ptr<Mesh> Load(const std::string& name);
  // Unit primitives centred on the origin: box 1x1x1; plane 10x10 in x-z facing up; quad 1x1 in
  // x-y facing -z (towards a camera looking along +z); cylinder height 2, radius 0.5; sphere
  // radius 0.5. nullptr for an unknown kind.
  static std::shared_ptr<Mesh> Primitive(const std::string& kind);
  static void ClearCache();
  // A mesh whose contents `fill` makes the first time anything asks for them (its data, counts,
  // bounds, version, stand-in, covered parts or the upload): a run that never draws it never
  // pays for it. `fill` gets the mesh to set up as any other.
  static std::shared_ptr<Mesh> Deferred(std::function<void(Mesh&)> fill, std::string name);

  const std::string& name() const { return name_; }
  const MeshData& data() const {
    Realise();
    return data_;
  }
  // Changes the geometry; the GPU copy follows at the next draw.
  MeshData& EditData() {
    Realise();
    ++version_;
    boundsValid_ = false;
    released_ = false;
    return data_;
  }
  void SetData(MeshData d);
  void RecalculateNormals() { EditData().ComputeNormals(); }
  size_t submeshCount() const {
    Realise();
    return released_ ? gpu_.ranges.size() : data_.submeshes.size();
  }
  size_t vertexCount() const {
    Realise();
    return released_ ? releasedVertices_ : data_.positions.size();
  }
  // Local bounding box.
  Vec3 boundsMin() const;
  Vec3 boundsMax() const;
  // Local bounding box (min, max) of the vertices sub-mesh `s` draws.
  std::pair<Vec3, Vec3> submeshBounds(size_t s) const;
  uint64_t version() const {
    Realise();
    return version_;
  }
  // For geometry nothing but the renderer reads (merged static meshes, the terrain's): once the
  // GPU holds a copy, the CPU copy is freed. Bounds, the vertex and sub-mesh counts keep their
  // answers; data() is empty from then on (and the mesh is not merged into static batches). New data (SetData, EditData) is kept until it is uploaded and then freed too.
  // Without a GL context nothing is uploaded, so the data stays.
  void ReleaseDataAfterUpload() {
    Realise();
    releaseAfterUpload_ = true;
  }
  // True while the CPU copy is freed (data() empty although the GPU holds geometry).
  bool dataReleased() const {
    Realise();
    return released_;
  }
  // A cheaper stand-in with the same sub-meshes (so the same material slots and, within a
  // little, the same bounds), which cameras drawing into a render texture (reflections, mirrors)
  // draw instead: their pictures are too small for the detail it leaves out. nullptr for none.
  void SetLowDetail(std::shared_ptr<Mesh> m) {
    Realise();
    lowDetail_ = std::move(m);
  }
  Mesh* lowDetail() const {
    Realise();
    return lowDetail_.get();
  }
  // Sub-meshes that other opaque geometry lies over wholly (the terrain under a town's ground),
  // one flag per sub-mesh. The renderer leaves such a sub-mesh out while every point of it is
  // within the camera's draw distance, where whatever lies over it is drawn too, and the camera
  // keeps clear of it (a near plane cutting through the cover would show what lies under it);
  // it still casts its shadow as before.
  void SetCoveredSubmeshes(std::vector<uint8_t> flags) {
    Realise();
    covered_ = std::move(flags);
  }
  bool submeshCovered(size_t s) const {
    Realise();
    return s < covered_.size() && covered_[s];
  }

  // --- renderer side ---
  struct Gpu {
    unsigned vao = 0, vbo = 0, ibo = 0;
    std::vector<std::pair<size_t, size_t>> ranges;  // per sub-mesh: first index, count
  };
  // Uploads if needed; nullptr without a GL context.
  const Gpu* Upload();
  // The vertex layout of every mesh buffer (position, normal, uv, colour: 12 floats), set on the
  // bound vertex array for the bound buffer.
  static void SetVertexLayout();

 private:
  // Runs a deferred mesh's fill once (the mesh is never made const, so it may change itself).
  void Realise() const {
    if (fill_) RunFill();
  }
  void RunFill() const;
  void Bounds() const;
  std::string name_;
  MeshData data_;
  uint64_t version_ = 1, uploaded_ = 0;
  bool releaseAfterUpload_ = false, released_ = false;
  size_t releasedVertices_ = 0;
  mutable bool boundsValid_ = false;
  mutable Vec3 min_{0}, max_{0};
  mutable std::vector<std::pair<Vec3, Vec3>> subBounds_;
  Gpu gpu_;
  std::shared_ptr<Mesh> lowDetail_;
  std::vector<uint8_t> covered_;
  mutable std::function<void(Mesh&)> fill_;
};

}  // namespace rh
