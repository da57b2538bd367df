#include <gtest/gtest.h>

#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/input/input_script.h"

namespace rh {
namespace {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InputFeed::Reset();
    StopInputScript();
    InstallInput(true);
  }
  void TearDown() override {
    StopInputScript();
    InputFeed::Reset();
  }
  // Runs frames of 0.1 s until `t` seconds of real time.
  void RunTo(double t) {
    while (Time::RealSinceStart() < t - 1e-6) Engine::RunFrame(0.1f);
  }
};

TEST_F(ScriptTest, TimelinePlaysKeysTouchesTiltScrollTextAndQuit) {
  auto doc = nlohmann::json::parse(R"({"events": [
      {"t": 0.2, "hold": "W", "for": 0.5},
      {"t": 0.3, "press": "Escape"},
      {"t": 0.4, "touch": [100, 200], "for": 0.3, "to": [160, 200]},
      {"t": 0.5, "tilt": [0.5, -1, 0]},
      {"t": 0.5, "scroll": -1},
      {"t": 0.6, "text": "Иван"},
      {"t": 1.0, "quit": true}]})");
  ASSERT_TRUE(StartInputScriptJson(doc, "test"));
  RunTo(0.3);
  EXPECT_TRUE(Input::GetKeyDown(Key::W));
  RunTo(0.4);
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
  EXPECT_TRUE(Input::GetKey(Key::W));
  RunTo(0.5);
  EXPECT_FALSE(Input::GetKey(Key::Escape));  // a press lasts one frame
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(100, 200));
  RunTo(0.6);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::acceleration(), Vec3(0.5f, -1, 0));
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, -1));
  RunTo(0.7);
  EXPECT_EQ(Input::inputString(), "Иван");
  RunTo(0.8);
  EXPECT_FALSE(Input::GetKey(Key::W));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_NEAR(Input::GetTouch(0).position.x, 160, 1e-3);
  EXPECT_FALSE(Engine::QuitRequested());
  RunTo(1.1);
  EXPECT_TRUE(Engine::QuitRequested());
  EXPECT_FALSE(InputScriptRunning());
}

TEST_F(ScriptTest, BadScriptsAreRefusedWithAClearLine) {
  struct Case {
    const char* json;
    const char* line;
  } cases[] = {
      {R"([1, 2])", "bad: input script needs {\"events\": [...]}"},
      {R"({"events": [{"hold": "W", "for": 1}]})", "bad: events[0]: \"t\" must be a number of seconds >= 0"},
      {R"({"events": [{"t": 1, "hold": "Warp", "for": 1}]})", "bad: events[0]: unknown key \"Warp\""},
      {R"({"events": [{"t": 1, "hold": "W"}]})", "bad: events[0]: \"hold\" needs \"for\""},
      {R"({"events": [{"t": 0, "press": "A"}, {"t": 1, "touch": [1]}]})",
       "bad: events[1]: \"touch\" needs [x, y] in pixels"},
      {R"({"events": [{"t": 1, "press": "A", "text": "b"}]})",
       "bad: events[0]: an event needs exactly one of hold, press, touch, tap, tilt, scroll, text, "
       "button, quit"},
      {R"({"events": [{"t": 1, "tap": ""}]})", "bad: events[0]: \"tap\" needs the name of an element"},
      {R"({"events": [{"t": 1, "hold": "A", "for": -2}]})",
       "bad: events[0]: \"for\" must be a number of seconds >= 0"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_FALSE(StartInputScriptJson(nlohmann::json::parse(c.json), "bad")) << c.json;
    EXPECT_TRUE(log.Contains(c.line)) << c.json;
    EXPECT_FALSE(InputScriptRunning());
  }
  LogCapture log;
  EXPECT_FALSE(StartInputScript("/nonexistent/script.json"));
  EXPECT_TRUE(log.Contains("Cannot read the input script /nonexistent/script.json"));
}

// The timeline follows unscaled time: a paused game (time scale 0) still gets its fingers, and
// two overlapping touches are a pinch.
TEST_F(ScriptTest, TwoFingerPinchPlaysWhileTheGameIsPaused) {
  Time::SetScale(0);
  ASSERT_TRUE(StartInputScriptJson(nlohmann::json::parse(R"({"events": [
      {"t": 0.5, "touch": [100, 100], "to": [50, 100], "for": 1},
      {"t": 0.5, "touch": [200, 100], "to": [250, 100], "for": 1}]})"), "pinch"));
  std::vector<float> spread;
  while (Time::RealSinceStart() < 2.25) {
    Engine::RunFrame(0.25f);
    if (Input::touchCount() == 2)
      spread.push_back(Input::GetTouch(1).position.x - Input::GetTouch(0).position.x);
  }
  EXPECT_DOUBLE_EQ(Time::Now(), 0);
  ASSERT_GE(spread.size(), 4u);
  EXPECT_FLOAT_EQ(spread.front(), 100);
  EXPECT_FLOAT_EQ(spread.back(), 200);
  for (size_t i = 1; i < spread.size(); ++i) EXPECT_GE(spread[i], spread[i - 1]);
  EXPECT_EQ(Input::touchCount(), 0);
  Time::SetScale(1);
}

TEST_F(ScriptTest, TapsFindNamedElementsThroughTheLocator) {
  SetElementLocator([](const std::string& name) -> std::optional<Vec2> {
    if (name == "Continue") return Vec2(30, 40);
    return std::nullopt;
  });
  ASSERT_TRUE(StartInputScriptJson(nlohmann::json::parse(R"({"events": [
      {"t": 0, "tap": "Continue"}, {"t": 0, "tap": "Nowhere"}]})"), "tap"));
  LogCapture log;
  Engine::RunFrame(0.1f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(30, 40));
  EXPECT_TRUE(log.Contains("Input script: tap on \"Nowhere\": no such element on the screen"));
  Engine::RunFrame(0.1f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  SetElementLocator(nullptr);
}

TEST_F(ScriptTest, StoppingAScriptReleasesWhatItHolds) {
  ASSERT_TRUE(StartInputScriptJson(nlohmann::json::parse(
      R"({"events": [{"t": 0, "hold": "S", "for": 10}, {"t": 0, "touch": [5, 5], "for": 10}]})"), "t"));
  Engine::RunFrame(0.1f);
  EXPECT_TRUE(Input::GetKey(Key::S));
  StopInputScript();
  Engine::RunFrame(0.1f);
  EXPECT_FALSE(Input::GetKey(Key::S));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

}  // namespace
}  // namespace rh
