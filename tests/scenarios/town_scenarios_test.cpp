// Each car from the start position in the headless town, driven by a scripted timeline; the
// outcome is read from the telemetry lines (one per frame).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// One telemetry sample, reduced to what the tests below compare. Of the position only z is kept,
// so distances hold for a car driving along that axis.
struct Frame {
  double t;
  int spe, gear;
  double z;
  bool reverseLamp;
};

// Runs the game to its end in a shell, then reads back its telemetry. A failed run is recorded
// without stopping the test, and a missing file gives an empty vector, so callers must check for
// that.
std::vector<Frame> Drive(int car, const std::string& script, double seconds) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(RH_SCENARIOS_OUT) / (script + "_car" + std::to_string(car));
  // The folder is also the game's data folder: wiping it keeps an earlier run's telemetry and
  // saved state out of this one.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::path telemetry = dir / "telemetry.jsonl";
  std::string cmd = std::string("\"") + RH_ROADHAUL + "\" --headless --scene 2 --car " +
                    std::to_string(car) + " --seconds " + std::to_string(seconds) + " --input \"" +
                    RH_SCENARIOS_DIR + "/" + script + ".json\" --telemetry \"" + telemetry.string() +
                    "\" --data-dir \"" + dir.string() + "\" > \"" + (dir / "log.txt").string() + "\" 2>&1";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(rc, 0) << cmd;
  std::vector<Frame> frames;
  std::ifstream in(telemetry);
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    // Unparsable lines and those without a car speed are dropped, so an index into the result need
    // not be the frame number.
    if (j.is_discarded() || !j.contains("car.spe")) continue;
    frames.push_back({j["t"].get<double>(), j["car.spe"].get<int>(), j["car.gear"].get<int>(),
                      j["car.pos"][2].get<double>(), j.value("car.zad", false)});
  }
  return frames;
}

class TownCar : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(TownCar, FullThrottleClimbsThroughTheGearsPastSixty) {
  auto frames = Drive(GetParam(), "full_throttle", 20);
  ASSERT_FALSE(frames.empty());
  int top = 0, highestGear = 0;
  for (auto& f : frames) {
    top = std::max(top, f.spe);
    highestGear = std::max(highestGear, f.gear);
  }
  EXPECT_GE(top, 60);
  // With first gear at index 2, index 4 is third gear.
  EXPECT_GE(highestGear, 4) << "first gear is index 2";
}

TEST_P(TownCar, BrakingFromSixtyStopsWithinThirtyMetres) {
  auto frames = Drive(GetParam(), "brake", 20);
  const Frame* from = nullptr;
  const Frame* stop = nullptr;
  for (auto& f : frames) {
    // Both pointers aim into `frames`, which must not change afterwards. The stop is searched for
    // only from this sample on, so standing at the start does not count.
    if (!from && f.t >= 13.55) from = &f;
    if (from && !stop && f.spe == 0) stop = &f;
  }
  ASSERT_NE(from, nullptr);
  ASSERT_NE(stop, nullptr) << "the car never came to rest";
  ASSERT_GE(from->spe, 50) << "the run-up was too short";
  // 30 m from 60 units; from another speed the distance scales with its square.
  double limit = 30.0 * (from->spe / 60.0) * (from->spe / 60.0);
  // From 50 the limit is 30 * (50/60)^2, about 20.8 m.
  EXPECT_LE(std::fabs(stop->z - from->z), limit) << "from " << from->spe;
}

TEST_P(TownCar, TheBrakeFromRestSelectsReverseWithTheLampsAndBacksUp) {
  auto frames = Drive(GetParam(), "reverse", 6);
  ASSERT_FALSE(frames.empty());
  bool sawReverse = false;
  // Gear and lamp must agree within one frame.
  for (auto& f : frames) sawReverse |= f.gear == 0 && f.reverseLamp;
  EXPECT_TRUE(sawReverse);
  EXPECT_LT(frames.back().z, frames.front().z - 2.0) << "it should have backed up southwards";
}

INSTANTIATE_TEST_SUITE_P(Cars, TownCar, ::testing::Values(0, 1, 2));
