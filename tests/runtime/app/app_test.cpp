/*
 * Checks what surrounds the game at start-up and while it runs: command-line options, the
 * telemetry log and the ad provider. Option tests go through Parse, which hands back either the
 * options or the error text. The telemetry test writes a real file frame by frame, closes it and
 * reads it back as JSON, one object a line. Telemetry and the ad provider are global, so the tests
 * close or reset them when done.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runtime/app/ads.h"
#include "runtime/app/app.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/engine.h"
#include "runtime/core/log.h"

using namespace rh;

namespace {
// Returns nullopt when the arguments are refused. The error text is copied out on success too, and
// the help flag is dropped.
std::optional<AppOptions> Parse(std::vector<std::string> args, std::string* error = nullptr) {
  std::string e;
  bool help = false;
  auto o = ParseAppOptions(args, &e, &help);
  if (error) *error = e;
  return o;
}

// A line that is not valid JSON makes parse throw, which fails the calling test. A file that
// cannot be opened gives an empty list.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
  std::vector<nlohmann::json> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
  return out;
}
}  // namespace

TEST(AppOptionsTest, ReadsEveryOption) {
  auto o = Parse({"--headless", "--scene", "2", "--frames", "10", "--seconds", "1.5", "--input",
                  "in.json", "--telemetry", "t.jsonl", "--data-dir", "/tmp/x", "--seed", "9",
                  "--size", "720x1280", "--car", "1", "--realtime", "--fake-ads",
                  "--fake-ad-seconds", "2.5"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->scene, 2);
  EXPECT_EQ(o->frames, 10);
  EXPECT_EQ(o->seconds, 1.5);
  EXPECT_EQ(o->inputScript, "in.json");
  EXPECT_EQ(o->telemetry, "t.jsonl");
  EXPECT_EQ(o->dataDir, "/tmp/x");
  EXPECT_EQ(o->seed, 9u);
  EXPECT_EQ(o->width, 720);
  EXPECT_EQ(o->height, 1280);
  EXPECT_EQ(o->car, 1);
  EXPECT_TRUE(o->realtime);
  EXPECT_TRUE(o->fakeAds);
  EXPECT_EQ(o->fakeAdSeconds, 2.5);
  auto d = Parse({});
  ASSERT_TRUE(d);
  EXPECT_FALSE(d->headless);
  EXPECT_EQ(d->scene, 0);
}

TEST(AppOptionsTest, BadValuesAreClearErrors) {
  // The messages are compared word for word, so changing one means changing it here. Note that 3
  // is read as a number and fails the range check, while -1 is already refused as not being a
  // whole number.
  struct Case {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--scene", "3"}, "--scene must be 0, 1 or 2"},
      {{"--scene", "-1"}, "--scene needs a whole number, got \"-1\""},
      {{"--frames"}, "--frames needs a value"},
      {{"--seconds", "abc"}, "--seconds needs a positive number of seconds, got \"abc\""},
      {{"--size", "100"}, "--size needs WIDTHxHEIGHT from 160x120 to 16384x16384, got \"100\""},
      {{"--size", "20000x720"}, "--size needs WIDTHxHEIGHT from 160x120 to 16384x16384, got \"20000x720\""},
      {{"--car", "5"}, "--car must be 0, 1 or 2"},
      {{"--fake-ad-seconds", "-1"}, "--fake-ad-seconds needs a number of seconds (0 or more), got \"-1\""},
      {{"--what"}, "unknown option \"--what\""},
  };
  for (auto& c : cases) {
    std::string e;
    EXPECT_FALSE(Parse(c.args, &e));
    EXPECT_EQ(e, c.error);
  }
}

TEST(TelemetryTest, FrameLinesEventsAndRate) {
  // The name is the same on each run, so the exact line count below also needs Open to start from
  // an empty file.
  std::string path = (std::filesystem::temp_directory_path() / "rh_telemetry_test.jsonl").string();
  ASSERT_TRUE(Telemetry::Open(path));
  for (int i = 0; i < 4; ++i) {
    Engine::RunFrame(0.25f);
    // The third frame leaves speed out to show that a value set in one frame is not carried into
    // the next.
    if (i != 2) Telemetry::Set("speed", i * 10);
    Telemetry::Set("gear", 1);
    if (i == 1) Telemetry::Event("crash", {{"damage", 5}});
    Telemetry::EndFrame();
  }
  Telemetry::SetRate(1.0);  // one line a second at most
  // Eight frames of 0.25 s cover two seconds, so a limit of one line a second lets two lines
  // through.
  for (int i = 0; i < 8; ++i) {
    Engine::RunFrame(0.25f);
    Telemetry::Set("speed", 1);
    Telemetry::EndFrame();
  }
  Telemetry::Close();
  auto lines = ReadLines(path);
  // Four frame lines, one event and two limited lines. The event comes before the line of its own
  // frame: index 1 is the crash and index 2 is frame two with speed 10.
  ASSERT_EQ(lines.size(), 4u + 1u + 2u);
  EXPECT_EQ(lines[0]["frame"], 1);
  EXPECT_EQ(lines[0]["speed"], 0);
  EXPECT_EQ(lines[1]["event"], "crash");
  EXPECT_EQ(lines[1]["damage"], 5);
  EXPECT_EQ(lines[2]["speed"], 10);
  EXPECT_FALSE(lines[3].contains("speed"));
  // Index 4 is the fourth frame, 4 × 0.25 = 1.0 s. The first limited line follows one second
  // later, at 2.0.
  EXPECT_DOUBLE_EQ(lines[4]["t"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(lines[5]["real"].get<double>(), 2.0);
}

TEST(AdsTest, NothingIsReadyUnlessTheFakeProviderIsOn) {
  EXPECT_FALSE(Ads::Provider().IsReady(AdKind::Interstitial));
  EXPECT_FALSE(Ads::Provider().Show(AdKind::Interstitial));
  Ads::SetProvider(std::make_unique<FakeAdProvider>());
  // The capture has to exist before the request, whose log line it is to hold.
  LogCapture log;
  Ads::Provider().Request(AdKind::RewardedVideo);
  EXPECT_TRUE(Ads::Provider().IsReady(AdKind::RewardedVideo));
  EXPECT_TRUE(log.Contains("Ads: request rewarded video"));
  // Passing null brings back a provider that has nothing ready, so the fake one does not leak into
  // later tests.
  Ads::SetProvider(nullptr);
  EXPECT_FALSE(Ads::Provider().IsReady(AdKind::Banner));
}
