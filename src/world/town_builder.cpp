// The towns: street surfaces and junction squares, the blocks between the streets (pavements
// with kerbs, lawns, buildings along the frontage, courtyard trees), parks, the places that
// stand on town blocks, the outer pavement ring, and the street-light poles.
#include <algorithm>
#include <cmath>

#include "runtime/core/log.h"
#include "world/places_builder.h"
#include "world/polyline.h"
#include "world/world.h"

namespace rh::world {

namespace {

// A rectangle on the ground plane, with x0, z0 as the low corner. Valid() wants both sides longer
// than 1 cm and so also rejects inverted rectangles; cutting code may therefore produce empty or
// negative pieces and leave them to be dropped when drawn.
struct RectXZ {
  float x0, z0, x1, z1;
  bool Valid() const { return x1 - x0 > 0.01f && z1 - z0 > 0.01f; }
};

// An axis-aligned slab: top face plus four sides reaching down to `bottom`.
void Slab(MeshBuilder& m, size_t topSub, size_t sideSub, const RectXZ& r, float top, float bottom, float tile) {
  if (!r.Valid()) return;
  Vec3 q[4] = {{r.x0, top, r.z0}, {r.x0, top, r.z1}, {r.x1, top, r.z1}, {r.x1, top, r.z0}};
  Vec2 uv[4];
  // Texture coordinates come from world positions, not from the slab's corner, so the pattern runs
  // on without a seam between neighbouring pieces.
  for (int k = 0; k < 4; ++k) uv[k] = Vec2(q[k].x, q[k].z) / tile;
  m.Quad(topSub, q, uv, Vec3(0, 1, 0));
  // A slab under 5 mm high gets no sides. The junction squares use this by passing the same height
  // for top and bottom.
  if (top - bottom < 0.005f) return;
  for (int k = 0; k < 4; ++k) {
    Vec3 a = q[k], b = q[(k + 1) % 4];
    Vec3 s[4] = {a, b, Vec3(b.x, bottom, b.z), Vec3(a.x, bottom, a.z)};
    float len = glm::length(b - a);
    // Along the side the texture repeats once per metre; over the height it is stretched exactly
    // once, whatever the slab's thickness.
    Vec2 su[4] = {{0, 1}, {len / 1.0f, 1}, {len / 1.0f, 0}, {0, 0}};
    Vec3 mid = (a + b) * 0.5f;
    // Points from the rectangle's centre to the middle of this side, so it faces outwards. Its
    // length is not 1.
    Vec3 out(mid.x - (r.x0 + r.x1) * 0.5f, 0, mid.z - (r.z0 + r.z1) * 0.5f);
    m.Quad(sideSub, s, su, out);
  }
}

// Pieces of a slab spread over the chunks they lie in (long strips cross chunk borders).
void ChunkedSlab(World& w, const char* layerName, size_t subs, size_t topSub, size_t sideSub, const RectXZ& r,
                 float top, float bottom, float tile) {
  if (!r.Valid()) return;
  const float piece = 40;
  // Rounding up keeps each piece at 40 m or less: a strip of 100 m gives ceil(2.5) = 3 pieces of
  // 33.3 m. A strip shorter than 40 m stays whole.
  int nx = std::max(1, static_cast<int>(std::ceil((r.x1 - r.x0) / piece)));
  int nz = std::max(1, static_cast<int>(std::ceil((r.z1 - r.z0) / piece)));
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < nz; ++j) {
      RectXZ p{r.x0 + (r.x1 - r.x0) * static_cast<float>(i) / static_cast<float>(nx),
               r.z0 + (r.z1 - r.z0) * static_cast<float>(j) / static_cast<float>(nz),
               r.x0 + (r.x1 - r.x0) * static_cast<float>(i + 1) / static_cast<float>(nx),
               r.z0 + (r.z1 - r.z0) * static_cast<float>(j + 1) / static_cast<float>(nz)};
      // The middle of a piece decides its chunk, so a piece may reach over the chunk's border by
      // up to half its length, at most 20 m.
      Vec3 mid((p.x0 + p.x1) * 0.5f, top, (p.z0 + p.z1) * 0.5f);
      Slab(w.geo.At(layerName, mid, subs), topSub, sideSub, p, top, bottom, tile);
    }
}

// Ground that hides the terrain under it (the outer pavement ring is left out, so the cells along
// a town's border keep their terrain).
void AddGround(World& w, const RectXZ& r, float top) {
  if (r.Valid()) w.townGround.push_back({Vec2(r.x0, r.z0), Vec2(r.x1, r.z1), top});
}

// A straight town street from its first junction's centre: direction, right side, length.
struct Axis {
  Vec3 start, dir, right;
  float length;
};
// Measures in the ground plane: the height difference between the junctions is dropped from both
// direction and length, while `start` keeps its own height. The two junctions must differ in x or
// z, or there is no direction to normalize.
Axis StreetAxis(const World& w, const Road& road) {
  Vec3 a = w.net.junctions[road.from].position, b = w.net.junctions[road.to].position;
  Vec3 dir = glm::normalize(Vec3(b.x - a.x, 0, b.z - a.z));
  return {a, dir, RightOf(dir), std::hypot(b.x - a.x, b.z - a.z)};
}

// Returns the first match in plan order, as a pointer into the plan. LayOutTowns relies on both: a
// place that does not get its own address back is sharing its block.
const PlacePlan* PlaceOnBlock(const Plan& plan, const std::string& town, int c, int r) {
  for (const PlacePlan& p : plan.places)
    if (p.town == town && p.block && p.block->first == c && p.block->second == r) return &p;
  return nullptr;
}

bool IsPark(const Plan& plan, const std::string& town, int c, int r) {
  for (const ParkPlan& p : plan.parks)
    if (p.town == town && p.block.first == c && p.block.second == r) return true;
  return false;
}

// The same a and b give the same tree on every run. The two salts draw size and kind separately;
// for draws between 0 and 1 the scale lies between 0.8 and 1.3, and about three trees in ten are
// pines.
void AddTree(World& w, const Vec3& pos, uint32_t a, uint32_t b) {
  w.trees.push_back({pos, 0.8f + 0.5f * Rand01(a, b, 31), Rand01(a, b, 32) < 0.3f ? 1 : 0});
}

// Buildings along one side of a block: `origin` is the frontage start, `along` the frontage
// direction, `inward` towards the block's middle; the frontage is `length` metres long.
void Frontage(World& w, const GridPlan& g, Vec3 origin, Vec3 along, Vec3 inward, float length, uint32_t seed) {
  const float setback = 1.5f;
  float s = 0;
  uint32_t k = 0;
  bool small = g.town != "Maintown";
  // A building is only begun while more than 8 m of frontage is left. A short or negative length,
  // as on the sides of a small block, simply gives no buildings.
  while (s < length - 8) {
    // Widths are multiples of 4 m, from 12 to 28 for draws below 1; a draw of 0.5 gives 4 * (3 +
    // 2) = 20 m. The next line cuts the last building to the frontage that remains.
    float width = 4.0f * static_cast<float>(3 + static_cast<int>(Rand01(seed, k, 1) * 5));
    width = std::min(width, length - s);
    if (width < 8) break;
    // 12, 15 or 18 m. The corner distance in BuildTowns has to stay larger than the deepest
    // building plus the setback.
    float depth = 12 + std::floor(Rand01(seed, k, 2) * 3) * 3;
    // Two to four floors in the smaller towns, three to seven in Maintown.
    int floors = small ? 2 + static_cast<int>(Rand01(seed, k, 3) * 3) : 3 + static_cast<int>(Rand01(seed, k, 3) * 5);
    int facade = static_cast<int>(Rand01(seed, k, 4) * 3);
    // The box is placed by the middle of its base, hence half the width along the frontage and
    // half the depth behind the setback.
    Vec3 base = origin + along * (s + width * 0.5f) + inward * (setback + depth * 0.5f);
    Vec3 size(width, static_cast<float>(floors) * 3.0f + 0.6f, depth);
    // The box's local z runs along `inward`, so its width lies along the frontage.
    float yaw = YawOf(inward);
    // Replaces the height taken from `origin` and sinks the base 5 cm below the lawn, so no gap
    // shows under the walls.
    base.y = g.height + kKerbHeight - 0.05f;
    MeshBuilder::Box b;
    b.base = base;
    b.size = size;
    b.yawDegrees = yaw;
    b.side = kFacade1 + facade;
    b.top = kRoof;
    b.sideTile = Vec2(8, 6);
    b.topTile = 8;
    w.geo.At(layer::kBuildings, base, kBuildingMaterials).AddBox(b);
    w.buildings.push_back({base, size, yaw});
    // About half of the buildings touch the next one; the others leave a 4 m passage.
    s += width + (Rand01(seed, k, 5) < 0.5f ? 0.0f : 4.0f);
    ++k;
  }
}

}  // namespace

// Adds one TownArea per grid in plan order, and BuildTowns finds a town's area by its grid's
// index, so this must run first and exactly once. Plan faults do not end the loop; all of them are
// logged before false is returned.
bool LayOutTowns(World& w) {
  const float hw = w.plan.laneWidth;
  for (const GridPlan& g : w.plan.grids) {
    TownArea a;
    a.name = g.town;
    a.level = g.height;
    // The outermost street centre lines widened by one lane. With lines from 0 to 300 and a lane
    // of 4 m, the inner area runs from -4 to 304 and the outer one from -7 to 307.
    a.innerMin = Vec2(g.x.front() - hw, g.z.front() - hw);
    a.innerMax = Vec2(g.x.back() + hw, g.z.back() + hw);
    a.outerMin = a.innerMin - Vec2(kPavementWidth);
    a.outerMax = a.innerMax + Vec2(kPavementWidth);
    w.towns.push_back(a);
  }
  bool ok = true;
  for (const PlacePlan& p : w.plan.places) {
    if (!p.block) continue;
    const GridPlan* g = nullptr;
    for (const GridPlan& gp : w.plan.grids) g = gp.town == p.town ? &gp : g;
    if (!g) {
      Log::Error("World plan: place \"" + p.name + "\" names an unknown town \"" + p.town + "\"");
      ok = false;
      continue;
    }
    auto [c, r] = *p.block;
    // Blocks lie between grid lines, so there is one fewer of them than lines: four lines in x
    // allow columns 0 to 2.
    if (c < 0 || r < 0 || c + 1 >= static_cast<int>(g->x.size()) || r + 1 >= static_cast<int>(g->z.size())) {
      Log::Error("World plan: place \"" + p.name + "\" lies on a block outside " + p.town);
      ok = false;
    } else if (PlaceOnBlock(w.plan, p.town, c, r) != &p || IsPark(w.plan, p.town, c, r)) {
      Log::Error("World plan: place \"" + p.name + "\" shares its block with another place or a park");
      ok = false;
    }
  }
  return ok;
}

// Needs the areas from LayOutTowns and a finished road network. Within a town the blocks come
// before the street lights, since the lights are tested against the yards gathered while the
// blocks are built.
bool BuildTowns(World& w) {
  const float hw = w.plan.laneWidth;
  const float P = kPavementWidth;
  std::vector<RectXZ> yards;

  for (size_t gi = 0; gi < w.plan.grids.size(); ++gi) {
    const GridPlan& g = w.plan.grids[gi];
    // Pavement sides reach 0.2 m below the street, so with the kerb they are 0.35 m high and leave
    // no open edge at the road.
    const float y = g.height, top = y + kKerbHeight, bottom = y - 0.2f;
    const int nc = static_cast<int>(g.x.size()), nr = static_cast<int>(g.z.size());

    // Junction squares.
    for (int r = 0; r < nr; ++r)
      for (int c = 0; c < nc; ++c) {
        RectXZ sq{g.x[c] - hw, g.z[r] - hw, g.x[c] + hw, g.z[r] + hw};
        Slab(w.geo.At(layer::kJunction, Vec3(g.x[c], y, g.z[r])), 0, 0, sq, y, y, 6);
        AddGround(w, sq, y);
      }
    // Street surfaces between the squares, u across (0 left edge, 1 right edge), v along.
    for (const Road& road : w.net.roads) {
      if (road.kind != "street" || road.town != g.town) continue;
      auto [a, dir, right, len] = StreetAxis(w, road);
      // The surface starts and ends one lane width from the junction centres, where the squares
      // stop. A street of 100 m with 4 m lanes leaves 92 m, cut into ceil(4.6) = 5 pieces of 18.4
      // m.
      int pieces = std::max(1, static_cast<int>(std::ceil((len - 2 * hw) / 20)));
      for (int k = 0; k < pieces; ++k) {
        float s0 = hw + (len - 2 * hw) * static_cast<float>(k) / static_cast<float>(pieces);
        float s1 = hw + (len - 2 * hw) * static_cast<float>(k + 1) / static_cast<float>(pieces);
        Vec3 p0 = a + dir * s0, p1 = a + dir * s1;
        Vec3 q[4] = {p0 - right * hw, p1 - right * hw, p1 + right * hw, p0 + right * hw};
        // v counts from the start of the street, not of the piece, so the lane markings continue
        // across the joints.
        Vec2 uv[4] = {{0, s0 / 12}, {0, s1 / 12}, {1, s1 / 12}, {1, s0 / 12}};
        w.geo.At(layer::kRoad, (p0 + p1) * 0.5f).Quad(0, q, uv, Vec3(0, 1, 0));
        // A street along a grid line is a rectangle; one at a slant covers nothing here.
        if (dir.x == 0 || dir.z == 0)
          AddGround(w, {std::min(q[0].x, q[2].x), std::min(q[0].z, q[2].z), std::max(q[0].x, q[2].x), std::max(q[0].z, q[2].z)},
                    std::min({q[0].y, q[1].y, q[2].y, q[3].y}));
      }
    }

    // Blocks.
    for (int r = 0; r + 1 < nr; ++r)
      for (int c = 0; c + 1 < nc; ++c) {
        // What remains between the four streets around the block, each taking one lane width on
        // this side of its centre line.
        RectXZ blk{g.x[c] + hw, g.z[r] + hw, g.x[c + 1] - hw, g.z[r + 1] - hw};
        const PlacePlan* place = PlaceOnBlock(w.plan, g.town, c, r);
        bool park = IsPark(w.plan, g.town, c, r);
        std::string facing = place ? place->facing : "";
        // The side a place faces gets no pavement, which leaves its yard open to the street. South
        // is the low z side and west the low x side. Without a place all four sides are paved.
        bool s = facing != "south", n = facing != "north", we = facing != "west", e = facing != "east";
        std::vector<RectXZ> strips;
        if (s) strips.push_back({blk.x0, blk.z0, blk.x1, blk.z0 + P});
        if (n) strips.push_back({blk.x0, blk.z1 - P, blk.x1, blk.z1});
        // The south and north strips span the full width, so the west and east ones fit between
        // them and no corner is laid twice. Where one of the full strips is missing, they run on
        // to the block's edge.
        float zs = s ? blk.z0 + P : blk.z0, ze = n ? blk.z1 - P : blk.z1;
        if (we) strips.push_back({blk.x0, zs, blk.x0 + P, ze});
        if (e) strips.push_back({blk.x1 - P, zs, blk.x1, ze});
        for (const RectXZ& st : strips) {
          ChunkedSlab(w, layer::kPavement, 2, 0, 1, st, top, bottom, 2);
          AddGround(w, st, top);
        }
        // For a block from 0 to 92 both ways that faces south, this is x 3 to 89 and z 0 to 89.
        RectXZ inner{blk.x0 + (we ? P : 0), blk.z0 + (s ? P : 0), blk.x1 - (e ? P : 0), blk.z1 - (n ? P : 0)};
        // Records the whole block; the yard or lawn inside it is listed separately as well.
        w.pavedAreas.push_back({Vec2(blk.x0, blk.z0), Vec2(blk.x1, blk.z1)});
        // Differs between the blocks of a town as long as it has no more than 37 columns: grid 1,
        // row 2, column 3 gives 1077. Changing the formula changes every building and tree on
        // ordinary blocks.
        uint32_t seed = static_cast<uint32_t>(gi * 1000 + r * 37 + c);

        if (place) {
          // The yard lies 2 cm above street level, not at kerb height. The ground entry and the
          // lot's centre must use the same height.
          ChunkedSlab(w, layer::kYard, 1, 0, 0, inner, y + 0.02f, bottom, 4);
          AddGround(w, inner, y + 0.02f);
          yards.push_back(inner);
          w.yardAreas.push_back({Vec2(inner.x0, inner.z0), Vec2(inner.x1, inner.z1)});
          LotFrame lot;
          lot.centre = Vec3((inner.x0 + inner.x1) * 0.5f, y + 0.02f, (inner.z0 + inner.z1) * 0.5f);
          lot.entrance = facing == "south" ? Vec3(0, 0, -1) : facing == "north" ? Vec3(0, 0, 1)
                       : facing == "west"  ? Vec3(-1, 0, 0) : Vec3(1, 0, 0);
          bool ns = facing == "south" || facing == "north";
          // Depth is measured along the entrance direction and width across it, so x and z swap
          // for places facing west or east.
          lot.depth = ns ? inner.z1 - inner.z0 : inner.x1 - inner.x0;
          lot.width = ns ? inner.x1 - inner.x0 : inner.z1 - inner.z0;
          lot.town = g.town;
          lot.townIndex = TownIndex(g.town);
          BuildPlace(w, *place, lot);
          continue;
        }
        ChunkedSlab(w, park ? layer::kLawnPark : layer::kLawnCity, 1, 0, 0, inner, top, bottom, 6);
        AddGround(w, inner, top);
        // Lawns of ordinary city blocks are recorded here too, not only those of parks.
        w.parkAreas.push_back({Vec2(inner.x0, inner.z0), Vec2(inner.x1, inner.z1)});
        if (park) {
          // Candidate spots lie 11 m apart, and a little over half are kept. Each tree is then
          // shifted by up to 2 m each way, which the margins of 6 and 4 m absorb, so it stays
          // inside the lawn.
          for (float tx = inner.x0 + 6; tx < inner.x1 - 4; tx += 11)
            for (float tz = inner.z0 + 6; tz < inner.z1 - 4; tz += 11) {
              auto ix = static_cast<uint32_t>(tx * 10), iz = static_cast<uint32_t>(tz * 10);
              if (Rand01(ix, iz, seed) > 0.55f) continue;
              AddTree(w, Vec3(tx + 4 * Rand01(ix, iz, 7) - 2, top, tz + 4 * Rand01(ix, iz, 8) - 2), ix, iz);
            }
          continue;
        }
        // Buildings on all four frontages; the east and west rows leave the corners to the
        // north and south rows.
        float W = inner.x1 - inner.x0, D = inner.z1 - inner.z0, corner = 22;
        // Multiplying by 4 leaves room for one separate seed per side, so the four rows of a block
        // differ.
        Frontage(w, g, Vec3(inner.x0, top, inner.z0), Vec3(1, 0, 0), Vec3(0, 0, 1), W, seed * 4 + 0);
        Frontage(w, g, Vec3(inner.x1, top, inner.z1), Vec3(-1, 0, 0), Vec3(0, 0, -1), W, seed * 4 + 1);
        Frontage(w, g, Vec3(inner.x0, top, inner.z1 - corner), Vec3(0, 0, -1), Vec3(1, 0, 0), D - 2 * corner, seed * 4 + 2);
        Frontage(w, g, Vec3(inner.x1, top, inner.z0 + corner), Vec3(0, 0, 1), Vec3(-1, 0, 0), D - 2 * corner, seed * 4 + 3);
        for (uint32_t t = 0; t < 6; ++t) {
          // On blocks large enough, trees keep 24 m from the lawn's edges, which puts them behind
          // the buildings.
          float tx = inner.x0 + corner + 2 + (W - 2 * corner - 4) * Rand01(seed, t, 11);
          float tz = inner.z0 + corner + 2 + (D - 2 * corner - 4) * Rand01(seed, t, 12);
          AddTree(w, Vec3(tx, top, tz), seed, t);
        }
      }

    // The outer pavement ring, open where a road leaves the town.
    const TownArea& area = w.towns[gi];
    // The first two strips own the corners and the other two fit between them. The y of the area's
    // vectors is the world's z.
    std::vector<RectXZ> ring{
        {area.outerMin.x, area.outerMin.y, area.outerMax.x, area.innerMin.y},
        {area.outerMin.x, area.innerMax.y, area.outerMax.x, area.outerMax.y},
        {area.outerMin.x, area.innerMin.y, area.innerMin.x, area.innerMax.y},
        {area.innerMax.x, area.innerMin.y, area.outerMax.x, area.innerMax.y}};
    for (const Road& road : w.net.roads) {
      if (road.kind == "street") continue;
      for (int end : {road.from, road.to}) {
        const Junction& j = w.net.junctions[end];
        if (j.town != g.town) continue;
        // Cut the ring where the road's centre line leaves the inner rectangle.
        RectXZ gapX{j.position.x - hw, -1e9f, j.position.x + hw, 1e9f};
        RectXZ gapZ{-1e9f, j.position.z - hw, 1e9f, j.position.z + hw};
        // Points away from the junction at either end of the road, which is why the last segment
        // is taken backwards. The centre line needs at least two points.
        Vec3 out = end == road.from ? road.centre[1] - road.centre[0]
                                    : road.centre[road.centre.size() - 2] - road.centre.back();
        // A road leaving mainly along x cuts a range of z, and the other way round.
        const RectXZ& gap = std::abs(out.x) > std::abs(out.z) ? gapZ : gapX;
        std::vector<RectXZ> next;
        for (const RectXZ& rr : ring) {
          bool hit = rr.x0 < gap.x1 && rr.x1 > gap.x0 && rr.z0 < gap.z1 && rr.z1 > gap.z0;
          // Only strips on the side the road heads for are cut. The 1 cm allows for rounding in
          // the strip edges.
          bool towards = (out.x > 0 && rr.x0 >= area.innerMax.x - 0.01f) || (out.x < 0 && rr.x1 <= area.innerMin.x + 0.01f) ||
                         (out.z > 0 && rr.z0 >= area.innerMax.y - 0.01f) || (out.z < 0 && rr.z1 <= area.innerMin.y + 0.01f);
          if (!hit || !towards) {
            next.push_back(rr);
            continue;
          }
          if (&gap == &gapZ) {
            // A strip from z 0 to 100 with a gap from 46 to 54 becomes 0 to 46 and 54 to 100. A
            // gap at the strip's end leaves an empty piece, which Valid() drops later.
            next.push_back({rr.x0, rr.z0, rr.x1, gap.z0});
            next.push_back({rr.x0, gap.z1, rr.x1, rr.z1});
          } else {
            next.push_back({rr.x0, rr.z0, gap.x0, rr.z1});
            next.push_back({gap.x1, rr.z0, rr.x1, rr.z1});
          }
        }
        ring = next;
      }
    }
    for (const RectXZ& rr : ring) {
      ChunkedSlab(w, layer::kPavement, 2, 0, 1, rr, top, bottom, 2);
      if (rr.Valid()) w.pavedAreas.push_back({Vec2(rr.x0, rr.z0), Vec2(rr.x1, rr.z1)});
    }

    // Street lights: two per street, on alternate sides, at the kerb, arm over the road.
    for (const Road& road : w.net.roads) {
      if (road.kind != "street" || road.town != g.town) continue;
      auto [a, dir, right, len] = StreetAxis(w, road);
      for (int k = 0; k < 2; ++k) {
        float side = k == 0 ? 1.0f : -1.0f;
        // For a street of 100 m with 4 m lanes, one pole stands at 25 m on the right and one at 75
        // m on the left, each 4.6 m from the centre line.
        Vec3 pos = a + dir * (len * (k == 0 ? 0.25f : 0.75f)) + right * (side * (hw + 0.6f));
        pos.y = top;
        bool inYard = false;
        for (const RectXZ& yd : yards)
          inYard = inYard || (pos.x > yd.x0 - 1 && pos.x < yd.x1 + 1 && pos.z > yd.z0 - 1 && pos.z < yd.z1 + 1);
        if (inYard) continue;
        w.poles.push_back({pos, YawOf(-right * side)});
      }
    }
  }
  return true;
}

}  // namespace rh::world
