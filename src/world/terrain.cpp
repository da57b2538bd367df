/*
 * Shapes a square grid of heights once, in the constructor, and answers questions about it
 * afterwards. Each vertex starts from the natural land of hills and lakes, is pulled to the level
 * of nearby towns and then to the roads, so that roads have the last word. The cells get their
 * ground material in a second pass, which needs the finished heights because it looks for shores.
 * Lake queries keep reading the plan, which is held by reference, so the plan must outlive the
 * terrain.
 */
#include "world/terrain.h"

#include <algorithm>
#include <cmath>

namespace rh::world {

namespace {
// An S-curve from 0 to 1 that is level at both ends, so blends meet the land without a crease:
// 0.25 gives about 0.16 and 0.5 gives 0.5. The clamp lets callers pass distances beyond the blend.
float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
// Zero inside the rectangle, otherwise the straight distance to its nearest edge or corner: for a
// rectangle from (0, 0) to (10, 10) the point (13, 14) gives 5. The y of a Vec2 is the world's z.
float OutsideRect(Vec2 p, Vec2 lo, Vec2 hi) {
  float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
  float dz = std::max({lo.y - p.y, 0.0f, p.y - hi.y});
  return std::hypot(dx, dz);
}
}  // namespace

float Terrain::Natural(float x, float z) const {
  float h = plan_.baseHeight;
  for (const HillPlan& hill : plan_.hills) {
    float d = std::hypot(x - hill.centre.x, z - hill.centre.y);
    // A cosine bump: full height at the centre, half of it at half the radius and zero at the rim,
    // where the slope is level too. Overlapping hills add up, and a negative height makes a dip.
    if (d < hill.radius) h += hill.height * 0.5f * (1 + std::cos(kPi * d / hill.radius));
  }
  for (const LakePlan& lake : plan_.lakes) {
    float d = std::hypot(x - lake.centre.x, z - lake.centre.y);
    if (d < lake.radius * 1.6f) {
      // With a radius of 100 the bed is at full depth up to 70 m from the centre and blends into
      // the land until 160 m. Lakes come after the hills, so a bed cuts through them.
      float w = Smooth((lake.radius * 1.6f - d) / (lake.radius * 0.9f));
      h = glm::mix(h, lake.waterLevel - lake.depth, w);
    }
  }
  return h;
}

float Terrain::NaturalHeight(float x, float z) const { return Natural(x, z); }

// The number of cells is rounded, so the real side is cell times count and may differ from the
// plan: 1004 m in cells of 8 m becomes 126 cells, or 1008 m.
Terrain::Terrain(const TerrainPlan& plan, const std::vector<TownArea>& towns, const std::vector<Corridor>& corridors)
    : plan_(plan), corridors_(corridors), min_(plan.min), cell_(plan.cell),
      n_(static_cast<int>(std::round(plan.size / plan.cell))) {
  // Heights belong to vertices, one more per side than there are cells.
  h_.assign(static_cast<size_t>(n_ + 1) * (n_ + 1), 0.0f);
  for (int j = 0; j <= n_; ++j)
    for (int i = 0; i <= n_; ++i) {
      float x = min_.x + cell_ * static_cast<float>(i), z = min_.y + cell_ * static_cast<float>(j);
      float h = Natural(x, z);
      for (const TownArea& t : towns) {
        float d = OutsideRect({x, z}, t.outerMin, t.outerMax);
        // The weight is 1 up to townMargin outside the pavement ring and fades to 0 over the next
        // townBlend metres.
        float w = 1 - Smooth((d - plan.townMargin) / plan.townBlend);
        h = glm::mix(h, t.level + plan.townLevel, w);
      }
      for (const Corridor& c : corridors_) {
        // The 1.5 cells cover a cell's diagonal of about 1.42, so every corner of a cell that the
        // strip touches is levelled fully. Otherwise a triangle could rise through the road
        // between its vertices.
        float reach = c.half + cell_ * 1.5f + plan.roadCore + plan.roadBlend;
        NearestPoint np = Nearest(c.line, Vec3(x, 0, z));
        if (np.distance > reach) continue;
        float core = c.half + cell_ * 1.5f + plan.roadCore;
        float w = np.distance <= core ? 1.0f : 1 - Smooth((np.distance - core) / plan.roadBlend);
        float target = np.point.y - c.drop;
        // Embankments and cuttings alike: near the road its surface sets the level.
        h = glm::mix(h, target, w);
      }
      // Blends of neighbouring corridors (a lay-by beside its road) must not lift the land back
      // over either surface: near each, the land stays below it.
      for (const Corridor& c : corridors_) {
        NearestPoint np = Nearest(c.line, Vec3(x, 0, z));
        if (np.distance <= c.half + cell_ * 1.5f + plan.roadCore) h = std::min(h, np.point.y - c.drop);
      }
      h_[Index(i, j)] = h;
    }

  surface_.assign(static_cast<size_t>(n_) * n_, std::string());
  for (int j = 0; j < n_; ++j)
    for (int i = 0; i < n_; ++i) {
      float x0 = min_.x + cell_ * static_cast<float>(i), z0 = min_.y + cell_ * static_cast<float>(j);
      Vec2 c(x0 + cell_ * 0.5f, z0 + cell_ * 0.5f);
      std::string& s = surface_[static_cast<size_t>(j) * n_ + i];
      bool covered = false;
      // The cell must lie wholly in a town's inner rectangle; one that crosses the border keeps a
      // material. An empty string marks a covered cell.
      for (const TownArea& t : towns)
        covered = covered || (x0 >= t.innerMin.x && x0 + cell_ <= t.innerMax.x && z0 >= t.innerMin.y &&
                              z0 + cell_ <= t.innerMax.y);
      if (covered) continue;
      float hc = HeightAt(c.x, c.y);
      bool shore = false;
      // Counts the lake bed as well as the beach, up to 0.8 m above the water. It is tested before
      // the plan's surfaces, so sand wins over them, and among those the first matching polygon
      // wins.
      for (const LakePlan& l : plan.lakes)
        shore = shore || (std::hypot(c.x - l.centre.x, c.y - l.centre.y) < l.radius * 1.6f && hc < l.waterLevel + 0.8f);
      if (shore) {
        s = "sand";
        continue;
      }
      for (const AreaPlan& a : plan.surfaces)
        if (InsidePolygon(a.polygon, c)) {
          s = a.material;
          break;
        }
      if (!s.empty()) continue;
      bool nearTown = false;
      for (const TownArea& t : towns) nearTown = nearTown || OutsideRect(c, t.outerMin, t.outerMax) < plan.townLawnMargin;
      s = nearTown ? "city01Grass" : "GrassHillAlbedo";
    }
}

float Terrain::HeightAt(float x, float z) const {
  float fx = (x - min_.x) / cell_, fz = (z - min_.y) / cell_;
  // The index stops at the last cell so that i + 1 stays a valid vertex. On the far edge the
  // fraction then becomes 1, and points outside the grid get the height of its border.
  int i = std::clamp(static_cast<int>(std::floor(fx)), 0, n_ - 1);
  int j = std::clamp(static_cast<int>(std::floor(fz)), 0, n_ - 1);
  fx = std::clamp(fx - static_cast<float>(i), 0.0f, 1.0f);
  fz = std::clamp(fz - static_cast<float>(j), 0.0f, 1.0f);
  // For fractions 0.5 and 0.25 with h00 = 0, h10 = 2 and h11 = 4 the first triangle gives 0 + 0.5
  // * 2 + 0.25 * 2 = 1.5. On the diagonal both formulas agree, so the surface has no step there.
  float h00 = h_[Index(i, j)], h10 = h_[Index(i + 1, j)], h01 = h_[Index(i, j + 1)], h11 = h_[Index(i + 1, j + 1)];
  // The cell is split along its (i, j)-(i+1, j+1) diagonal, as the mesh draws it.
  if (fx >= fz) return h00 + fx * (h10 - h00) + fz * (h11 - h10);
  return h00 + fz * (h01 - h00) + fx * (h11 - h01);
}

Vec3 Terrain::NormalAt(int i, int j) const {
  // At the border the missing neighbour is replaced by the vertex itself, and the division below
  // uses the real span of one cell instead of two.
  int i0 = std::max(i - 1, 0), i1 = std::min(i + 1, n_), j0 = std::max(j - 1, 0), j1 = std::min(j + 1, n_);
  float dx = (h_[Index(i1, j)] - h_[Index(i0, j)]) / (cell_ * static_cast<float>(i1 - i0));
  float dz = (h_[Index(i, j1)] - h_[Index(i, j0)]) / (cell_ * static_cast<float>(j1 - j0));
  return glm::normalize(Vec3(-dx, 1, -dz));
}

// Judges the cell by its middle. The limit of 1.6 radii keeps low land far from the lake from
// counting as water.
bool Terrain::UnderWater(int i, int j) const {
  float x = min_.x + cell_ * (static_cast<float>(i) + 0.5f), z = min_.y + cell_ * (static_cast<float>(j) + 0.5f);
  for (const LakePlan& l : plan_.lakes)
    if (std::hypot(x - l.centre.x, z - l.centre.y) < l.radius * 1.6f && HeightAt(x, z) < l.waterLevel) return true;
  return false;
}

// The half width is taken off, so the result is measured from the strip's edge and is negative on
// it: 12 m from the centre line with a half width of 5 gives 7. Without corridors it is 1000.
float Terrain::CorridorDistance(float x, float z) const {
  float best = 1000;
  for (const Corridor& c : corridors_) best = std::min(best, Nearest(c.line, Vec3(x, 0, z)).distance - c.half);
  return best;
}

std::vector<uint8_t> Terrain::CoveredCells(const std::vector<GroundRect>& ground, float margin,
                                           float clearance) const {
  std::vector<uint8_t> out(static_cast<size_t>(n_) * n_, 0);
  // The rectangles reaching into each cell's grown square.
  std::vector<std::vector<uint32_t>> near(out.size());
  auto cellOf = [&](float v, float lo) { return static_cast<int>(std::floor((v - lo) / cell_)); };
  for (size_t k = 0; k < ground.size(); ++k) {
    const GroundRect& g = ground[k];
    // Skips empty and inverted rectangles; written as a negation, it also drops NaN coordinates.
    if (!(g.max.x > g.min.x && g.max.y > g.min.y)) continue;
    // A rectangle wholly off the grid ends up with its first index above its last, so the loops
    // below do nothing.
    int i0 = std::max(cellOf(g.min.x - margin, min_.x), 0), i1 = std::min(cellOf(g.max.x + margin, min_.x), n_ - 1);
    int j0 = std::max(cellOf(g.min.y - margin, min_.y), 0), j1 = std::min(cellOf(g.max.y + margin, min_.y), n_ - 1);
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) near[static_cast<size_t>(j) * n_ + i].push_back(static_cast<uint32_t>(k));
  }
  std::vector<const GroundRect*> over;
  std::vector<float> xs, zs;
  for (int j = 0; j < n_; ++j)
    for (int i = 0; i < n_; ++i) {
      const std::vector<uint32_t>& list = near[static_cast<size_t>(j) * n_ + i];
      if (list.empty()) continue;
      const float x0 = min_.x + cell_ * static_cast<float>(i) - margin, x1 = x0 + cell_ + 2 * margin;
      const float z0 = min_.y + cell_ * static_cast<float>(j) - margin, z1 = z0 + cell_ + 2 * margin;
      // Both triangles of the cell lie at or below its highest corner, so comparing tops with this
      // one height is enough.
      const float high = std::max({h_[Index(i, j)], h_[Index(i + 1, j)], h_[Index(i, j + 1)], h_[Index(i + 1, j + 1)]});
      over.clear();
      // The square's own sides open the lists and just edges strictly inside are added, so after
      // sorting the pieces fill the square exactly.
      xs.assign({x0, x1});
      zs.assign({z0, z1});
      for (uint32_t k : list) {
        const GroundRect& g = ground[k];
        if (g.top < high + clearance) continue;
        over.push_back(&g);
        for (float x : {g.min.x, g.max.x})
          if (x > x0 && x < x1) xs.push_back(x);
        for (float z : {g.min.y, g.max.y})
          if (z > z0 && z < z1) zs.push_back(z);
      }
      if (over.empty()) continue;
      std::sort(xs.begin(), xs.end());
      std::sort(zs.begin(), zs.end());
      // The rectangles' edges cut the square into pieces each wholly inside or outside every
      // rectangle: the square is covered when each piece's middle is.
      bool covered = true;
      for (size_t a = 0; covered && a + 1 < xs.size(); ++a)
        for (size_t b = 0; covered && b + 1 < zs.size(); ++b) {
          // Rectangles that share an edge put it in the list twice, as in 0, 4, 4, 10; the piece
          // without width is passed over.
          if (xs[a + 1] <= xs[a] || zs[b + 1] <= zs[b]) continue;
          const float x = (xs[a] + xs[a + 1]) * 0.5f, z = (zs[b] + zs[b + 1]) * 0.5f;
          covered = std::any_of(over.begin(), over.end(), [&](const GroundRect* g) {
            return x >= g->min.x && x <= g->max.x && z >= g->min.y && z <= g->max.y;
          });
        }
      out[static_cast<size_t>(j) * n_ + i] = covered ? 1 : 0;
    }
  return out;
}

// Hands out a copy of the heights, row by row with i running fastest, as Index lays them out.
HeightGrid Terrain::Grid() const {
  HeightGrid g;
  g.columns = g.rows = static_cast<uint32_t>(n_ + 1);
  g.heights = h_;
  return g;
}

}  // namespace rh::world
