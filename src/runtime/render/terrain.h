#pragma once
// Ground as a height field with ordered ground layers (grass, sand, asphalt ...) mixed by a
// layer-weight map. The grid starts at the object's position and covers size.x metres along +x
// and size.z along +z; heights are metres above the object (size.y is not used). Put a
// TerrainCollider with the same `heights` file and `size` beside it for the matching collision
// ground: both read the same grid the same way.
//
// The weight map ("weights", a PNG) holds the weight of layer 0 to 3 in its red, green, blue and
// alpha channels (0..255 for 0..1), row 0 at z = 0 (the picture's top row), column 0 at x = 0.
// Weights are kept as stored (they need not add up to 1; all 0 is allowed). Drawn blended: each
// vertex takes the layers' colours (times their picture's mean colour) mixed by the weights
// there; points without weight show layer 0.
//
// The covered-cell map ("covered", a PNG, optional) marks the grid cells that other opaque ground
// (a town's streets and blocks) lies over wholly: one pixel per cell, row 0 at z = 0, column 0 at
// x = 0, red at half or more for covered. Covered cells are drawn apart from the rest of their
// patch, and only when the camera may leave that other ground out (some of them beyond its draw
// distance). Heights and collision stay the whole grid's.
//
// Scene fields: "heights": "terrain/town.height", "size": [x, y, z], "weights": "terrain/w.png",
// "covered": "terrain/c.png", "layers": [{"color": [r, g, b, a], "texture": "textures/grass.png",
// "textureMean": [r, g, b, a]}, ...].
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/mesh_data.h"
#include "runtime/core/registry.h"
#include "runtime/render/texture.h"

namespace rh {

class Mesh;

struct TerrainLayer {
  Color color{1, 1, 1, 1};
  std::string texture;  // content-relative picture; "" for none
  // The picture's mean colour when the scene gives it (then the picture is not decoded).
  std::optional<Color> textureMean;
};

class Terrain : public Behaviour<Terrain> {
 public:
  const char* TypeName() const override { return "Terrain"; }
  static constexpr int kMaxLayers = 4;

  std::string heights;  // content-relative height grid (mesh_data.h)
  Vec3 size{1000, 0, 1000};
  std::string weights;  // content-relative weight map
  std::string covered;  // content-relative covered-cell map
  std::vector<TerrainLayer> layers;

  // --- data (from the files on Awake, or set in code) ---
  void SetHeights(HeightGrid grid);
  const HeightGrid& heightGrid() const { return grid_; }
  // Weight-map points: width along x, height along z; layers as in `layers` (at most 4).
  void SetAlphamaps(int width, int height, int layerCount, std::vector<float> weights);
  int alphamapWidth() const { return aw_; }
  int alphamapHeight() const { return ah_; }
  int alphamapLayers() const { return al_; }
  // Weight of a layer at the point of row `z` (along z) and column `x`; 0 outside.
  float GetAlphamap(int z, int x, int layer) const;
  // Weights of every layer at the weight-map point nearest to a world point (clamped to the map).
  std::vector<float> WeightsAt(const Vec3& world) const;
  // Cells covered by other ground: `width` x `height` cells (the grid's columns - 1 by rows - 1),
  // row by row, non-zero for covered. Empty for none; of the wrong size, none is taken.
  void SetCoveredCells(int width, int height, std::vector<uint8_t> covered);
  const std::vector<uint8_t>& coveredCells() const { return covered_; }
  // World height of the ground under a world point (bilinear within a grid cell, clamped to the
  // grid); the object's height when there is no grid.
  float SampleHeight(const Vec3& world) const;

  // Rebuilds the drawn mesh after a change (Awake builds it). Its vertices stay readable until
  // the renderer has uploaded them, then only bounds and counts do.
  // Renews the mesh (made when something first reads it: a headless run never does).
  void Rebuild();
  std::shared_ptr<Mesh> mesh() const { return mesh_; }

  // Cells along a side of the square patches a large terrain is drawn in.
  static constexpr uint32_t kPatchCells = 32;
  // Cells along a side of the square blocks a patch's covered cells are drawn in (small, so
  // that a camera can leave out the blocks near it).
  static constexpr uint32_t kCoveredBlockCells = 8;
  // The patches of a `cols` x `rows` point grid (`grid` holds its vertices row by row), keeping
  // every `step`th grid line and each patch's last ones. Without `covered` (one flag per cell,
  // row by row), one sub-mesh per patch. With it, each patch gives its open quads and then its
  // covered ones (a quad is covered when every cell in it is) block by block, one sub-mesh for
  // each that has quads, each with its own copy of the vertices it uses; `coveredParts` gets a
  // flag per sub-mesh.
  static MeshData Patches(const MeshData& grid, uint32_t cols, uint32_t rows, uint32_t step,
                          const std::vector<uint8_t>& covered = {}, std::vector<uint8_t>* coveredParts = nullptr);

  void Awake() override;

  // Mean colour of a content-relative picture's pixels (white for none).
  static Color MeanColour(const std::string& texture);

 private:
  // The weights of the weight-map point nearest to `world`, the grid starting at `origin` (the
  // object's position); null without a weight map.
  // The weights of the map point nearest `world`, or null without a map.
  struct Weights {
    int width = 0, height = 0, layers = 0;
    std::vector<float> values;  // (z * width + x) * layers + layer
    const float* Near(const Vec3& world, const Vec3& origin, const Vec3& size) const;
  };

  HeightGrid grid_;
  int aw_ = 0, ah_ = 0, al_ = 0;
  std::shared_ptr<const Weights> alpha_;  // shared with a mesh not made yet
  static void Fill(Mesh& mesh, const HeightGrid& grid, const Vec3& size, const Vec3& origin,
                   const std::vector<Color>& colours, const Weights* weights,
                   const std::vector<uint8_t>& coveredMap, const std::string& name);
  int cw_ = 0, ch_ = 0;
  std::vector<uint8_t> covered_;  // z * cw + x
  std::shared_ptr<Mesh> mesh_;
};

template <>
struct FieldCodec<TerrainLayer> {
  static bool Read(const nlohmann::json& v, TerrainLayer& out, FieldContext& ctx) {
    if (!v.is_object()) return false;
    if (v.contains("color") && !FieldCodec<Color>::Read(v["color"], out.color, ctx)) return false;
    if (v.contains("texture")) {
      if (!v["texture"].is_string()) return false;
      out.texture = v["texture"].get<std::string>();
    }
    if (v.contains("textureMean")) {
      Color mean;
      if (!FieldCodec<Color>::Read(v["textureMean"], mean, ctx)) return false;
      out.textureMean = mean;
    }
    return true;
  }
  static nlohmann::json Write(const TerrainLayer& l) {
    nlohmann::json j = {{"color", FieldCodec<Color>::Write(l.color)}, {"texture", l.texture}};
    if (l.textureMean) j["textureMean"] = FieldCodec<Color>::Write(*l.textureMean);
    return j;
  }
};

}  // namespace rh
