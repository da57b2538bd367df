// The job loop in the headless town, a row per car: stop in a bay and accept, restart with the
// order, deliver and be paid, the advertisement pause, refuel and drive off, repair, and driving
// with the heaviest cargo. Each run starts from a crafted progress file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using nlohmann::json;
using scenario::Folder;
using scenario::Outcome;
using scenario::Play;

const int kWeight[3] = {2100, 1200, 3500};
const int kMaxCargo[3] = {1500, 750, 4500};

json ContentJson(const std::string& rel) {
  std::ifstream in(std::string(RH_CONTENT_DIR) + "/" + rel);
  return json::parse(in, nullptr, false);
}

struct Place {
  double pos[3];
  double yaw;
};

Place PlaceNamed(const std::string& name) {
  static const json places = ContentJson("world/places.json");
  for (const json& p : places["places"])
    if (p["name"] == name) return {{p["position"][0], p["position"][1], p["position"][2]}, p["rotation"][1]};
  ADD_FAILURE() << "no place " << name;
  return {};
}

struct Order {
  bool on = false;
  int st[2] = {0, 0}, fn[2] = {0, 0};
  double distan = 0;
  int type = 0, damage = 0, ves = 0, cost = 0;
};

// A progress file (version 2) with car `car` standing at `at` (0.3 m up), its fuel and health.
std::string ProgressFile(int car, const Place& at, double money, const Order& o, double fuel, double hp) {
  std::ostringstream f;
  f << "saveplayer ver 2.0\n" << at.pos[0] << "\n" << at.pos[1] + 0.3 << "\n" << at.pos[2] << "\n0\n" << at.yaw << "\n0\n"
    << money << "\n" << (o.on ? "True" : "False") << "\n" << o.st[0] << "\n" << o.st[1] << "\n" << o.fn[0] << "\n" << o.fn[1]
    << "\n" << o.distan << "\n" << o.type << "\n" << o.damage << "\n" << o.ves << "\n" << o.cost << "\n3\n" << car << "\n";
  for (int i = 0; i < 3; ++i) f << (i == car ? fuel : 70) << "\n" << (i == car ? hp : 100) << "\n";
  return f.str();
}

std::vector<std::string> FileLines(const scenario::fs::path& dir) {
  std::ifstream in(dir / "saveplayer.kvz");
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

std::string Args(int car, const scenario::fs::path& dir, double seconds, const std::string& script) {
  std::string a = "--scene 2 --car " + std::to_string(car) + " --seed 4 --gui-dump --seconds " + std::to_string(seconds) +
                  " --data-dir \"" + dir.string() + "\"";
  if (!script.empty()) {
    scenario::WriteFile(dir / "input.json", script);
    a += " --input \"" + (dir / "input.json").string() + "\"";
  }
  return a;
}

// Frame lines in order; `value(key)` of the last one at or before frame n.
struct Frames {
  std::vector<const json*> lines;
  explicit Frames(const Outcome& r) {
    for (const json& j : r.lines)
      if (!j.contains("event") && !j.contains("kind")) lines.push_back(&j);
  }
  const json& At(long frame) const {
    const json* best = lines.front();
    for (const json* j : lines)
      if (j->value("frame", 0L) <= frame) best = j;
    return *best;
  }
};

// Texts of the named retained elements in the GUI passes up to a frame (or after it).
bool Shown(const Outcome& r, const std::string& object, long from, long to, std::string* text = nullptr) {
  for (const json& j : r.lines) {
    if (j.value("kind", "") != "gui") continue;
    long f = j.value("frame", 0L);
    if (f < from || f > to) continue;
    for (const json& e : j["elements"])
      if (e.value("object", "") == object) {
        if (text) *text = e.value("text", "");
        return true;
      }
  }
  return false;
}

bool BoxShown(const Outcome& r, const std::string& text) {
  for (const json& j : r.lines)
    if (j.value("kind", "") == "gui")
      for (const json& e : j["elements"])
        if (e.value("kind", "") == "box" && e.value("text", "") == text) return true;
  return false;
}

long FrameOf(const json* event) { return event ? event->value("frame", -1L) : -1; }

// The road graph's nodes in scene order, and the one nearest a point (squared 3D distance,
// first of equals).
struct Nodes {
  std::vector<std::string> path;
  std::vector<std::array<double, 3>> pos;
  Nodes() {
    static const json town = ContentJson("scenes/scene2.json");
    for (const json& o : town["objects"])
      if (o["name"] == "RoadGraph")
        for (const json& n : o["children"]) {
          path.push_back("RoadGraph/" + n["name"].get<std::string>());
          pos.push_back({n["position"][0], n["position"][1], n["position"][2]});
        }
  }
  std::string Nearest(const json& p) const {
    size_t best = 0;
    float bd = 0;
    for (size_t i = 0; i < pos.size(); ++i) {
      float d = 0;
      for (int k = 0; k < 3; ++k) {
        float x = static_cast<float>(pos[i][static_cast<size_t>(k)]) - p[k].get<float>();
        d += x * x;
      }
      if (i == 0 || d < bd) best = i, bd = d;
    }
    return path[best];
  }
};

class CargoLoop : public ::testing::TestWithParam<int> {};

// Stop in the first Maintown bay, accept, then start the game again with the order.
TEST_P(CargoLoop, AcceptInABayThenRestartWithTheOrder) {
  const int car = GetParam();
  auto dir = Folder("cargo_accept_car" + std::to_string(car));
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(car, PlaceNamed("okno_1_1"), 30000, {}, 70, 100));
  Outcome r = Play(dir, Args(car, dir, 3, R"({"events": [{"t": 1.5, "tap": "AcceptButton"}]})"));
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.log.find("[error]"), std::string::npos) << r.log;

  auto saves = r.Events("progress_saved");
  ASSERT_EQ(saves.size(), 1u) << "accepting saves at once";
  const long accepted = FrameOf(saves[0]);
  std::string cost, open;
  ASSERT_TRUE(Shown(r, "textcost", 0, accepted - 1, &cost)) << "the offer screen was open";
  ASSERT_TRUE(Shown(r, "textopen", 0, accepted - 1, &open));
  EXPECT_EQ(open, "Maintown  Point №1  Window №1");
  EXPECT_TRUE(Shown(r, "AcceptButton", 0, accepted - 1));
  EXPECT_FALSE(Shown(r, "AcceptButton", accepted + 1, 1 << 30)) << "the screen closes on accepting";
  // The accepted offer is the window's last draw before the tap.
  const json* taken = nullptr;
  for (const json* e : r.Events("offer"))
    if (e->at("window") == json::array({1, 1}) && FrameOf(e) < accepted) taken = e;
  ASSERT_NE(taken, nullptr);
  const int ves = taken->at("ves");
  EXPECT_GE(ves, 100);
  EXPECT_LT(ves, kMaxCargo[car]);

  auto file = FileLines(dir);
  ASSERT_EQ(file.size(), 26u);
  EXPECT_EQ(file[8], "True");
  EXPECT_EQ(file[9] + "," + file[10], "1,1");
  EXPECT_EQ(file[11] + "," + file[12], std::to_string(taken->at("finish")[0].get<int>()) + "," +
                                           std::to_string(taken->at("finish")[1].get<int>()));
  EXPECT_EQ(file[16], std::to_string(ves));
  EXPECT_EQ(file[17] + "$", cost);

  Frames frames(r);
  const json& after = frames.At(accepted + 2);
  EXPECT_EQ(after["cargo.order"], true);
  EXPECT_EQ(after["cargo.windows_on"], 1);
  EXPECT_GT(after["gps.segments"].get<int>(), 3);
  EXPECT_NEAR(after["car.mass"].get<double>(), (ves + kWeight[car]) / 10.0, 1e-3);
  EXPECT_NEAR(frames.At(accepted - 2)["car.mass"].get<double>(), kWeight[car] / 10.0, 1e-3);

  // A new start with the order: the route at once, after half a second, then every 5 s, each
  // from the node nearest the camera; only the destination is on and the car is laden.
  Outcome again = Play(dir, Args(car, dir, 11, ""), "restart");
  ASSERT_EQ(again.status, 0) << again.log;
  auto searches = again.Events("gps_search");
  ASSERT_EQ(searches.size(), 4u);
  const double times[] = {1 / 60.0, 0.5, 5.5, 10.5};
  static const Nodes nodes;
  for (size_t k = 0; k < searches.size(); ++k) {
    EXPECT_NEAR(searches[k]->at("t").get<double>(), times[k], 0.02) << k;
    EXPECT_EQ(searches[k]->at("route")[0], nodes.Nearest(searches[k]->at("centre"))) << k;
    EXPECT_FALSE(searches[k]->at("kept").get<bool>());
  }
  Frames f2(again);
  EXPECT_EQ(f2.At(30)["cargo.windows_on"], 1);
  EXPECT_EQ(f2.At(30)["cargo.order"], true);
  EXPECT_NEAR(f2.At(2)["car.mass"].get<double>(), (ves + kWeight[car]) / 10.0, 1e-3);
}

// Standing in the destination bay with an order: deliver, be paid, and see the bay's next offer
// only once the car has moved.
TEST_P(CargoLoop, DeliverAtTheDestinationAndBePaid) {
  const int car = GetParam();
  auto dir = Folder("cargo_deliver_car" + std::to_string(car));
  Order o;
  o.on = true, o.st[0] = 1, o.st[1] = 1, o.fn[0] = 2, o.fn[1] = 1;
  o.distan = 523.5, o.type = 3, o.damage = 50, o.ves = kMaxCargo[car] - 1, o.cost = 2106;
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(car, PlaceNamed("okno_2_1"), 1000.5, o, 70, 100));
  Outcome r = Play(dir, Args(car, dir, 6, R"({"events": [{"t": 1.5, "tap": "DeliverButton"},
      {"t": 3, "hold": "W", "for": 0.4}, {"t": 3.5, "hold": "S", "for": 0.6}]})"));
  ASSERT_EQ(r.status, 0) << r.log;
  auto saves = r.Events("progress_saved");
  ASSERT_EQ(saves.size(), 1u);
  const long paid = FrameOf(saves[0]);
  std::string text;
  ASSERT_TRUE(Shown(r, "textstart", 0, paid - 1, &text));
  EXPECT_EQ(text, "Maintown  Point №2  Window №1");
  ASSERT_TRUE(Shown(r, "textcost", 0, paid - 1, &text));
  EXPECT_EQ(text, "2106$");

  Frames frames(r);
  EXPECT_EQ(frames.At(paid - 1)["money"], 1000.5);
  const json& after = frames.At(paid + 1);
  EXPECT_EQ(after["money"], 3106.5);
  EXPECT_EQ(after["cargo.order"], false);
  EXPECT_EQ(after["cargo.windows_on"], 13);
  EXPECT_EQ(after["gps.segments"], 0);
  EXPECT_EQ(after["gps.target"], json::array({1000000.0, 1000000.0, 1000000.0}));
  EXPECT_NEAR(after["car.mass"].get<double>(), kWeight[car] / 10.0, 1e-3);
  auto file = FileLines(dir);
  ASSERT_EQ(file.size(), 26u);
  EXPECT_EQ(file[7], "3106.5");
  EXPECT_EQ(file[8], "False");

  // Standing on after the delivery: no screen. Moving clears the flag; standing again shows the
  // bay's offer.
  long moved = -1;
  for (const json* j : frames.lines)
    if (j->value("frame", 0L) > paid && j->value("car.spe", 0) != 0) {
      moved = j->value("frame", 0L);
      break;
    }
  ASSERT_GT(moved, paid);
  EXPECT_EQ(frames.At(moved - 1)["cargo.openmenu"], true);
  EXPECT_FALSE(Shown(r, "AcceptButton", paid + 1, moved - 1));
  EXPECT_EQ(frames.At(moved + 2)["cargo.openmenu"], false);
  EXPECT_TRUE(Shown(r, "AcceptButton", moved + 1, 1 << 30));
}

INSTANTIATE_TEST_SUITE_P(EveryCar, CargoLoop, ::testing::Values(0, 1, 2));

// With an advertisement always ready, a delivery freezes the game behind "WAIT..." for two
// seconds of real time and then goes on.
TEST(CargoAds, ADeliveryWithAnAdvertisementReadyPausesTheGame) {
  auto dir = Folder("cargo_ads");
  Order o;
  o.on = true, o.st[0] = 1, o.st[1] = 1, o.fn[0] = 2, o.fn[1] = 1, o.cost = 500;
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(0, PlaceNamed("okno_2_1"), 0, o, 70, 100));
  Outcome r = Play(dir, Args(0, dir, 5, R"({"events": [{"t": 1.5, "tap": "DeliverButton"}]})") + " --fake-ads");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_TRUE(BoxShown(r, "WAIT..."));
  int frozen = 0;
  for (const json& j : r.lines)
    if (!j.contains("event") && !j.contains("kind") && j.value("time_scale", 1.0) == 0) ++frozen;
  EXPECT_NEAR(frozen, 121, 3);
  Frames frames(r);
  EXPECT_EQ(frames.lines.back()->at("time_scale"), 1.0);
  EXPECT_EQ(frames.lines.back()->at("money"), 500.0);
}

TEST(Services, RefuelStandingAndDriveOff) {
  auto dir = Folder("cargo_refuel");
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(0, PlaceNamed("Zapravka_1"), 2000, {}, 20, 100));
  Outcome r = Play(dir, Args(0, dir, 6, R"({"events": [{"t": 1.5, "tap": "FuelButton"}, {"t": 4, "hold": "W", "for": 2}]})"));
  ASSERT_EQ(r.status, 0) << r.log;
  Frames f(r);
  const json &a = f.At(120), &b = f.At(210);  // 2 s and 3.5 s
  EXPECT_EQ(a["car.zapravl"], true);
  EXPECT_NEAR(b["car.fuel"].get<double>() - a["car.fuel"].get<double>(), 4.5, 0.2);
  EXPECT_NEAR(a["money"].get<double>() - b["money"].get<double>(), 225, 10);
  const json& driving = f.At(330);
  EXPECT_EQ(driving["car.zapravl"], false);
  EXPECT_NE(driving["car.spe"], 0);
  EXPECT_LT(driving["car.fuel"].get<double>(), f.At(250)["car.fuel"].get<double>() + 0.05);
  EXPECT_TRUE(Shown(r, "FuelButton", 100, 230));
  EXPECT_FALSE(Shown(r, "FuelButton", 320, 1 << 30)) << "the panel hides while the car moves";
}

// Drive into the repair shop's wall, pull the handbrake, then repair for 100 $ a point of health
// lost.
TEST(Services, RepairAfterACrash) {
  auto dir = Folder("cargo_repair");
  Place lane = PlaceNamed("STO_1");
  lane.pos[2] -= 53;  // on the lot's approach, facing the shop
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(1, lane, 10000, {}, 70, 100));
  Outcome r = Play(dir, Args(1, dir, 9, R"({"events": [{"t": 0.3, "hold": "W", "for": 5.7},
      {"t": 6, "press": "Space"}, {"t": 8, "tap": "RepairButton"}]})"));
  ASSERT_EQ(r.status, 0) << r.log;
  ASSERT_FALSE(r.Events("crash").empty()) << "the car hits the shop";
  Frames f(r);
  const json& before = f.At(475);
  const double hp = before["car.hp"].get<double>();
  ASSERT_LT(hp, 100);
  EXPECT_EQ(before["car.spe"], 0);
  EXPECT_TRUE(Shown(r, "RepairButton", 425, 479));  // from the crash to the tap
  EXPECT_EQ(f.lines.back()->at("car.hp"), 100.0);
  EXPECT_NEAR(f.lines.back()->at("money").get<double>(), 10000 - (100 - hp) * 100, 0.05);
}

class HeaviestCargo : public ::testing::TestWithParam<int> {};

// Every car still pulls away, stops and turns with the heaviest cargo it can be offered.
TEST_P(HeaviestCargo, StartsBrakesAndTurns) {
  const int car = GetParam();
  auto dir = Folder("cargo_heavy_car" + std::to_string(car));
  Order o;
  o.on = true, o.st[0] = 1, o.st[1] = 1, o.fn[0] = 2, o.fn[1] = 1, o.ves = kMaxCargo[car] - 1;
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(car, {{-404.5, 0, -1396.9}, 0}, 0, o, 70, 100));
  Outcome r = Play(dir, Args(car, dir, 13, R"({"events": [{"t": 0.5, "hold": "W", "for": 5},
      {"t": 5.5, "hold": "S", "for": 3}, {"t": 9.5, "hold": "W", "for": 3.5}, {"t": 9.5, "hold": "A", "for": 3.5}]})"));
  ASSERT_EQ(r.status, 0) << r.log;
  Frames f(r);
  EXPECT_NEAR(f.At(10)["car.mass"].get<double>(), (kMaxCargo[car] - 1 + kWeight[car]) / 10.0, 1e-3);
  EXPECT_GT(f.At(330)["car.spe"].get<int>(), 10) << "pulls away";
  // The brake (held from 5.5 s) brings it to a standstill before it would reverse.
  long stopped = -1;
  for (const json* j : f.lines)
    if (j->value("frame", 0L) > 330 && j->value("car.spe", 1) <= 0) {
      stopped = j->value("frame", 0L);
      break;
    }
  ASSERT_GT(stopped, 330);
  EXPECT_LT(stopped, 510) << "stops within 3 s";
  double yaw = f.lines.back()->at("car.yaw").get<double>();
  double turned = std::fmod(std::fabs(yaw - f.At(570)["car.yaw"].get<double>()), 360.0);
  EXPECT_GT(std::min(turned, 360 - turned), 10) << "turns";
}

INSTANTIATE_TEST_SUITE_P(EveryCar, HeaviestCargo, ::testing::Values(0, 1, 2));

}  // namespace
