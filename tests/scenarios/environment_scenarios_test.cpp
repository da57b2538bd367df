// The town's sky and details as the game runs them headless: a whole day on a one-minute cycle,
// the reflection and water options read from the options file, and the ground under the wheels
// off the roads.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "game_run.h"

namespace {

using scenario::Folder;
using scenario::Outcome;
using scenario::Play;

std::vector<const nlohmann::json*> FrameLines(const Outcome& r) {
  std::vector<const nlohmann::json*> out;
  for (const auto& j : r.lines)
    if (!j.contains("event") && !j.contains("kind") && j.contains("env.transition")) out.push_back(&j);
  return out;
}

// From midnight through a whole day at one real minute a day (24 game seconds a frame).
TEST(DayNight, AWholeDayPlaysEveryWindowInOrderWithLinearBlends) {
  auto dir = Folder("day_night");
  Outcome r = Play(dir, "--scene 2 --time-of-day 0 --day-cycle-minutes 1 --seconds 61 --data-dir \"" + dir.string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(r.log.find("[error]"), std::string::npos) << r.log;
  auto frames = FrameLines(r);
  ASSERT_GT(frames.size(), 3000u);

  // The windows in the order they play: late night (running on from before midnight), dawn,
  // day, dusk, night, late night again.
  std::vector<int> order;
  int last = -2;
  for (auto* f : frames) {
    int t = f->at("env.transition").get<int>();
    if (t >= 0 && t != last) order.push_back(t);
    last = t;
  }
  EXPECT_EQ(order, (std::vector<int>{3, 4, 0, 1, 2, 3}));

  // Dusk (17:00 + 2 h) ends in the frame it passes 19:00, with its target in full; night opens
  // strictly after 19:00, in the next frame.
  for (size_t i = 1; i + 1 < frames.size(); ++i) {
    const auto& prev = *frames[i - 1];
    const auto& f = *frames[i];
    if (prev.at("env.transition") == 1 && f.at("env.transition") != 1) {
      EXPECT_EQ(f.at("env.transition").get<int>(), -1);
      EXPECT_EQ(f.at("env.progress").get<float>(), 1.0f);
      EXPECT_GT(f.at("env.timeInHours").get<float>(), 19.0f);
      EXPECT_EQ(frames[i + 1]->at("env.transition").get<int>(), 2);
    }
  }

  // The day's blend runs linearly from dawn's target (sky blend 0.35) to its own (0).
  int dayFrames = 0;
  for (auto* f : frames) {
    if (f->at("env.transition") != 0 || f->at("env.progress").is_null()) continue;
    float c = f->at("env.progress").get<float>();
    float h = f->at("env.timeInHours").get<float>();
    EXPECT_NEAR(c, (h - 7) / 2, 1e-3) << h;
    EXPECT_NEAR(f->at("env.state").at("skyboxBlendValue").get<float>(), 0.35f * (1 - c), 1e-3) << h;
    EXPECT_NEAR(f->at("env.state").at("sunIntensity").get<float>(), 0.5f + 0.6f * c, 1e-3) << h;
    ++dayFrames;
  }
  EXPECT_GT(dayFrames, 250);

  // By night the sun is dark and below the horizon, the moon up; at noon the other way round.
  for (auto* f : frames) {
    float h = f->at("env.timeInHours").get<float>();
    const auto& sun = f->at("env.sun");
    if (std::fabs(h - 12) < 0.2f) {
      EXPECT_NEAR(sun.at("elevation").get<float>(), 55, 3);
      EXPECT_EQ(sun.at("glowAlpha").get<float>(), 0);
      EXPECT_EQ(f->at("env.moon").at("elevation").get<float>() < 0, true);
    }
    if (h > 0.5f && h < 4) {
      EXPECT_EQ(f->at("env.state").at("sunIntensity").get<float>(), 0);
      EXPECT_GT(f->at("env.moon").at("elevation").get<float>(), 0);
      EXPECT_TRUE(f->at("env.fogEnabled").get<bool>());
    }
  }
  // A day has passed.
  EXPECT_EQ(frames.front()->at("env.daysPassed").get<int>(), 0);
  EXPECT_EQ(frames.back()->at("env.daysPassed").get<int>(), 1);
}

// Options file lines 2 (reflect) and 5 (water) set the cube map and the lake.
TEST(WorldDetails, TheOptionsFileSetsReflectionsAndWater) {
  struct Row {
    int reflect, water, size;
    float farClip;
    bool a1, a2;
    int mode;
  } rows[] = {{0, 0, 64, 50, true, false, 0},
              {1, 1, 128, 100, false, true, 0},
              {2, 2, 128, 75, false, true, 2},
              {3, 0, 256, 110, true, false, 0},
              {4, 1, 512, 150, false, true, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reflect);
    auto dir = Folder("options_" + std::to_string(row.reflect));
    std::ostringstream opt;
    opt << "2\n" << row.reflect << "\n0\n0\n" << row.water << "\n0\n0\n1\n";
    scenario::WriteFile(dir / "option.kvz", opt.str());
    Outcome r = Play(dir, "--scene 2 --frames 12 --data-dir \"" + dir.string() + "\"");
    ASSERT_EQ(r.status, 0) << r.log;
    const nlohmann::json* f = r.Frame(11);
    ASSERT_NE(f, nullptr);
    const auto& cube = f->at("env.cubemap");
    EXPECT_EQ(cube.at("count").get<int>(), 1) << "the town car reflects";
    EXPECT_EQ(cube.at("size").get<int>(), row.size);
    EXPECT_EQ(cube.at("farClip").get<float>(), row.farClip);
    // Levels 2 to 4 render one face a frame; 0 and 1 rest after their first frames.
    EXPECT_EQ(cube.at("renders").size(), row.reflect >= 2 ? 1u : 0u);
    const auto& water = f->at("env.water");
    EXPECT_EQ(water.at("a1").get<bool>(), row.a1);
    EXPECT_EQ(water.at("a2").get<bool>(), row.a2);
    EXPECT_EQ(water.at("mode").get<int>(), row.mode);
  }
}

// The open country is terrain: on the beach the wheels find sand, on the hills grass.
TEST(WorldDetails, SandAndGrassUnderTheWheels) {
  struct Row {
    const char* where;
    double x, z;
    int surface;
    float friction, damping;
  } rows[] = {{"beach", 157, -1455, 1, 0.7f, 0.9f}, {"hill", 520, -1050, 0, 0.6f, 0.7f}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where);
    auto dir = Folder(std::string("ground_") + row.where);
    std::ostringstream f;
    f << "saveplayer ver 2.0\n" << row.x << "\n30\n" << row.z << "\n0\n0\n0\n30000\nFalse\n0\n0\n0\n0\n0\n0\n0\n0\n0\n3\n2\n"
      << "70\n100\n40\n100\n100\n100\n";
    scenario::WriteFile(dir / "saveplayer.kvz", f.str());
    Outcome r = Play(dir, "--scene 2 --seconds 4 --data-dir \"" + dir.string() + "\"");
    ASSERT_EQ(r.status, 0) << r.log;
    const nlohmann::json& last = FrameLines(r).back()[0];
    ASSERT_EQ(last.at("car.wheels").size(), 4u);
    for (const auto& w : last.at("car.wheels")) {
      EXPECT_EQ(w.at("materialInd").get<int>(), row.surface);
      EXPECT_FLOAT_EQ(w.at("frictionIntens").get<float>(), row.friction);
      EXPECT_FLOAT_EQ(w.at("dmprate").get<float>(), row.damping);
    }
  }
}

// Bad values of the day-night options are refused by name.
TEST(DayNight, BadClockOptionsAreRefused) {
  auto dir = Folder("day_night_bad");
  for (const char* args : {"--time-of-day 24", "--time-of-day -1", "--time-of-day nan", "--day-cycle-minutes 0",
                           "--day-cycle-minutes inf", "--camera 1,2,3", "--camera 1,2,3,4,x"}) {
    Outcome r = Play(dir, std::string("--scene 2 --frames 1 ") + args);
    EXPECT_EQ(WEXITSTATUS(r.status), 2) << args;
    std::string option(args);
    option = option.substr(0, option.find(' '));
    EXPECT_NE(r.log.find(option), std::string::npos) << r.log;
  }
}

}  // namespace
