// Traffic in the headless town, read back from the telemetry: the pools at each density, a
// minute of the default ten cars, ten minutes at "High" (lanes kept, never on the oncoming side,
// nobody standing for good, nobody past a held stop line, no contact in a junction), and the
// junction rules giving way to the player's car by its indicator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using nlohmann::json;
using scenario::Folder;
using scenario::Outcome;
using scenario::Play;

json ReadJson(const std::string& rel) {
  std::ifstream in(std::string(RH_CONTENT_DIR) + "/" + rel);
  return json::parse(in, nullptr, false);
}

std::string Options(int bots) {
  std::ostringstream o;
  o << "2\n2\n0\n" << bots << "\n1\n0\n0\n1\n";
  return o.str();
}

// A progress file (version 2) placing car 0 at `pos` turned `yaw` degrees.
std::string ProgressFile(const double pos[3], double yaw) {
  std::ostringstream f;
  f << "saveplayer ver 2.0\n" << pos[0] << "\n" << pos[1] << "\n" << pos[2] << "\n0\n" << yaw << "\n0\n"
    << "30000\nFalse\n0\n0\n0\n0\n0\n0\n0\n0\n0\n3\n0\n70\n100\n40\n100\n100\n100\n";
  return f.str();
}

struct Seg {
  double ax, az, bx, bz;
  bool turn;  // part of a path through a junction
};

// The lanes and junction paths of roads.json as segments, and the junction squares.
struct Roads {
  std::vector<Seg> segs;
  struct Square { double x, z, half; };
  std::vector<Square> junctions;
  Roads() {
    json r = ReadJson("world/roads.json");
    for (const auto& l : r["lanes"]) {
      const auto& p = l["points"];
      for (size_t k = 1; k < p.size(); ++k)
        segs.push_back({p[k - 1][0], p[k - 1][2], p[k][0], p[k][2], false});
      for (const auto& n : l["next"]) {
        const auto& q = n["path"];
        for (size_t k = 1; k < q.size(); ++k) segs.push_back({q[k - 1][0], q[k - 1][2], q[k][0], q[k][2], n["turn"] != "straight"});
      }
    }
    for (const auto& j : r["junctions"]) junctions.push_back({j["position"][0], j["position"][2], j["size"]});
  }
  bool InJunction(double x, double z, double margin) const {
    for (const auto& j : junctions)
      if (std::fabs(x - j.x) <= j.half + margin && std::fabs(z - j.z) <= j.half + margin) return true;
    return false;
  }
  // Distance to the nearest lane centre line and whether the car heads along it.
  void Nearest(double x, double z, double yawDeg, double* dist, bool* along, bool* turn) const {
    *dist = 1e9;
    for (const Seg& s : segs) {
      double dx = s.bx - s.ax, dz = s.bz - s.az, L = dx * dx + dz * dz;
      double t = L == 0 ? 0 : std::clamp(((x - s.ax) * dx + (z - s.az) * dz) / L, 0.0, 1.0);
      double d = std::hypot(x - (s.ax + t * dx), z - (s.az + t * dz));
      if (d < *dist) {
        *dist = d;
        const double hx = std::sin(yawDeg * M_PI / 180), hz = std::cos(yawDeg * M_PI / 180);
        *along = (hx * dx + hz * dz) > 0;
        *turn = s.turn;
      }
    }
  }
};

const Roads& TheRoads() {
  static const Roads r;
  return r;
}

std::vector<const json*> Samples(const Outcome& r) {
  std::vector<const json*> v;
  for (const auto& j : r.lines)
    if (!j.contains("event") && j.contains("traffic.cars")) v.push_back(&j);
  return v;
}

// Every sample: the waypoint counts are exactly the cars' targets.
void ExpectCountsMatchTargets(const Outcome& r) {
  int bad = 0;
  for (const json* f : Samples(r)) {
    std::map<std::string, int> targets;
    for (const auto& c : f->at("traffic.cars"))
      if (c["on"].get<bool>() && c["target"].is_string()) ++targets[c["target"].get<std::string>()];
    std::map<std::string, int> busy;
    for (auto it = f->at("traffic.busy").begin(); it != f->at("traffic.busy").end(); ++it) busy[it.key()] = it.value();
    if (busy != targets && ++bad < 3) ADD_FAILURE() << "frame " << f->at("frame") << ": zanyat " << json(busy) << " targets " << json(targets);
  }
}

struct Density { int bots, numb, distmin, distmax; };

class TrafficDensity : public ::testing::TestWithParam<Density> {};

TEST_P(TrafficDensity, PoolsFillInsideTheRingAndCountsFollowTheTargets) {
  const Density d = GetParam();
  auto dir = Folder("traffic_density_" + std::to_string(d.bots));
  scenario::WriteFile(dir / "option.kvz", Options(d.bots));
  Outcome r = Play(dir, "--scene 2 --seconds 60 --seed 7 --telemetry-rate 4 --data-dir \"" + dir.string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  auto samples = Samples(r);
  ASSERT_FALSE(samples.empty());
  int full = 0;
  for (const json* f : samples) {
    ASSERT_EQ(f->at("traffic.cars").size(), static_cast<size_t>(2 * d.numb));
    if (f->at("traffic.active")[0] == d.numb && f->at("traffic.active")[1] == d.numb) ++full;
  }
  if (d.numb > 0) {
    EXPECT_GT(full, 0) << "both pools filled";
  }
  for (const json* e : r.Events("traffic_place")) {
    EXPECT_GT(e->at("distance").get<double>(), d.distmin);
    EXPECT_LT(e->at("distance").get<double>(), d.distmax);
  }
  // A car parks once it is beyond the ring (its distance reported to the millimetre).
  for (const json* e : r.Events("traffic_park")) EXPECT_GE(e->at("distance").get<double>(), d.distmax - 0.001);
  if (d.numb == 0) {
    EXPECT_TRUE(r.Events("traffic_place").empty());
  }
  ExpectCountsMatchTargets(r);
  EXPECT_EQ(r.log.find("[error]"), std::string::npos) << r.log;
}

INSTANTIATE_TEST_SUITE_P(Options, TrafficDensity,
                         ::testing::Values(Density{0, 3, 150, 300}, Density{1, 5, 200, 400},
                                           Density{2, 8, 200, 400}, Density{3, 0, 50, 100}));

struct DriveStats {
  double worstStraight = 0, worstTurn = 0;
  int oncoming = 0;
  std::map<std::string, double> travelled, longestStand;
};

DriveStats Measure(const Outcome& r) {
  DriveStats s;
  std::map<std::string, std::pair<double, double>> last;  // x, z
  std::map<std::string, double> standSince;
  for (const json* f : Samples(r)) {
    const double t = f->at("t");
    for (const auto& c : f->at("traffic.cars")) {
      const std::string n = c["name"];
      if (!c["on"].get<bool>()) {
        last.erase(n);
        standSince.erase(n);
        continue;
      }
      const double x = c["pos"][0], z = c["pos"][2];
      double dist;
      bool along, turn;
      TheRoads().Nearest(x, z, c["yaw"], &dist, &along, &turn);
      const bool junction = TheRoads().InJunction(x, z, 5);  // turns swing out up to 5 m past the square
      if (turn || junction) s.worstTurn = std::max(s.worstTurn, dist);
      else s.worstStraight = std::max(s.worstStraight, dist);
      if (!TheRoads().InJunction(x, z, 1.5) && !along && dist < 2.5) ++s.oncoming;
      if (last.count(n)) s.travelled[n] += std::hypot(x - last[n].first, z - last[n].second);
      last[n] = {x, z};
      if (std::fabs(c["Speed"].get<double>()) < 1) {
        if (!standSince.count(n)) standSince[n] = t;
        s.longestStand[n] = std::max(s.longestStand[n], t - standSince[n]);
      } else {
        standSince.erase(n);
      }
    }
  }
  return s;
}

// No argument but the town: ten cars ("Medium") drive for a minute on their lanes and never
// touch each other.
TEST(TrafficTown, TenCarsDriveAMinuteOnTheirLanes) {
  auto dir = Folder("traffic_minute");
  Outcome r = Play(dir, "--scene 2 --seconds 60 --seed 11 --telemetry-rate 10 --data-dir \"" + dir.string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  auto samples = Samples(r);
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples.back()->at("traffic.cars").size(), 10u);
  EXPECT_EQ(samples.back()->at("traffic.active"), json::array({5, 5}));
  DriveStats s = Measure(r);
  EXPECT_LT(s.worstStraight, 0.8);
  EXPECT_LT(s.worstTurn, 1.8);
  EXPECT_EQ(s.oncoming, 0);
  for (const auto& [car, m] : s.travelled) EXPECT_GT(m, 100) << car;
  for (const json* e : r.Events("traffic_contact")) ADD_FAILURE() << e->dump();
}

// Waypoint poses of scene 2 (name -> x, z, yaw).
struct Pose { double x, z, yaw; };
std::map<std::string, Pose> WaypointPoses() {
  std::map<std::string, Pose> m;
  json scene = ReadJson("scenes/scene2.json");
  for (const auto& o : scene["objects"]) {
    if (o["name"] != "Traffic") continue;
    for (const auto& c : o["children"]) {
      double yaw = c.contains("rotation") ? c["rotation"][1].get<double>() : 0;
      m[c["name"]] = {c["position"][0], c["position"][2], yaw};
    }
  }
  return m;
}

// Ten minutes at "High": lanes kept on straights and turns, never on the oncoming side, no car
// standing for good, no car past a held stop line, no contact between traffic cars.
// Ten minutes of game time (a minute and a half of wall time): run with RH_LONG_TESTS=1.
TEST(TrafficTown, TenMinutesAtHigh) {
  if (!std::getenv("RH_LONG_TESTS")) GTEST_SKIP() << "a long run: set RH_LONG_TESTS=1";
  auto dir = Folder("traffic_ten_minutes");
  scenario::WriteFile(dir / "option.kvz", Options(2));
  const double fuel[3] = {-226.25, 0.3, -1647.5};  // the player waits off the road, at the fuel station
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(fuel, 0));
  Outcome r = Play(dir, "--scene 2 --seconds 600 --seed 5 --telemetry-rate 5 --data-dir \"" + dir.string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  DriveStats s = Measure(r);
  EXPECT_LT(s.worstStraight, 0.8);
  EXPECT_LT(s.worstTurn, 1.8);
  EXPECT_EQ(s.oncoming, 0);
  for (const auto& [car, t] : s.longestStand) EXPECT_LT(t, 90) << car << " stood for good";
  const auto poses = WaypointPoses();
  int past = 0;
  for (const json* f : Samples(r)) {
    std::set<std::string> held;
    for (const auto& h : f->at("traffic.held")) held.insert(h.get<std::string>());
    for (const auto& c : f->at("traffic.cars")) {
      if (!c["on"].get<bool>() || !c["target"].is_string() || !held.count(c["target"].get<std::string>())) continue;
      const Pose& p = poses.at(c["target"].get<std::string>());
      const double hx = std::sin(p.yaw * M_PI / 180), hz = std::cos(p.yaw * M_PI / 180);
      const double beyond = (c["pos"][0].get<double>() - p.x) * hx + (c["pos"][2].get<double>() - p.z) * hz;
      if (beyond > 0.5 && ++past < 4) ADD_FAILURE() << c.dump() << " is " << beyond << " m past its held waypoint";
    }
  }
  EXPECT_EQ(past, 0);
  for (const json* e : r.Events("traffic_contact"))
    if (e->at("b") != "Player") ADD_FAILURE() << e->dump();
  ExpectCountsMatchTargets(r);
}

// The player's car standing in its lane, handbrake on, on the road between the towns where it
// comes down to the second town: traffic placed behind it on that lane comes up to it and stops short of it with its brake lamps lit,
// without touching it.
TEST(TrafficTown, StopsBehindTheStandingPlayerUntouched) {
  auto dir = Folder("traffic_behind_player");
  scenario::WriteFile(dir / "option.kvz", Options(2));
  const json roads = ReadJson("world/roads.json");
  json longest;
  for (const auto& l : roads["lanes"])
    if (longest.is_null() || l["points"].size() > longest["points"].size()) longest = l;
  ASSERT_FALSE(longest.is_null());
  const auto& pts = longest["points"];
  ASSERT_GT(pts.size(), 40u);
  const size_t mid = pts.size() - 20;  // on the level, a little before the second town
  const double pos[3] = {pts[mid][0].get<double>(), pts[mid][1].get<double>() + 0.8, pts[mid][2].get<double>()};
  const double yaw = std::atan2(pts[mid + 1][0].get<double>() - pos[0], pts[mid + 1][2].get<double>() - pos[2]) * 180 / M_PI;
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(pos, yaw));
  scenario::WriteFile(dir / "input.json", R"({"events": [{"t": 0.1, "press": "Space"}]})");  // the handbrake on
  Outcome r = Play(dir, "--scene 2 --seconds 200 --seed 5 --telemetry-rate 5 --input \"" + (dir / "input.json").string() +
                            "\" --data-dir \"" + dir.string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  int behind = 0;
  for (const json* f : Samples(r)) {
    if (!f->contains("car.pos")) continue;
    const double px = f->at("car.pos")[0], pz = f->at("car.pos")[2], yaw = f->at("car.yaw");
    const double hx = std::sin(yaw * M_PI / 180), hz = std::cos(yaw * M_PI / 180);
    for (const auto& c : f->at("traffic.cars")) {
      if (!c["on"].get<bool>()) continue;
      const double dx = c["pos"][0].get<double>() - px, dz = c["pos"][2].get<double>() - pz;
      const double along = dx * hx + dz * hz, across = std::fabs(dx * hz - dz * hx);
      if (across > 1 || along > -4.5 || along < -9 || std::fabs(c["Speed"].get<double>()) > 0.5) continue;
      ++behind;
      EXPECT_TRUE(c["brake"].get<bool>()) << c.dump();
    }
  }
  EXPECT_GT(behind, 0) << "a car came up behind the player and stopped";
  for (const json* e : r.Events("traffic_contact")) EXPECT_NE(e->at("b"), "Player") << e->dump();
}

// The player's car standing in a player trigger at a junction without lights: the rules that
// watch that trigger hold their waypoints by the indicator (none: every rule; left: the side
// road's give-way rule; right and hazard lights: nothing).
TEST(TrafficTown, RulesGiveWayToThePlayerByItsIndicator) {
  json scene = ReadJson("scenes/scene2.json");
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> watchers;  // trigger -> (waypoint, kind)
  std::map<std::string, json> triggers;
  std::set<std::string> lit;  // junction objects with lights hold by phase too
  for (const auto& o : scene["objects"]) {
    if (o["name"] != "Traffic") continue;
    for (const auto& c : o["children"]) {
      if (c.value("name", std::string()).rfind("PT_", 0) == 0) triggers[c["name"]] = c;
      for (const auto& comp : c["components"])
        for (const char* field : {"player_trigger", "left_player_trigger", "right_player_trigger"})
          if (comp["fields"].contains(field) && comp["fields"][field].is_string())
            watchers[comp["fields"][field].get<std::string>().substr(8)].push_back({c["name"], comp["type"]});
    }
  }
  // The trigger watched by the most kinds of rule at one junction without lights.
  std::string best;
  size_t kinds = 0;
  for (const auto& [t, list] : watchers) {
    std::set<std::string> k;
    bool light = false;
    for (const auto& [wp, kind] : list) {
      k.insert(kind);
      light = light || kind == "bot_turnleft1x1";
    }
    if (!light && k.size() > kinds) {
      kinds = k.size();
      best = t;
    }
  }
  ASSERT_FALSE(best.empty());
  const json& trig = triggers.at(best);
  const double pos[3] = {trig["position"][0].get<double>(), trig["position"][1].get<double>() + 0.8, trig["position"][2].get<double>()};
  auto dir = Folder("traffic_player_trigger");
  scenario::WriteFile(dir / "option.kvz", Options(3));  // no traffic: only the player's car counts
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(pos, trig["rotation"][1].get<double>()));
  scenario::WriteFile(dir / "input.json", R"({"events": [{"t": 3, "press": "["}, {"t": 6, "press": "]"},
    {"t": 9, "press": "P"}, {"t": 12, "press": "P"}]})");
  Outcome r = Play(dir, "--scene 2 --seconds 15 --input \"" + (dir / "input.json").string() + "\" --data-dir \"" + dir.string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  struct Window { double t; const char* indicator; };
  const Window windows[] = {{2.5, "none"}, {5.5, "left"}, {8.5, "right"}, {11.5, "hazard"}, {14.5, "none"}};
  for (const Window& w : windows) {
    const json* f = nullptr;
    for (const json* s : Samples(r))
      if (s->at("t").get<double>() <= w.t) f = s;
    ASSERT_NE(f, nullptr);
    std::set<std::string> held;
    for (const auto& h : f->at("traffic.held")) held.insert(h.get<std::string>());
    for (const auto& [wp, kind] : watchers.at(best)) {
      const std::string ind = w.indicator;
      const bool want = ind == "none" || (ind == "left" && kind == "bot_turn_ustup_1x1");
      EXPECT_EQ(held.count(wp) == 1, want) << best << " " << kind << " on " << wp << " with " << ind;
    }
  }
  EXPECT_GE(r.Events("traffic_ptrigger").size(), 4u);
}

}  // namespace
