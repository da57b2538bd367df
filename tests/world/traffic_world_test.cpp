// The town's traffic data as the generator wrote it into scene 2: the waypoint network, the
// spawn waypoints around every road point, and the junctions: every crossing or merging pair of
// movements split by the lights or covered by a rule, the rules' waypoints far enough from the
// crossing, no cycle of holds, one writer per waypoint.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "world_fixture.h"

namespace rh::world {
namespace {

using nlohmann::json;
using testing::Network;
using testing::ReadContentJson;

constexpr double kDistFromPoint = 3.5;  // the traffic cars' distFromPoint
constexpr double kCarLength = 5;        // the longest traffic car
// The component types that count as writers of a waypoint. bot_check_player_trigger is left out
// because it has to follow one of these or a light on the same waypoint.
const char* const kRules[] = {"bot_ifzanyat", "bot_turnleft", "bot_turnleft1x1", "bot_turnright1x1", "bot_turn_ustup_1x1"};

struct P2 { double x, z; };

struct Wp {
  std::string name, tag;
  P2 pos{};
  // The same default is used below when a pointNext has no maxspeed of its own.
  double maxspeed = 60;
  // Indexed 0, 1, 2 for nextL, nextP and nextR, with index 1 the way straight on; an empty string
  // means no link.
  std::string next[3];
  // What is left after pointNext and the mesh components, so a waypoint with an entry here is one
  // where a rule may hold cars.
  std::vector<json> components;
};

struct MovementKey {
  int from, to;
  char turn;
  bool operator<(const MovementKey& o) const { return std::tie(from, to, turn) < std::tie(o.from, o.to, o.turn); }
};

// The constructor reads scene 2 once and sorts its waypoints into lanes and movements by name
// alone; the tests then work from these maps. A movement is one way through a junction, from one
// lane to another.
struct Traffic {
  std::map<std::string, Wp> wps;
  std::map<MovementKey, std::vector<std::string>> movements;  // gates, path, then exit
  std::map<int, std::vector<std::string>> lanes;              // regular waypoints, stop last
  std::set<std::string> lightHeld;                            // stop waypoints of the lights
  std::map<std::string, int> group;                           // lane stop waypoint -> light group

  Traffic() {
    json scene = ReadContentJson("scenes/scene2.json");
    // L12_3 is waypoint 3 of lane 12, while L12_R40_0 is part 0 of the movement from lane 12 to
    // lane 40 by a right turn, and L12_R40_x is its exit. regex_match needs the whole name to fit,
    // so neither pattern accepts the other's names.
    const std::regex lane(R"(L(\d+)_(\d+))"), move(R"(L(\d+)_([LPR])(\d+)_(\d+|x))");
    std::map<MovementKey, std::map<int, std::string>> parts;
    for (const auto& o : scene["objects"]) {
      if (o["name"] == "TrafficLights") {
        for (const auto& g : o["children"])
          for (const auto& c : g["components"])
            if (c["type"] == "Svetofor")
              for (int k = 1; k <= 2; ++k)
                for (const auto& p : c["fields"]["pnt" + std::to_string(k)]) {
                  // References are paths; dropping eight characters, the length of "Traffic/",
                  // leaves the bare name that wps uses as its key.
                  lightHeld.insert(p.get<std::string>().substr(8));
                  group[p.get<std::string>().substr(8)] = k;
                }
      }
      if (o["name"] != "Traffic") continue;
      for (const auto& c : o["children"]) {
        if (!c.contains("tag")) continue;
        Wp w;
        w.name = c["name"];
        w.tag = c["tag"];
        // Only x and z are kept, so all distances in these tests are measured in plan, without
        // height.
        w.pos = {c["position"][0], c["position"][2]};
        for (const auto& comp : c["components"]) {
          if (comp["type"] == "pointNext") {
            const char* links[3] = {"nextL", "nextP", "nextR"};
            for (int k = 0; k < 3; ++k)
              if (comp["fields"].contains(links[k])) w.next[k] = comp["fields"][links[k]].get<std::string>().substr(8);
            w.maxspeed = comp["fields"].value("maxspeed", 60.0);
          } else if (comp["type"] != "MeshFilter" && comp["type"] != "MeshRenderer") {
            w.components.push_back(comp);
          }
        }
        std::smatch m;
        if (std::regex_match(w.name, m, move)) {
          MovementKey k{std::stoi(m[1]), std::stoi(m[3]), m[2].str()[0]};
          // The exit gets 1000 so that it sorts after the numbered parts, which must stay below
          // that. Integer keys also put part 10 after part 9, which text order would not.
          parts[k][m[4] == "x" ? 1000 : std::stoi(m[4])] = w.name;
        } else if (std::regex_match(w.name, m, lane)) {
          lanes[std::stoi(m[1])].push_back(w.name);
        }
        // This has to come last: the matches in m point into w.name, which the move takes away.
        wps[w.name] = std::move(w);
      }
    }
    for (auto& [k, m] : parts)
      for (auto& [i, n] : m) movements[k].push_back(n);
    for (auto& [id, list] : lanes)
      std::sort(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
        // Compares the numbers after the underscore, so L7_10 follows L7_9 and the stop waypoint
        // really ends up last.
        return std::stoi(a.substr(a.find('_') + 1)) < std::stoi(b.substr(b.find('_') + 1));
      });
  }
  // Throws if the lane has no waypoints in the scene, since at() does not add missing entries.
  std::string StopOf(int lane) const { return lanes.at(lane).back(); }
  // The waypoints a rule on `name` reads.
  std::set<std::string> Reads(const std::string& name) const {
    std::set<std::string> out;
    for (const json& c : wps.at(name).components)
      for (auto it = c["fields"].begin(); it != c["fields"].end(); ++it) {
        // Fields with "trigger" in their key do not name waypoints the rule reads, so they are
        // left out. Numbers and booleans fall through both tests below.
        if (it.key().find("trigger") != std::string::npos) continue;
        if (it->is_string()) out.insert(it->get<std::string>().substr(8));
        if (it->is_array())
          for (const auto& p : *it) out.insert(p.get<std::string>().substr(8));
      }
    return out;
  }
  std::vector<P2> Polyline(const MovementKey& k) const {
    // The line starts at the stop waypoint of the lane the movement leaves and ends at its exit,
    // so it always has at least two points.
    std::vector<P2> v{wps.at(StopOf(k.from)).pos};
    for (const auto& n : movements.at(k)) v.push_back(wps.at(n).pos);
    return v;
  }
};

const Traffic& TheTraffic() {
  // Built on first use and shared by the tests, so the scene is parsed once.
  static const Traffic t;
  return t;
}

double Dist(P2 a, P2 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Where two polylines first cross (along `a`), as the distance along `a` and along `b`.
std::optional<std::pair<double, double>> Crossing(const std::vector<P2>& a, const std::vector<P2>& b) {
  // sa and sb hold the length of the segments already passed, so that a hit inside a segment can
  // be given as a distance from the start of its line.
  double sa = 0;
  for (size_t i = 1; i < a.size(); ++i) {
    double sb = 0;
    for (size_t j = 1; j < b.size(); ++j) {
      const P2 p = a[i - 1], r{a[i].x - p.x, a[i].z - p.z}, q = b[j - 1], s{b[j].x - q.x, b[j].z - q.z};
      // The cross product of the two directions is zero when they are parallel. For a from (0, 0)
      // to (10, 0) and b from (5, -5) to (5, 5), den is 100 and t and u are both 0.5, so the
      // result is 5 along each.
      const double den = r.x * s.z - r.z * s.x;
      if (std::fabs(den) > 1e-9) {
        const double t = ((q.x - p.x) * s.z - (q.z - p.z) * s.x) / den, u = ((q.x - p.x) * r.z - (q.z - p.z) * r.x) / den;
        // The bounds are strict, so lines that only touch at the end of a segment do not cross.
        // Movements that merge are recognised by their target lane instead.
        if (t > 0 && t < 1 && u > 0 && u < 1) return std::make_pair(sa + t * Dist(a[i - 1], a[i]), sb + u * Dist(b[j - 1], b[j]));
      }
      sb += Dist(b[j - 1], b[j]);
    }
    sa += Dist(a[i - 1], a[i]);
  }
  return std::nullopt;
}

double LengthTo(const std::vector<P2>& line, size_t end) {
  double s = 0;
  // end is the index of a point, not a count: size() - 1 gives the whole length and size() - 2
  // leaves out the last segment.
  for (size_t i = 1; i <= end && i < line.size(); ++i) s += Dist(line[i - 1], line[i]);
  return s;
}

// Held waypoints slow; none faster than a traffic car stops from behind a standing car (the
// road between the towns allows 90).
TEST(TrafficWorld, WaypointsLinkOnAndHeldOnesAreSlow) {
  const Traffic& t = TheTraffic();
  ASSERT_GT(t.wps.size(), 1000u);
  std::set<std::string> held = t.lightHeld;
  for (const auto& [n, w] : t.wps) {
    EXPECT_LE(w.maxspeed, 70) << n;
    int links = 0;
    for (const auto& next : w.next) {
      if (next.empty()) continue;
      ++links;
      EXPECT_TRUE(t.wps.count(next)) << n << " links to " << next;
    }
    EXPECT_GE(links, 1) << n;
    if (!w.components.empty()) held.insert(n);
  }
  for (const auto& n : held) EXPECT_LE(t.wps.at(n).maxspeed, 40) << n;
  // The first pass covers waypoints with a light or a rule; this adds the stop waypoint of each
  // lane, which must be slow even when neither holds it.
  for (const auto& [id, list] : t.lanes) held.insert(t.StopOf(id));
  for (const auto& n : held) EXPECT_LE(t.wps.at(n).maxspeed, 40) << n;
}

TEST(TrafficWorld, SpawnWaypointsOnStraightsAwayFromJunctionsAndInEveryRing) {
  const Traffic& t = TheTraffic();
  std::vector<P2> pool[2];
  for (const auto& [n, w] : t.wps) {
    if (w.tag != "Point1" && w.tag != "Point2") continue;
    // The comparison picks the pool: Point1 goes to index 0 and Point2 to index 1.
    pool[w.tag == "Point2"].push_back(w.pos);
    // The small allowance keeps a waypoint placed at exactly 30 from failing through rounding.
    for (const Junction& j : Network().junctions) EXPECT_GE(Dist(w.pos, {j.position.x, j.position.z}), 30 - 1e-3) << n;
  }
  // Every road point: both rings of the traffic option hold 8 spawn waypoints of each pool.
  const std::pair<double, double> rings[] = {{150, 300}, {200, 400}};
  for (const Lane& lane : Network().lanes)
    for (size_t k = 0; k < lane.points.size(); k += 4) {
      const P2 at{lane.points[k].x, lane.points[k].z};
      for (const auto& [lo, hi] : rings)
        for (int p = 0; p < 2; ++p) {
          int n = 0;
          // Each waypoint strictly inside the ring adds 1. The rings overlap, so one at 250 counts
          // for both.
          for (const P2& s : pool[p]) n += Dist(s, at) > lo && Dist(s, at) < hi;
          EXPECT_GE(n, 8) << "lane " << lane.id << " point " << k << " ring " << lo << " pool " << p + 1;
        }
    }
}

TEST(TrafficWorld, EveryCrossingOrMergingPairIsSplitByTheLightsOrCoveredByARule) {
  const Traffic& t = TheTraffic();
  const RoadNetwork& net = Network();
  int pairs = 0;
  for (auto a = t.movements.begin(); a != t.movements.end(); ++a)
    for (auto b = std::next(a); b != t.movements.end(); ++b) {
      const MovementKey &ka = a->first, &kb = b->first;
      // Movements from the same lane start from one stop waypoint and are not treated as
      // conflicting, and lanes that end at different junctions cannot conflict there.
      if (ka.from == kb.from || net.lanes[ka.from].to != net.lanes[kb.from].to) continue;
      const bool merge = ka.to == kb.to;
      const auto cross = Crossing(t.Polyline(ka), t.Polyline(kb));
      if (!merge && !cross) continue;
      ++pairs;
      const std::string sa = t.StopOf(ka.from), sb = t.StopOf(kb.from);
      // Different groups never have to share the junction, so no rule is needed. Two approaches in
      // the same group, such as opposite ones, still need one.
      if (t.group.count(sa) && t.group.count(sb) && t.group.at(sa) != t.group.at(sb)) continue;  // by phase
      // A rule covers the pair when some waypoint of its movement reads any waypoint of the other
      // movement, or the stop waypoint the other one leaves from.
      auto covers = [&](const MovementKey& rule, const MovementKey& other) {
        std::set<std::string> of(t.movements.at(other).begin(), t.movements.at(other).end());
        of.insert(t.StopOf(other.from));
        for (const auto& g : t.movements.at(rule))
          for (const auto& r : t.Reads(g))
            if (of.count(r)) return true;
        return false;
      };
      // One direction is enough, since only one of the two movements has to give way.
      EXPECT_TRUE(covers(ka, kb) || covers(kb, ka))
          << "L" << ka.from << ka.turn << ka.to << " and L" << kb.from << kb.turn << kb.to << (merge ? " merge" : " cross");
    }
  // Guards against passing because no pairs were recognised, for instance after a change in
  // waypoint names.
  EXPECT_GT(pairs, 100);
}

TEST(TrafficWorld, RuleWaypointsLieFarEnoughFromTheCrossing) {
  const Traffic& t = TheTraffic();
  // An _end field must name a waypoint of a movement, because the lookup with at() throws for a
  // plain lane waypoint.
  std::map<std::string, MovementKey> owner;
  for (const auto& [k, list] : t.movements)
    for (const auto& n : list) owner.emplace(n, k);
  std::map<std::string, std::string> before;  // waypoint -> the one linking to it straight on
  for (const auto& [n, w] : t.wps)
    if (!w.next[1].empty()) before[w.next[1]] = n;
  int ends = 0, starts = 0;
  for (const auto& [n, w] : t.wps)
    for (const json& c : w.components)
      for (auto it = c["fields"].begin(); it != c["fields"].end(); ++it) {
        if (!it->is_string() || it.key().find("trigger") != std::string::npos) continue;
        const std::string ref = it->get<std::string>().substr(8);
        const std::string key = it.key();
        if (key.size() > 4 && key.compare(key.size() - 4, 4, "_end") == 0) {
          ++ends;
          const MovementKey other = owner.at(ref);
          const MovementKey self = owner.at(n);
          const auto line = t.Polyline(other);
          // The other movement's line goes first, so cross->first is the distance along that line,
          // which is what the check below measures.
          const auto cross = Crossing(line, t.Polyline(self));
          // Past the crossing, or past the point where both reach the same lane.
          const double conflict = cross ? cross->first : LengthTo(line, line.size() - 2);
          // The rest of the other line must be at least 3.5 + 5 = 8.5 long: with the conflict at
          // 12, its exit may lie no nearer than 20.5.
          EXPECT_GE(LengthTo(line, line.size() - 1) - conflict, kDistFromPoint + kCarLength) << n << " " << key << " " << ref;
        }
        if (key.size() > 6 && key.compare(key.size() - 6, 6, "_start") == 0) {
          ++starts;
          ASSERT_TRUE(before.count(ref)) << ref;
          EXPECT_GE(Dist(t.wps.at(before.at(ref)).pos, t.wps.at(ref).pos), 30 - 1e-3) << n << " " << key;
        }
      }
  EXPECT_GT(ends, 10);
  EXPECT_GT(starts, 10);
}

TEST(TrafficWorld, OneWriterPerWaypointNoCycleOfHoldsAndEveryKindOfRule) {
  const Traffic& t = TheTraffic();
  std::set<std::string> kinds;
  std::map<std::string, std::set<std::string>> waitsFor;  // a held waypoint -> held waypoints it reads
  for (const auto& [n, w] : t.wps) {
    // The lights count as one writer, so a waypoint with both a light and a rule reaches 2 and
    // fails.
    int writers = t.lightHeld.count(n) ? 1 : 0;
    for (size_t i = 0; i < w.components.size(); ++i) {
      const std::string type = w.components[i]["type"];
      kinds.insert(type);
      for (const char* k : kRules) writers += type == k;
      if (type == "bot_check_player_trigger") {
        // writers has counted only the components up to this one, so the check depends on their
        // order: the rule must stand earlier in the list.
        EXPECT_GE(writers, 1) << n << ": after the rule it follows";
      }
    }
    EXPECT_LE(writers, 1) << n;
  }
  for (const char* k : kRules) EXPECT_TRUE(kinds.count(k)) << k;
  EXPECT_TRUE(kinds.count("bot_check_player_trigger"));
  for (const auto& [n, w] : t.wps) {
    if (w.components.empty()) continue;
    for (const auto& r : t.Reads(n))
      if (!t.wps.at(r).components.empty()) waitsFor[n].insert(r);  // a car may wait at r
  }
  std::map<std::string, int> state;
  // State 0 is unvisited, 1 is on the current chain and 2 is finished. If A reads B and B reads A,
  // starting at A marks both 1, and coming back to A finds the cycle.
  std::function<bool(const std::string&)> cyclic = [&](const std::string& n) {
    if (state[n] == 1) return true;
    if (state[n] == 2) return false;
    state[n] = 1;
    // The lookup may add an empty entry while the loop at the end walks the same map; std::map
    // keeps its iterators valid through that, which a hashed map would not promise.
    for (const auto& r : waitsFor[n])
      if (cyclic(r)) {
        ADD_FAILURE() << "hold cycle through " << n << " -> " << r;
        return true;
      }
    state[n] = 2;
    return false;
  };
  for (const auto& [n, deps] : waitsFor) EXPECT_FALSE(cyclic(n)) << n;
}

}  // namespace
}  // namespace rh::world
