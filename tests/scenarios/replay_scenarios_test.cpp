// Runs repeat exactly: the same seed, script and frame time give the same telemetry byte for
// byte, and a recorded window run replays headless along the same path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "game_run.h"

namespace {

using scenario::Folder;
using scenario::Play;

std::string ReadAll(const scenario::fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

const std::string kDrive = std::string(RH_SCENARIOS_DIR) + "/replay_drive.json";

TEST(Replay, TwoRunsWithTheSameSeedAndScriptWriteTheSameTelemetry) {
  auto dir = Folder("replay_same");
  scenario::Outcome first;
  for (const char* name : {"a", "b"}) {
    auto data = dir / (std::string("data_") + name);
    auto r = Play(dir, "--scene 2 --seconds 20 --seed 7 --input \"" + kDrive + "\" --data-dir \"" + data.string() + "\"", name);
    ASSERT_EQ(r.status, 0) << r.log;
    if (first.lines.empty()) first = std::move(r);
  }
  std::string a = ReadAll(dir / "a.jsonl"), b = ReadAll(dir / "b.jsonl");
  EXPECT_TRUE(a == b) << "the two runs' telemetry differ";
  // The car really drove: not a run of a standing car.
  const auto* start = first.First("car.pos");
  const auto* last = first.Frame(1199);
  ASSERT_TRUE(start && last);
  EXPECT_GT(std::hypot((*last)["car.pos"][0].get<double>() - (*start)["car.pos"][0].get<double>(),
                       (*last)["car.pos"][2].get<double>() - (*start)["car.pos"][2].get<double>()),
            20.0);
}

TEST(Replay, ARecordedWindowRunReplaysHeadlessAlongTheSamePath) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  auto dir = Folder("replay_window");
  auto rec = dir / "recording.json";
  auto w = Play(dir, "--scene 2 --seconds 8 --seed 3 --input \"" + kDrive + "\" --record-input \"" + rec.string() +
                         "\" --data-dir \"" + (dir / "data_w").string() + "\"",
                "window", false);
  ASSERT_EQ(w.status, 0) << w.log;
  ASSERT_NE(w.log.find("Input recorded to"), std::string::npos) << w.log;
  // The replay needs no --seconds: it ends with the recording's last frame.
  auto h = Play(dir, "--scene 2 --seed 3 --input \"" + rec.string() + "\" --data-dir \"" + (dir / "data_h").string() + "\"", "replay");
  ASSERT_EQ(h.status, 0) << h.log;
  long frames = 0;
  double moved = 0;
  for (long n = 1;; ++n) {
    const auto* a = w.Frame(n);
    const auto* b = h.Frame(n);
    if (!a) {
      EXPECT_EQ(b, nullptr) << "the replay ran past the recording at frame " << n;
      break;
    }
    ASSERT_NE(b, nullptr) << "the replay stopped at frame " << n;
    EXPECT_DOUBLE_EQ((*a)["t"].get<double>(), (*b)["t"].get<double>()) << "frame " << n;
    if (!a->contains("car.pos")) continue;
    ASSERT_TRUE(b->contains("car.pos")) << "frame " << n;
    for (int k = 0; k < 3; ++k)
      ASSERT_NEAR((*a)["car.pos"][k].get<double>(), (*b)["car.pos"][k].get<double>(), 0.001) << "frame " << n;
    const auto& p0 = *w.First("car.pos");
    moved = std::hypot((*a)["car.pos"][0].get<double>() - p0["car.pos"][0].get<double>(),
                       (*a)["car.pos"][2].get<double>() - p0["car.pos"][2].get<double>());
    ++frames;
  }
  EXPECT_GT(frames, 10);  // a loaded machine draws few frames in 8 s
  EXPECT_GT(moved, 5.0) << "the recorded car hardly moved";
}

}  // namespace

namespace {

// A script drives the car as a player would: a finger on the on-screen GAS and BRAKE buttons
// (found by their labels), then a gamepad trigger (the script's pad counts as connected).
TEST(ScriptedControls, TapsFindTheDrivingButtonsAndPadEventsDriveTheCar) {
  auto dir = Folder("scripted_controls");
  scenario::WriteFile(dir / "controls.json", R"({"events": [
    {"t": 1, "tap": "GAS", "for": 2},
    {"t": 3, "tap": "BRAKE", "for": 3},
    {"t": 7, "axis": "RightTrigger", "value": 1, "for": 3}]})");
  auto r = Play(dir, "--scene 2 --seconds 10 --input \"" + (dir / "controls.json").string() + "\" --data-dir \"" +
                         (dir / "data").string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.log.find("no such element"), std::string::npos) << r.log;
  struct Case {
    long frame;
    double min, max;  // km/h
  } cases[] = {{180, 5, 100}, {390, -100, -5}, {600, 5, 100}};
  for (const Case& c : cases) {
    const auto* f = r.Frame(c.frame);
    ASSERT_NE(f, nullptr) << c.frame;
    double spe = (*f)["car.spe"].get<double>();
    EXPECT_GE(spe, c.min) << "frame " << c.frame;
    EXPECT_LE(spe, c.max) << "frame " << c.frame;
  }
}

}  // namespace
