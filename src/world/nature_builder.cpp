// The land: terrain meshes by ground material, lake water, and the trees of the countryside.
#include <algorithm>
#include <cmath>

#include "world/polyline.h"
#include "world/world.h"

namespace rh::world {

// Passes on the towns and corridors as they stand at this call. BuildNature and AddMinimap both
// dereference the terrain, so this has to run before them.
void ShapeTerrain(World& w) { w.terrain = std::make_unique<Terrain>(w.plan.terrain, w.towns, w.corridors); }

// Adds ground, water and trees to the chunked geometry. The last loop draws the whole of w.trees,
// including entries already there before the call, so a second call would draw everything again.
void BuildNature(World& w) {
  const Terrain& t = *w.terrain;
  const int n = t.cells();
  const float cell = t.cell();
  const float tile = 8;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::string& surface = t.Surface(i, j);
      if (surface.empty()) continue;
      Vec3 p[4];
      Vec3 nn[4];
      Vec2 uv[4];
      // Corner indices run up to n, one more than the last cell, so the terrain needs n + 1
      // vertices along each side.
      const int ci[4] = {i, i, i + 1, i + 1}, cj[4] = {j, j + 1, j + 1, j};
      for (int k = 0; k < 4; ++k) {
        p[k] = Vec3(t.min().x + cell * static_cast<float>(ci[k]), t.VertexHeight(ci[k], cj[k]),
                    t.min().y + cell * static_cast<float>(cj[k]));
        // Neighbouring cells read the same normal at a shared corner, which hides the seams
        // between cells, materials and chunks.
        nn[k] = t.NormalAt(ci[k], cj[k]);
        uv[k] = Vec2(p[k].x, p[k].z) / tile;
      }
      // Corner order 00, 01, 11, 10: split along the 00-11 diagonal, as Terrain::HeightAt.
      w.geo.At("Terrain_" + surface, (p[0] + p[2]) * 0.5f).QuadSmooth(0, p, nn, uv);
    }

  // Lakes: one water disc each, hidden under the banks where the land is higher.
  for (const LakePlan& lake : w.plan.terrain.lakes) {
    // The whole disc goes into the chunk of the lake's centre, even where it reaches into others.
    MeshBuilder& m = w.geo.At("Water", Vec3(lake.centre.x, 0, lake.centre.y));
    const int sides = 40;
    float r = lake.radius * 1.6f;
    Vec3 c(lake.centre.x, lake.waterLevel, lake.centre.y);
    for (int k = 0; k < sides; ++k) {
      float a0 = 2 * kPi * static_cast<float>(k) / sides, a1 = 2 * kPi * static_cast<float>(k + 1) / sides;
      Vec3 tri[3] = {c, c + Vec3(std::cos(a0) * r, 0, std::sin(a0) * r), c + Vec3(std::cos(a1) * r, 0, std::sin(a1) * r)};
      Vec2 uv[3];
      for (int q = 0; q < 3; ++q) uv[q] = Vec2(tri[q].x, tri[q].z) / 20.0f;
      m.Triangle(0, tri, uv, Vec3(0, 1, 0));
    }
  }

  // Countryside trees: a chance per cell, higher in the forests, none near roads, towns or water.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const std::string& surface = t.Surface(i, j);
      if (surface.empty() || surface == "sand" || surface == "city01Grass" || t.UnderWater(i, j)) continue;
      // The draws for one cell differ in their last number, 41 to 45; reusing one would tie, say,
      // a tree's size to its position.
      auto ui = static_cast<uint32_t>(i), uj = static_cast<uint32_t>(j);
      // Keeps the tree in the middle 70% of its cell: 1.5 to 8.5 m into a 10 m cell, so trees of
      // adjacent cells stay at least 3 m apart.
      float x = t.min().x + cell * (static_cast<float>(i) + 0.15f + 0.7f * Rand01(ui, uj, 41));
      float z = t.min().y + cell * (static_cast<float>(j) + 0.15f + 0.7f * Rand01(ui, uj, 42));
      float density = surface == "grass" ? w.plan.terrain.treeDensity * 0.4f : w.plan.terrain.treeDensity;
      bool forest = false;
      for (const AreaPlan& f : w.plan.terrain.forests)
        if (InsidePolygon(f.polygon, Vec2(x, z))) {
          // A forest can raise the density but not lower it; where forests overlap, the densest
          // wins.
          density = std::max(density, f.density);
          forest = true;
        }
      // Comes before the town and corridor checks, so those run just for cells that drew a tree.
      if (Rand01(ui, uj, 43) >= density) continue;
      bool nearTown = false;
      for (const TownArea& a : w.towns)
        nearTown = nearTown || (x > a.outerMin.x - 30 && x < a.outerMax.x + 30 && z > a.outerMin.y - 30 && z < a.outerMax.y + 30);
      if (nearTown || t.CorridorDistance(x, z) < 10) continue;
      // Kind 1 makes up about 65% of forest trees and 25% elsewhere.
      int kind = forest ? (Rand01(ui, uj, 44) < 0.65f ? 1 : 0) : (Rand01(ui, uj, 44) < 0.25f ? 1 : 0);
      w.trees.push_back({Vec3(x, t.HeightAt(x, z), z), 0.8f + 0.6f * Rand01(ui, uj, 45), kind});
    }

  for (const Tree& tree : w.trees) {
    float s = tree.scale;
    // Sub-mesh 0 takes trunks and 1 crowns. Other users of this layer must also ask for two, since
    // the first request fixes the count.
    MeshBuilder& m = w.geo.At(layer::kTrees, tree.position, 2);
    // Sinking the base 0.2 m avoids a gap under the trunk on sloping ground.
    Vec3 base = tree.position - Vec3(0, 0.2f, 0);
    // At scale 1, kind 1 has a single crown from 1.2 to 8.7 m; the other has two overlapping
    // cones, 2.2 to 4.8 and 3.6 to 6.6 m.
    if (tree.kind == 1) {
      m.Prism(0, base, 0.2f * s, 1.6f * s, 5, 0.14f * s);
      m.Cone(1, base + Vec3(0, 1.2f * s, 0), 2.1f * s, 7.5f * s, 7, true);
    } else {
      m.Prism(0, base, 0.22f * s, 2.6f * s, 5, 0.16f * s);
      m.Cone(1, base + Vec3(0, 2.2f * s, 0), 2.4f * s, 2.6f * s, 7, true);
      m.Cone(1, base + Vec3(0, 3.6f * s, 0), 1.9f * s, 3.0f * s, 7, false);
    }
    // A separate, slightly thicker post on its own layer; changing the trunk sizes above does not
    // change it.
    w.geo.At(layer::kTreeTrunks, tree.position, 1).Prism(0, base, 0.25f * s, 3.0f * s, 6, 0.25f * s);
  }
}

}  // namespace rh::world
