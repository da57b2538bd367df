#pragma once
// The terrain: a square height grid shaped by the plan's hills, dips and lakes, levelled under
// the towns and along the roads (with embankments and cuttings blending back into the land),
// and a ground surface for each grid cell (which material the wheels will find there).
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/mesh_data.h"
#include "world/plan.h"
#include "world/polyline.h"

namespace rh::world {

// A strip of land that the terrain is levelled to: a road with its shoulders, or a lay-by.
struct Corridor {
  Polyline line;    // centre, with the surface height in y
  float half = 5;   // half width that must stay under the surface, metres
  float drop = 0.3f;  // terrain this far below the surface
};

// A town's paved rectangle: its streets and blocks (inner) and the outer pavement ring.
struct TownArea {
  std::string name;
  Vec2 innerMin{0}, innerMax{0};
  Vec2 outerMin{0}, outerMax{0};
  float level = 0;
};

// A rectangle of a town's opaque ground laid over the terrain (a street, a junction square, a
// block's pavement, lawn or yard), its top surface at `top`.
struct GroundRect {
  Vec2 min{0}, max{0};
  float top = 0;
};

// The ground materials the wheels know ("<name> (Instance)").
inline const char* const kGroundMaterials[] = {"GrassHillAlbedo", "city01Grass", "grass", "sand", "obochina01"};

class Terrain {
 public:
  Terrain(const TerrainPlan& plan, const std::vector<TownArea>& towns, const std::vector<Corridor>& corridors);

  int cells() const { return n_; }
  float cell() const { return cell_; }
  Vec2 min() const { return min_; }
  float size() const { return cell_ * static_cast<float>(n_); }
  float VertexHeight(int i, int j) const { return h_[Index(i, j)]; }
  // Height of the natural land before levelling (for the drops beside embankments).
  float NaturalHeight(float x, float z) const;
  // Height of the terrain surface as the mesh draws it (same triangles).
  float HeightAt(float x, float z) const;
  Vec3 NormalAt(int i, int j) const;
  // Ground material of cell (i, j); empty where the town's own ground covers it.
  const std::string& Surface(int i, int j) const { return surface_[static_cast<size_t>(j) * n_ + i]; }
  // True when the cell lies under a lake's water.
  bool UnderWater(int i, int j) const;
  // Horizontal distance from (x, z) to the nearest corridor centre line (capped at 1000 m).
  float CorridorDistance(float x, float z) const;

  HeightGrid Grid() const;
  // One flag per cell, row by row (j * cells + i): set where `ground` certainly hides the cell
  // from every view. That is where the cell, grown by `margin` on each side, lies wholly under
  // the union of those rectangles whose top is at least `clearance` above the cell's highest
  // corner.
  std::vector<uint8_t> CoveredCells(const std::vector<GroundRect>& ground, float margin, float clearance) const;

 private:
  size_t Index(int i, int j) const { return static_cast<size_t>(j) * (n_ + 1) + i; }
  float Natural(float x, float z) const;

  const TerrainPlan& plan_;
  std::vector<Corridor> corridors_;
  Vec2 min_;
  float cell_;
  int n_;
  std::vector<float> h_;
  std::vector<std::string> surface_;
};

}  // namespace rh::world
