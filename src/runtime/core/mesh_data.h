#pragma once
// Geometry shared by the renderer, the physics and the world generator: triangle meshes with
// sub-meshes (one per material) and terrain height grids, plus their files in the content folder.
//
// Mesh file (".mesh", little endian): "RHMESH1\0", u32 vertexCount, u32 submeshCount, u32 flags
// (1 normals, 2 uvs, 4 colours), then positions (3 floats each), normals, uvs (2 floats), colours
// (4 floats), then per sub-mesh u32 indexCount and that many u32 indices.
// Height grid file (".height"): "RHHGT1\0\0", u32 columns (x), u32 rows (z), then rows*columns
// floats of height in metres, row by row from z = 0.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/math.h"

namespace rh {

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // empty or one per position
  std::vector<Vec2> uvs;      // empty or one per position
  std::vector<Vec4> colors;   // empty or one per position
  std::vector<std::vector<uint32_t>> submeshes;  // triangle lists

  size_t TriangleCount() const;
  // Smooth normals from the triangles (used when a mesh has none).
  void ComputeNormals();
  void Bounds(Vec3* min, Vec3* max) const;
  // Appends another mesh transformed by `m` into sub-mesh `submesh` (merging static geometry).
  void Append(const MeshData& other, const Mat4& m, size_t submesh);

  std::string Serialize() const;
  // nullopt (and an error line naming `where`) on a damaged file; never reads past the end.
  static std::optional<MeshData> Parse(const std::string& bytes, const std::string& where);
  static std::optional<MeshData> Load(const std::string& path);
};

struct HeightGrid {
  uint32_t columns = 0, rows = 0;
  std::vector<float> heights;  // rows * columns
  float At(uint32_t col, uint32_t row) const { return heights[static_cast<size_t>(row) * columns + col]; }

  std::string Serialize() const;
  static std::optional<HeightGrid> Parse(const std::string& bytes, const std::string& where);
  static std::optional<HeightGrid> Load(const std::string& path);
};

}  // namespace rh
