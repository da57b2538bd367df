/*
 * Checks the road network that the shared Network() fixture supplies: lanes meet their links end
 * to end, the graph is connected, turns agree with compass directions, lit junctions have their
 * signals, and the start lies in a right-hand lane. The tests only read that shared network; those
 * about saving and damage work on JSON made from it, so no test depends on another having run.
 * Lane, road and junction ids serve throughout as indices into the network's vectors.
 */
#include <cmath>
#include <functional>
#include <queue>
#include <set>

#include <gtest/gtest.h>

#include "runtime/core/log.h"
#include "world/polyline.h"
#include "world/road_network.h"
#include "world_fixture.h"

namespace rh::world {
namespace {

using testing::Network;
using nlohmann::json;

// Every node reaches every other along the directed edges, and is reached from every other.
bool StronglyConnected(size_t n, const std::function<std::vector<int>(int)>& next) {
  // An empty graph counts as not connected, so an empty network cannot pass; the search below also
  // needs node 0 to exist.
  if (n == 0) return false;
  // Searching from node 0 along the edges and again against them is enough, since u can then reach
  // v by way of 0. With only 0->1 and 1->2, the forward search counts 3 nodes but the reverse one
  // counts 1, so the result is false.
  std::vector<std::vector<int>> fwd(n), rev(n);
  for (size_t i = 0; i < n; ++i)
    for (int j : next(static_cast<int>(i))) {
      fwd[i].push_back(j);
      rev[static_cast<size_t>(j)].push_back(static_cast<int>(i));
    }
  for (const auto* g : {&fwd, &rev}) {
    std::vector<bool> seen(n);
    std::queue<int> q;
    q.push(0);
    // Nodes are marked when queued, not when taken out, so a node with several incoming edges is
    // queued and counted once.
    seen[0] = true;
    size_t count = 1;
    while (!q.empty()) {
      int u = q.front();
      q.pop();
      for (int v : (*g)[static_cast<size_t>(u)])
        if (!seen[static_cast<size_t>(v)]) {
          seen[static_cast<size_t>(v)] = true;
          ++count;
          q.push(v);
        }
    }
    if (count != n) return false;
  }
  return true;
}

TEST(RoadNetwork, EveryLaneGoesOnThroughTheJunctionAtItsEnd) {
  const RoadNetwork& net = Network();
  ASSERT_GT(net.lanes.size(), 100u);
  for (const Lane& l : net.lanes) {
    SCOPED_TRACE("lane " + std::to_string(l.id));
    // A fatal check, because the loop below would pass without testing anything on a lane that has
    // no links.
    ASSERT_FALSE(l.next.empty());
    for (const LaneLink& n : l.next) {
      const Lane& to = net.lanes[static_cast<size_t>(n.lane)];
      EXPECT_EQ(to.from, l.to);
      EXPECT_NE(n.turn, Turn::Back);  // no dead ends in this world
      // A link's path includes both ends: it begins at this lane's last point and finishes at the
      // next lane's first, each within 1 cm.
      EXPECT_LT(glm::distance(n.path.front(), l.points.back()), 0.01f);
      EXPECT_LT(glm::distance(n.path.back(), to.points.front()), 0.01f);
    }
  }
}

TEST(RoadNetwork, LanesAndRoadsAreStronglyConnected) {
  const RoadNetwork& net = Network();
  EXPECT_TRUE(StronglyConnected(net.lanes.size(), [&](int i) {
    std::vector<int> out;
    for (const LaneLink& n : net.lanes[static_cast<size_t>(i)].next) out.push_back(n.lane);
    return out;
  }));
  // Here the nodes are junctions and each outgoing lane is an edge to the junction at its end.
  // Parallel lanes give the same edge twice, which the search tolerates.
  EXPECT_TRUE(StronglyConnected(net.junctions.size(), [&](int j) {
    std::vector<int> out;
    for (int lane : net.junctions[static_cast<size_t>(j)].outgoing) out.push_back(net.lanes[static_cast<size_t>(lane)].to);
    return out;
  }));
}

TEST(RoadNetwork, TurnsAtACrossingFollowTheCompass) {
  // Arriving northbound at the crossing ahead of the start: left is west, right is east.
  const RoadNetwork& net = Network();
  const Junction* j = net.FindJunction("M2_3");
  ASSERT_NE(j, nullptr);
  ASSERT_EQ(j->roads.size(), 4u);
  const Lane* north = nullptr;
  for (int in : j->incoming) {
    const Lane& l = net.lanes[static_cast<size_t>(in)];
    // North is +z. A z component above 0.99 allows about 8 degrees either way, and the lane's last
    // point is used because a lane may bend before it arrives.
    if (DirectionAt(l.points, l.points.size() - 1).z > 0.99f) north = &l;
  }
  ASSERT_NE(north, nullptr);
  ASSERT_EQ(north->next.size(), 3u);
  struct Case {
    Turn turn;
    Vec3 heading;
  } cases[] = {{Turn::Left, {-1, 0, 0}}, {Turn::Straight, {0, 0, 1}}, {Turn::Right, {1, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(TurnName(c.turn));
    int found = 0;
    for (const LaneLink& n : north->next)
      if (n.turn == c.turn) {
        ++found;
        const Lane& to = net.lanes[static_cast<size_t>(n.lane)];
        EXPECT_GT(glm::dot(DirectionAt(to.points, 0), c.heading), 0.99f);
      }
    // With exactly three links on the lane, one match for each of the three turns also rules out
    // duplicates and a turn back.
    EXPECT_EQ(found, 1);
  }
}

TEST(RoadNetwork, TrafficLightJunctionsHaveASignalPerApproachInTwoGroups) {
  int lit = 0;
  for (const Junction& j : Network().junctions) {
    if (!j.trafficLight) {
      EXPECT_TRUE(j.lights.empty());
      continue;
    }
    ++lit;
    EXPECT_EQ(j.lights.size(), j.incoming.size());
    std::set<int> groups;
    for (const SignalPost& s : j.lights) {
      groups.insert(s.group);
      // On the driver's right, beside the carriageway, before the crossing.
      EXPECT_FALSE(Network().OnCarriageway(s.position));
    }
    // Comparing whole sets fails both when one group has no post and when a post carries any other
    // number.
    EXPECT_EQ(groups, (std::set<int>{1, 2}));
  }
  EXPECT_GE(lit, 4);
}

TEST(RoadNetwork, StartIsInTheRightHandLaneFacingAlongItWithRoomAhead) {
  const RoadNetwork& net = Network();
  const Vec3 start(-404.5f, 0.2f, -1396.9f);
  const Vec3 heading(0, 0, 1);  // Euler (0, 0, 0)
  EXPECT_TRUE(net.OnCarriageway(start));
  LaneHit hit = net.NearestLane(start);
  ASSERT_GE(hit.lane, 0);
  EXPECT_LT(hit.distance, net.laneWidth * 0.5f);
  // Rounding can push the dot product of two unit vectors just above 1, where acos gives NaN; the
  // min keeps it in range.
  EXPECT_LT(std::acos(std::min(1.0f, glm::dot(hit.direction, heading))) * kRad2Deg, 10.0f);
  const Lane& lane = net.lanes[static_cast<size_t>(hit.lane)];
  const Road& road = net.roads[static_cast<size_t>(lane.road)];
  EXPECT_EQ(road.town, "Maintown");
  // Right-hand traffic: the lane lies right of the road's centre line for its direction.
  NearestPoint onCentre = Nearest(lane.forward ? road.centre : Reversed(road.centre), start);
  // The centre line is reversed for a lane that runs against it, so a positive lateral means right
  // of the direction of travel in both cases.
  EXPECT_GT(onCentre.lateral, 0.5f);
  NearestPoint onLane = Nearest(lane.points, start);
  // What remains of the lane beyond the point nearest the start is the room ahead.
  EXPECT_GT(Length2D(lane.points) - onLane.along, 60.0f);
  EXPECT_NEAR(onLane.point.y, 0.0f, 0.01f);
}

TEST(RoadNetwork, SavedAndReadBackUnchanged) {
  // Going through dump and parse makes the copy from text, so the way numbers are written and read
  // back is tested too.
  auto copy = RoadNetwork::FromJson(json::parse(Network().ToJson().dump()), "copy");
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->ToJson().dump(), Network().ToJson().dump());
}

TEST(RoadNetwork, DamagedFilesAreRefusedWithAReason) {
  const json good = json::parse(Network().ToJson().dump());
  struct Case {
    const char* what;
    std::function<void(json&)> damage;
    const char* reason;
  } cases[] = {
      {"wrong version", [](json& d) { d["version"] = 7; }, "version: must be 1"},
      {"lane pointing nowhere", [](json& d) { d["lanes"][3]["next"][0]["lane"] = 100000; }, "names no entry"},
      {"negative junction", [](json& d) { d["roads"][0]["from"] = -1; }, "roads[0].from: names no entry"},
      {"missing points", [](json& d) { d["lanes"][0].erase("points"); }, "lanes[0].points: is missing"},
      {"unknown turn", [](json& d) { d["lanes"][0]["next"][0]["turn"] = "sideways"; }, "must be left, straight, right or back"},
      {"point of two numbers", [](json& d) { d["junctions"][0]["position"] = json::array({1, 2}); }, "must be [x, y, z]"},
      {"lanes not an array", [](json& d) { d["lanes"] = 5; }, "lanes: must be an array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy, so the reason it expects cannot come from an earlier case's
    // damage.
    json doc = good;
    c.damage(doc);
    LogCapture log;
    EXPECT_FALSE(RoadNetwork::FromJson(doc, "roads.json").has_value());
    bool named = false;
    // The reason must appear in a line logged as an error, but only as part of it, so the file
    // name or other text may surround it.
    for (const LogLine& l : log.Lines()) named = named || (l.level == LogLevel::Error && l.text.find(c.reason) != std::string::npos);
    EXPECT_TRUE(named);
  }
  LogCapture log;
  EXPECT_FALSE(RoadNetwork::Load("/nonexistent/roads.json").has_value());
  EXPECT_TRUE(log.Contains("Cannot read the road network /nonexistent/roads.json"));
}

}  // namespace
}  // namespace rh::world
