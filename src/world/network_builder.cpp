/*
 * Turns the plan into a graph of junctions, two-lane roads and the turns between lanes. Junctions
 * come from the grids first, because streets and planned roads find their ends by junction name.
 * Every road then yields two opposite lanes cut back to the stop lines, and only when all lanes
 * exist are they linked across the junctions and given signals. Ids are indices into the network's
 * vectors, so entries must not be reordered or removed. Errors are logged and gathered, and any of
 * them means no network is returned.
 */
#include "world/network_builder.h"

#include <cmath>
#include <map>

#include "runtime/core/log.h"
#include "world/polyline.h"

namespace rh::world {

namespace {

constexpr float kStreetStep = 10;  // metres between centre-line points on straight streets
constexpr float kCurveStep = 6;    // ... on smoothed roads

// Column comes before row: prefix "T", column 2, row 1 gives "T2_1". Planned roads must use this
// form to name a grid junction.
std::string GridName(const GridPlan& g, int c, int r) {
  return g.prefix + std::to_string(c) + "_" + std::to_string(r);
}

// A cubic curve from the end of one lane to the start of the next, tangent to both.
std::vector<Vec3> TurnPath(const Vec3& a, const Vec3& da, const Vec3& b, const Vec3& db) {
  // Expects da and db to be unit vectors, so that the inner control points lie a third of the
  // distance from each end. A 9 m gap gives 3 spans and 4 points; even a tiny gap gets 2 spans.
  float d = std::hypot(b.x - a.x, b.z - a.z);
  Vec3 p1 = a + da * (d / 3), p2 = b - db * (d / 3);
  std::vector<Vec3> out;
  int n = std::max(2, static_cast<int>(std::ceil(d / 3)));
  for (int k = 0; k <= n; ++k) {
    float t = static_cast<float>(k) / static_cast<float>(n), u = 1 - t;
    out.push_back(u * u * u * a + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * b);
  }
  return out;
}

// Takes unit directions. Less than about 45 degrees of bend is straight and more than about 160 is
// back. Heading along +z and leaving along +x gives dot 0 and crossY 1, a right turn.
Turn Classify(const Vec3& in, const Vec3& out) {
  float dot = glm::dot(in, out);
  float crossY = in.z * out.x - in.x * out.z;  // positive: the way on bends to the right
  if (dot > 0.707f) return Turn::Straight;
  if (dot < -0.94f) return Turn::Back;
  return crossY > 0 ? Turn::Right : Turn::Left;
}

}  // namespace

// One metre outside the junction's edge; with 3.5 m lanes that is 4.5 m from its centre.
float StopLineDistance(const Junction& j) { return j.size + 1.0f; }

std::optional<RoadNetwork> BuildRoadNetwork(const Plan& plan) {
  RoadNetwork net;
  net.laneWidth = plan.laneWidth;
  bool ok = true;
  // Records the error without stopping, so one run can report several faults in the plan.
  auto fail = [&](const std::string& line) {
    Log::Error("World plan: " + line);
    ok = false;
  };
  std::map<std::string, int> byName;
  // The id is taken before the push so that it equals the junction's index. A repeated name still
  // gets an entry, but the error keeps the network from being returned.
  auto addJunction = [&](const std::string& name, const std::string& town, Vec3 pos) {
    Junction j;
    j.id = static_cast<int>(net.junctions.size());
    j.name = name;
    j.town = town;
    j.position = pos;
    j.size = plan.laneWidth;  // half of a two-lane carriageway
    if (byName.count(name)) fail("junction \"" + name + "\" is defined twice");
    byName[name] = j.id;
    net.junctions.push_back(j);
    return j.id;
  };
  // Common form for grid streets and planned roads, so that both go through the same lane building
  // below.
  struct PendingRoad {
    std::string name, kind, town;
    int from, to;
    float speedLimit, shoulder;
    Polyline centre;
  };
  std::vector<PendingRoad> pending;

  for (const GridPlan& g : plan.grids) {
    int nc = static_cast<int>(g.x.size()), nr = static_cast<int>(g.z.size());
    for (int r = 0; r < nr; ++r)
      for (int c = 0; c < nc; ++c) addJunction(GridName(g, c, r), g.town, Vec3(g.x[c], g.height, g.z[r]));
    // operator[] would quietly add an unknown name as junction 0, so the indices must lie inside
    // the grid; the traffic lights are range-checked for that reason.
    auto id = [&](int c, int r) { return byName[GridName(g, c, r)]; };
    // Streets along x first, then along z: a grid of 3 columns and 2 rows gives 4 and then 3.
    for (int r = 0; r < nr; ++r)
      for (int c = 0; c + 1 < nc; ++c)
        pending.push_back({GridName(g, c, r) + "-" + GridName(g, c + 1, r), "street", g.town, id(c, r), id(c + 1, r),
                           g.speedLimit, 0, {}});
    for (int c = 0; c < nc; ++c)
      for (int r = 0; r + 1 < nr; ++r)
        pending.push_back({GridName(g, c, r) + "-" + GridName(g, c, r + 1), "street", g.town, id(c, r), id(c, r + 1),
                           g.speedLimit, 0, {}});
    for (auto [c, r] : g.trafficLights) {
      if (c < 0 || r < 0 || c >= nc || r >= nr) {
        fail(g.town + ": traffic light at [" + std::to_string(c) + ", " + std::to_string(r) + "] lies outside the grid");
        continue;
      }
      net.junctions[id(c, r)].trafficLight = true;
    }
  }
  // Has to run before the planned roads are added: at this point `pending` holds just the grid
  // streets, and later entries would lose their curves to a straight line.
  for (auto& p : pending)
    p.centre = Densify({net.junctions[p.from].position, net.junctions[p.to].position}, kStreetStep);
  for (const RoadPlan& rp : plan.roads) {
    auto a = byName.find(rp.from), b = byName.find(rp.to);
    if (a == byName.end() || b == byName.end()) {
      fail("road \"" + rp.name + "\" joins unknown junctions \"" + rp.from + "\" and \"" + rp.to + "\"");
      continue;
    }
    // The curve starts and ends at the junction centres; the plan supplies just the points
    // between.
    Polyline ctrl{net.junctions[a->second].position};
    ctrl.insert(ctrl.end(), rp.points.begin(), rp.points.end());
    ctrl.push_back(net.junctions[b->second].position);
    std::string town = rp.kind == "intercity" ? "Intercity" : net.junctions[a->second].town;
    pending.push_back({rp.name, rp.kind, town, a->second, b->second, rp.speedLimit, rp.shoulder, SmoothThrough(ctrl, kCurveStep)});
  }

  for (const PendingRoad& p : pending) {
    Road road;
    // A road that fails the length test below is never pushed, so the next one takes the same id
    // and ids keep matching indices.
    road.id = static_cast<int>(net.roads.size());
    road.name = p.name;
    road.kind = p.kind;
    road.town = p.town;
    road.from = p.from;
    road.to = p.to;
    road.width = 2 * plan.laneWidth;
    road.shoulder = p.shoulder;
    road.speedLimit = p.speedLimit;
    road.centre = p.centre;
    float len = Length2D(road.centre);
    float t0 = StopLineDistance(net.junctions[p.from]), t1 = StopLineDistance(net.junctions[p.to]);
    // Leaves at least 10 m of lane between the stop lines: with 3.5 m lanes, 4.5 + 4.5 + 10 makes
    // 19 m the shortest road.
    if (len < t0 + t1 + 10) {
      fail("road \"" + p.name + "\" is too short for its junctions");
      continue;
    }
    // Just the lanes are cut back; road.centre still reaches the junction centres, which the
    // minimap relies on to draw roads that meet.
    Polyline trimmed = Trim(road.centre, t0, len - t1);
    for (bool forward : {true, false}) {
      Lane lane;
      lane.id = static_cast<int>(net.lanes.size());
      lane.road = road.id;
      lane.forward = forward;
      lane.from = forward ? p.from : p.to;
      lane.to = forward ? p.to : p.from;
      lane.speedLimit = p.speedLimit;
      // Reversing the points before applying the same offset puts the two lanes on opposite sides
      // of the centre line, each running in its own driving direction.
      lane.points = Offset(forward ? trimmed : Reversed(trimmed), plan.laneWidth * 0.5f);
      (forward ? road.forwardLane : road.backwardLane) = lane.id;
      net.lanes.push_back(std::move(lane));
    }
    net.junctions[p.from].roads.push_back(road.id);
    net.junctions[p.to].roads.push_back(road.id);
    net.roads.push_back(std::move(road));
  }
  // Stops before linking, as roads left out above would otherwise bring misleading "no roads"
  // errors.
  if (!ok) return std::nullopt;

  for (const Lane& l : net.lanes) {
    net.junctions[l.to].incoming.push_back(l.id);
    net.junctions[l.from].outgoing.push_back(l.id);
  }
  for (Junction& j : net.junctions) {
    if (j.roads.empty()) {
      fail("junction \"" + j.name + "\" has no roads");
      continue;
    }
    if (j.trafficLight && j.roads.size() < 3) fail("junction \"" + j.name + "\" has a traffic light but no crossing");
    // Turning back onto the same road is offered just at a dead end, where a lane would otherwise
    // lead nowhere.
    bool deadEnd = j.roads.size() == 1;
    for (int in : j.incoming) {
      // The reference stays valid because no lanes are added any more.
      Lane& li = net.lanes[in];
      Vec3 dIn = DirectionAt(li.points, li.points.size() - 1);
      for (int out : j.outgoing) {
        const Lane& lo = net.lanes[out];
        if (lo.road == li.road && !deadEnd) continue;
        Vec3 dOut = DirectionAt(lo.points, 0);
        LaneLink link;
        link.lane = out;
        // The same road counts as Back whatever the angle; other roads are judged by direction.
        link.turn = lo.road == li.road ? Turn::Back : Classify(dIn, dOut);
        link.path = TurnPath(li.points.back(), dIn, lo.points.front(), dOut);
        li.next.push_back(std::move(link));
      }
      if (j.trafficLight) {
        SignalPost s;
        s.lane = in;
        // Approaches mainly along z form group 1 and those along x group 2, so opposite approaches
        // share a group. An exact diagonal goes to 1.
        s.group = std::abs(dIn.z) >= std::abs(dIn.x) ? 1 : 2;
        // Measured from the lane's middle at the stop line: with 3.5 m lanes, 1.75 + 2.8 = 4.55 m
        // to the right. The yaw is taken from the reversed direction, so the post faces oncoming
        // traffic.
        s.position = li.points.back() + RightOf(dIn) * (plan.laneWidth * 0.5f + 2.8f);
        s.yaw = YawOf(-dIn);
        j.lights.push_back(s);
      }
    }
  }
  // Second check, for the junction errors found while linking.
  if (!ok) return std::nullopt;
  return net;
}

}  // namespace rh::world
