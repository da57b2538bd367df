// The roads between the towns: carriageway with lane markings, gravel shoulders, the lay-bys
// of the places beside the road, and guard rails wherever the land drops away from the road.
#include <algorithm>
#include <cmath>

#include "runtime/core/log.h"
#include "world/network_builder.h"
#include "world/places_builder.h"
#include "world/polyline.h"
#include "world/world.h"

namespace rh::world {

namespace {

constexpr float kRailStep = 4;       // metres between guard-rail posts
constexpr float kDropForRail = 3;    // land this far below the road beside it needs a rail

// The stretch of a road's centre line between its junction squares.
Polyline Carriageway(const World& w, const Road& r) {
  float len = Length2D(r.centre);
  return Trim(r.centre, w.net.junctions[r.from].size, len - w.net.junctions[r.to].size);
}

// A band along `line` between lateral offsets a < b (positive right), its heights the line's
// plus ya at a and yb at b; u runs from ua to ub across, v is the distance along / vTile.
void Band(World& w, const char* layerName, size_t subs, size_t sub, const Polyline& line, float a, float b, float ya,
          float yb, float ua, float ub, float vTile, float vStart = 0) {
  Polyline la = Offset(line, a), lb = Offset(line, b);
  float s = vStart;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    float len = std::hypot(line[i + 1].x - line[i].x, line[i + 1].z - line[i].z);
    Vec3 q[4] = {la[i] + Vec3(0, ya, 0), la[i + 1] + Vec3(0, ya, 0), lb[i + 1] + Vec3(0, yb, 0), lb[i] + Vec3(0, yb, 0)};
    Vec2 uv[4] = {{ua, s / vTile}, {ua, (s + len) / vTile}, {ub, (s + len) / vTile}, {ub, s / vTile}};
    Vec3 up = glm::cross(q[1] - q[0], q[2] - q[0]);
    if (up.y < 0) up = -up;
    if (std::abs(ya - yb) > std::abs(b - a)) {
      // A vertical band (skirt): face away from the centre line.
      Vec3 d = lb[i] - line[i];
      up = glm::length(d) > 1e-4f ? d : la[i] - line[i];
      up.y = 0;
    }
    w.geo.At(layerName, (line[i] + line[i + 1]) * 0.5f, subs).Quad(sub, q, uv, up);
    s += len;
  }
}

void RailSegment(MeshBuilder& m, const Vec3& a, const Vec3& b, const Vec3& outward) {
  Vec3 side = glm::normalize(Vec3(outward.x, 0, outward.z)) * 0.03f;
  for (float sign : {1.0f, -1.0f}) {
    Vec3 o = side * sign;
    Vec3 q[4] = {a + o + Vec3(0, 0.45f, 0), a + o + Vec3(0, 0.8f, 0), b + o + Vec3(0, 0.8f, 0), b + o + Vec3(0, 0.45f, 0)};
    float len = glm::length(b - a);
    Vec2 uv[4] = {{0, 0}, {0, 1}, {len, 1}, {len, 0}};
    m.Quad(0, q, uv, o);
  }
  Vec3 t[4] = {a - side + Vec3(0, 0.8f, 0), a + side + Vec3(0, 0.8f, 0), b + side + Vec3(0, 0.8f, 0), b - side + Vec3(0, 0.8f, 0)};
  Vec2 uv[4] = {};
  m.Quad(0, t, uv, Vec3(0, 1, 0));
}

}  // namespace

bool LayOutLots(World& w) {
  bool ok = true;
  const float hw = w.plan.laneWidth;
  for (const PlacePlan& p : w.plan.places) {
    if (p.road.empty()) continue;
    const Road* road = w.net.FindRoad(p.road);
    if (!road || road->kind == "street") {
      Log::Error("World plan: place \"" + p.name + "\" lies beside an unknown road \"" + p.road + "\"");
      ok = false;
      continue;
    }
    float len = Length2D(road->centre), at = p.at * len;
    if (at < 60 || at > len - 60) {
      Log::Error("World plan: place \"" + p.name + "\" lies too near the end of its road");
      ok = false;
      continue;
    }
    Lot lot;
    lot.place = &p;
    lot.road = road->id;
    lot.from = at - 25;
    lot.to = at + 25;
    lot.side = p.side == "left" ? -1.0f : 1.0f;
    lot.inner = hw + road->shoulder;
    lot.outer = lot.inner + 26;
    w.lots.push_back(lot);
  }
  for (const Road& r : w.net.roads)
    if (r.kind != "street") w.corridors.push_back({Carriageway(w, r), hw + r.shoulder, 0.3f});
  for (const Lot& lot : w.lots) {
    Polyline part = Trim(w.net.roads[lot.road].centre, lot.from, lot.to);
    w.corridors.push_back({Offset(part, lot.side * (lot.inner + lot.outer) * 0.5f), (lot.outer - lot.inner) * 0.5f, 0.3f});
  }
  return ok;
}

void BuildRoads(World& w) {
  const float hw = w.plan.laneWidth;
  for (const Road& r : w.net.roads) {
    if (r.kind == "street") continue;
    Polyline line = Carriageway(w, r);
    float S = r.shoulder;
    Band(w, layer::kRoad, 1, 0, line, -hw, hw, 0, 0, 0, 1, 12);
    // Edges of the carriageway down to the shoulders, the shoulders, and their skirts.
    Band(w, layer::kRoad, 1, 0, line, -hw, -hw, 0, -0.05f, 0, 0.02f, 12);
    Band(w, layer::kRoad, 1, 0, line, hw, hw, 0, -0.05f, 0, 0.02f, 12);
    if (S > 0) {
      Band(w, layer::kShoulder, 1, 0, line, -hw - S, -hw, -0.1f, -0.03f, 0, S / 2, 4);
      Band(w, layer::kShoulder, 1, 0, line, hw, hw + S, -0.03f, -0.1f, 0, S / 2, 4);
      Band(w, layer::kShoulder, 1, 0, line, -hw - S, -hw - S, -0.1f, -0.7f, 0, 0.3f, 4);
      Band(w, layer::kShoulder, 1, 0, line, hw + S, hw + S, -0.1f, -0.7f, 0, 0.3f, 4);
    }

    // Guard rails where the land falls away (lay-bys excepted).
    float len = Length2D(line);
    for (float side : {1.0f, -1.0f}) {
      std::vector<float> marks;
      for (float s = 0; s <= len; s += kRailStep) {
        Vec3 dir;
        Vec3 c = PointAt(line, s, &dir);
        Vec3 probe = c + RightOf(dir) * (side * (hw + S + 20));
        bool drop = c.y - w.terrain->NaturalHeight(probe.x, probe.z) > kDropForRail;
        float trimmedStart = w.net.junctions[r.from].size;
        for (const Lot& lot : w.lots)
          if (lot.road == r.id && lot.side == side && s + trimmedStart > lot.from - 10 && s + trimmedStart < lot.to + 10)
            drop = false;
        if (drop) marks.push_back(s);
      }
      // Runs of marked posts, widened by two posts each way and cut at 200 m.
      size_t i = 0;
      while (i < marks.size()) {
        size_t j = i;
        while (j + 1 < marks.size() && marks[j + 1] - marks[j] <= kRailStep * 3 && marks[j + 1] - marks[i] < 200) ++j;
        float s0 = std::max(0.0f, marks[i] - 2 * kRailStep), s1 = std::min(len, marks[j] + 2 * kRailStep);
        BarrierRun run;
        Vec3 prev{0};
        bool first = true;
        for (float s = s0; s <= s1 + 0.01f; s += kRailStep) {
          Vec3 dir;
          Vec3 c = PointAt(line, s, &dir);
          Vec3 out = RightOf(dir) * side;
          Vec3 p = c + out * (hw + S - 0.4f) + Vec3(0, -0.05f, 0);
          run.mesh.Prism(0, p, 0.07f, 0.85f, 4, 0.07f);
          if (!first) RailSegment(run.mesh, prev, p, out);
          prev = p;
          first = false;
        }
        run.centre = PointAt(line, (s0 + s1) * 0.5f);
        w.barriers.push_back(std::move(run));
        i = j + 1;
      }
    }
  }

  // Lay-bys: a paved strip from the shoulder outwards, and the place standing on it.
  for (const Lot& lot : w.lots) {
    const Road& road = w.net.roads[lot.road];
    Polyline part = Trim(road.centre, lot.from, lot.to);
    float a = lot.side > 0 ? lot.inner : -lot.outer, b = lot.side > 0 ? lot.outer : -lot.inner;
    Band(w, layer::kYard, 1, 0, part, a, b, -0.07f, -0.07f, a / 4, b / 4, 4);
    float edge = lot.side > 0 ? lot.outer : -lot.outer;
    Band(w, layer::kYard, 1, 0, part, edge, edge, -0.07f, -0.6f, 0, 0.2f, 4);
    Vec3 dir;
    Vec3 mid = PointAt(road.centre, (lot.from + lot.to) * 0.5f, &dir);
    LotFrame frame;
    frame.entrance = -RightOf(dir) * lot.side;
    frame.depth = lot.outer - lot.inner;
    frame.width = lot.to - lot.from;
    frame.centre = mid + RightOf(dir) * (lot.side * (lot.inner + lot.outer) * 0.5f) + Vec3(0, -0.07f, 0);
    frame.town = lot.place->town.empty() ? "Intercity" : lot.place->town;
    frame.townIndex = TownIndex(frame.town);
    BuildPlace(w, *lot.place, frame);
    Vec3 across = RightOf(frame.entrance);
    Vec2 lo(1e9f), hi(-1e9f);
    for (float u : {-0.5f, 0.5f})
      for (float v : {-0.5f, 0.5f}) {
        Vec3 c = frame.centre + frame.entrance * (frame.depth * u) + across * (frame.width * v);
        lo = glm::min(lo, Vec2(c.x, c.z));
        hi = glm::max(hi, Vec2(c.x, c.z));
      }
    w.yardAreas.push_back({lo, hi});
  }
}

}  // namespace rh::world
