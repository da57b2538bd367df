// The generated scenes as the game loads them, the progress file following the live car across
// a restart, and street poles that give way under a truck.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using scenario::Folder;
using scenario::Play;
using scenario::Outcome;

// A progress file (version 2) placing car `car` at `pos` turned `yaw` degrees, with `money`.
std::string ProgressFile(int car, const double pos[3], double yaw, double money) {
  std::ostringstream f;
  f << "saveplayer ver 2.0\n"
    << pos[0] << "\n" << pos[1] << "\n" << pos[2] << "\n0\n" << yaw << "\n0\n"
    << money << "\nFalse\n0\n0\n0\n0\n0\n0\n0\n0\n0\n3\n" << car << "\n"
    << "70\n100\n40\n100\n100\n100\n";
  return f.str();
}

std::vector<double> SaveLines(const scenario::fs::path& dir) {
  std::ifstream in(dir / "saveplayer.kvz");
  std::vector<double> v;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) v.push_back(line == "True" ? 1 : line == "False" ? 0 : std::stod(line));
  return v;
}

double AngleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

}  // namespace

// Each scene file loads with the game's registry and runs its first second without one warning
// or error: no unknown type or field, no reference to nothing, nothing missing at run time.
TEST(GeneratedScenes, LoadAndRunWithoutWarnings) {
  for (int scene : {0, 1, 2}) {
    auto dir = Folder("scene_load_" + std::to_string(scene));
    Outcome r = Play(dir, "--scene " + std::to_string(scene) + " --frames 60 --data-dir \"" + dir.string() + "\"");
    EXPECT_EQ(r.status, 0) << "scene " << scene;
    EXPECT_NE(r.log.find("Scene " + std::to_string(scene) + " loaded"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("[warning]"), std::string::npos) << "scene " << scene << ":\n" << r.log;
    EXPECT_EQ(r.log.find("[error]"), std::string::npos) << "scene " << scene << ":\n" << r.log;
    // The car scenes hold their spawner: the car appears without anything added after the load
    // (the start screen leads on to the garage).
    EXPECT_EQ(r.Events("car_spawned").size(), 1u) << "scene " << scene;
  }
}

class ProgressFollowsTheCar : public ::testing::TestWithParam<int> {};

// 40 s of driving (saves at 15 s and 30 s), then a second start on the same data folder.
TEST_P(ProgressFollowsTheCar, SavedPoseFuelHealthAndMoneySurviveARestart) {
  const int car = GetParam();
  auto dir = Folder("progress_car" + std::to_string(car));
  const double start[3] = {-404.5, 0.3, -1396.9};
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(car, start, 0, 12345.5));
  const std::string common = "--scene 2 --car " + std::to_string(car) + " --data-dir \"" + dir.string() + "\"";
  Outcome drive = Play(dir, common + " --seconds 40 --input \"" + RH_SCENARIOS_DIR + "/progress_route.json\"", "drive");
  ASSERT_EQ(drive.status, 0) << drive.log;

  auto saves = drive.Events("progress_saved");
  ASSERT_EQ(saves.size(), 2u);
  const nlohmann::json* at = drive.Frame(saves.back()->at("frame").get<long>());
  ASSERT_NE(at, nullptr);
  std::vector<double> file = SaveLines(dir);
  ASSERT_GE(file.size(), 25u);
  const auto& pos = at->at("car.pos");
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(file[k], pos[k].get<double>(), 0.05) << "axis " << k;
  EXPECT_LT(AngleGap(file[4], at->at("car.yaw").get<double>()), 0.5);
  EXPECT_GT(std::hypot(file[0] - start[0], file[2] - start[2]), 20) << "the car should have moved";
  EXPECT_NEAR(file[6], at->at("money").get<double>(), 0.01);
  EXPECT_NEAR(file[6], 12345.5, 0.01);
  EXPECT_EQ(file[18], car);  // currentCarID
  const double fuel = file[19 + 2 * car], health = file[20 + 2 * car];
  EXPECT_NEAR(fuel, at->at("car.fuel").get<double>(), 1e-3);
  EXPECT_LT(fuel, car == 1 ? 40 : car == 0 ? 70 : 100) << "driving burns fuel";
  EXPECT_NEAR(health, at->at("car.hp").get<double>(), 1e-3);

  Outcome again = Play(dir, common + " --frames 30 --gui-dump", "again");
  ASSERT_EQ(again.status, 0) << again.log;
  const nlohmann::json* first = again.First("car.pos");
  ASSERT_NE(first, nullptr);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(first->at("car.pos")[k].get<double>(), file[k], 0.1) << "axis " << k;
  EXPECT_LT(AngleGap(first->at("car.yaw").get<double>(), file[4]), 0.5);
  EXPECT_NEAR(first->at("car.fuel").get<double>(), fuel, 0.01);
  EXPECT_NEAR(first->at("car.hp").get<double>(), health, 1e-3);
  bool shown = false;
  for (const auto& j : again.lines)
    if (j.value("kind", std::string()) == "gui")
      for (const auto& e : j["elements"]) shown |= e.value("text", std::string()) == "12345$";
  EXPECT_TRUE(shown) << "the money display should show the saved money";
}

INSTANTIATE_TEST_SUITE_P(Cars, ProgressFollowsTheCar, ::testing::Values(0, 1, 2));

class PoleHit : public ::testing::TestWithParam<int> {};

// A truck runs into a street pole at about 40: the pole gives way and falls, its lamp goes out,
// and the truck rolls on.
TEST_P(PoleHit, ThePoleFallsAndTheTruckRollsOn) {
  const int car = GetParam();
  auto dir = Folder("pole_car" + std::to_string(car));
  const double before[3] = {-410.35, 0.6, -1385};  // 40 m short of a pole, facing it
  scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(car, before, 0, 30000));
  Outcome r = Play(dir, "--scene 2 --car " + std::to_string(car) + " --seconds 11 --data-dir \"" + dir.string() +
                        "\" --input \"" + RH_SCENARIOS_DIR + "/pole_run.json\"");
  ASSERT_EQ(r.status, 0) << r.log;
  auto broken = r.Events("pole_broken");
  ASSERT_EQ(broken.size(), 1u) << "exactly the pole ahead breaks";
  EXPECT_TRUE(broken[0]->at("lamp_out").get<bool>());
  EXPECT_EQ(r.Events("pole_fallen").size(), 1u);
  const long hit = broken[0]->at("frame").get<long>();
  const nlohmann::json* before_hit = r.Frame(hit - 6);
  const nlohmann::json* after_hit = r.Frame(hit + 30);
  ASSERT_TRUE(before_hit && after_hit);
  const int v0 = before_hit->at("car.spe").get<int>(), v1 = after_hit->at("car.spe").get<int>();
  EXPECT_GE(v0, 32) << "the run-up should reach about 40";
  EXPECT_LE(v0, 52);
  EXPECT_GE(v1, v0 / 2) << "the pole should slow the truck, not stop it";
}

INSTANTIATE_TEST_SUITE_P(Cars, PoleHit, ::testing::Values(0, 1, 2));
