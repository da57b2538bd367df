/*
 * Plays JSON input timelines through Engine::RunFrame and checks what a game would read from
 * Input. StartInputScriptJson checks a document and starts it; as frames advance the real clock,
 * due events turn into key, touch, pad, tilt, scroll or text state, and a quit event raises
 * Engine::QuitRequested. The feed, the running script, the clock, the recorder and the element
 * locator are shared by all tests in the process, so the fixture and some tests set them back. The
 * last test goes the other way too: it records live InputFeed calls with their times and plays
 * them back as a script.
 */
#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/input/input_script.h"

namespace rh {
namespace {

// Leaves no held key or running script to the next test. RunTo compares with t less 1e-6, so a
// clock sum that ends a rounding error short of t does not cost an extra frame. It takes a point
// on the clock, not a duration: RunTo(0.4) after RunTo(0.3) runs one frame.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InputFeed::Reset();
    StopInputScript();
    InstallInput(true);
  }
  void TearDown() override {
    // Stopping a script releases what it holds through the feed, so the feed is reset after it.
    StopInputScript();
    InputFeed::Reset();
  }
  // Runs frames of 0.1 s until `t` seconds of real time.
  void RunTo(double t) {
    while (Time::RealSinceStart() < t - 1e-6) Engine::RunFrame(0.1f);
  }
};

// An event at time t is seen once the frame that begins at t has run, which is 0.1 s later on
// RunTo's clock: W at 0.2 is newly down after RunTo(0.3). Ends follow the same rule: the hold runs
// to 0.2 + 0.5 = 0.7 and the touch to 0.4 + 0.3 = 0.7, so both are over after RunTo(0.8).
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
  // A single scroll number is the vertical amount; the horizontal part stays 0.
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, -1));
  RunTo(0.7);
  EXPECT_EQ(Input::inputString(), "Иван");
  RunTo(0.8);
  EXPECT_FALSE(Input::GetKey(Key::W));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // The finger lifts at its "to" point. The position is interpolated on the way there, hence the
  // tolerance.
  EXPECT_NEAR(Input::GetTouch(0).position.x, 160, 1e-3);
  EXPECT_FALSE(Engine::QuitRequested());
  RunTo(1.1);
  EXPECT_TRUE(Engine::QuitRequested());
  // With the last event played, the script counts as finished without a call to StopInputScript.
  EXPECT_FALSE(InputScriptRunning());
}

// Each row pairs a faulty document with the log line it must cause. The line starts with the name
// given to StartInputScriptJson, here "bad", and faults inside an event add its zero-based index:
// in the row with a good press followed by a short touch, the line names events[1].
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
       "button, axis, quit, key, touch_event, mouse, mouse_at, gamepad"},
      {R"({"events": [{"t": 1, "tap": ""}]})", "bad: events[0]: \"tap\" needs the name of an element"},
      {R"({"events": [{"t": 1, "axis": "Throttle", "value": 1}]})",
       "bad: events[0]: unknown gamepad axis \"Throttle\""},
      {R"({"events": [{"t": 1, "touch_event": "began", "at": [1, 2]}]})",
       "bad: events[0]: \"touch_event\" needs \"finger\""},
      {R"({"frames": [0.016, -1], "events": []})",
       "bad: \"frames\" needs a list of frame times from 0 to 1 s"},
      {R"({"screen": [0, 720], "events": []})", "bad: \"screen\" needs [width, height] in pixels"},
      {R"({"events": [{"t": 1, "hold": "A", "for": -2}]})",
       "bad: events[0]: \"for\" must be a number of seconds >= 0"},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a line logged by an earlier row cannot satisfy a later one.
    LogCapture log;
    EXPECT_FALSE(StartInputScriptJson(nlohmann::json::parse(c.json), "bad")) << c.json;
    EXPECT_TRUE(log.Contains(c.line)) << c.json;
    // One bad event refuses the whole document; the valid events beside it are not played.
    EXPECT_FALSE(InputScriptRunning());
  }
  {
    // A huge key name is quoted cut short.
    LogCapture log;
    const std::string name(5'000'000, 'K');
    // In nlohmann brace lists, a list of pairs with string keys becomes an object, so the extra
    // braces make "events" an array holding one event. Of the 5,000,000 characters, the line keeps
    // the first 200 and marks the cut with three dots.
    EXPECT_FALSE(StartInputScriptJson({{"events", {{{"t", 1}, {"press", name}}}}}, "bad"));
    EXPECT_TRUE(log.Contains("bad: events[0]: unknown key \"" + name.substr(0, 200) + "\"..."));
  }
  {
    // An unknown field is a warning naming it; the script still runs.
    LogCapture log;
    EXPECT_TRUE(StartInputScriptJson(nlohmann::json::parse(R"({"events": [{"t": 1, "press": "A", "fro": 2}]})"), "odd"));
    // Comparing the whole list also proves that the warning is the only line logged.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"odd: events[0]: unknown field \"fro\" ignored"});
    StopInputScript();
  }
  LogCapture log;
  EXPECT_FALSE(StartInputScript("/nonexistent/script.json"));
  EXPECT_TRUE(log.Contains("Cannot read the input script /nonexistent/script.json"));
}

// The timeline follows unscaled time: a paused game (time scale 0) still gets its fingers, and
// two overlapping touches are a pinch.
TEST_F(ScriptTest, TwoFingerPinchPlaysWhileTheGameIsPaused) {
  // The scale is global and the fixture does not restore it, so the test sets it back to 1 at its
  // end.
  Time::SetScale(0);
  ASSERT_TRUE(StartInputScriptJson(nlohmann::json::parse(R"({"events": [
      {"t": 0.5, "touch": [100, 100], "to": [50, 100], "for": 1},
      {"t": 0.5, "touch": [200, 100], "to": [250, 100], "for": 1}]})"), "pinch"));
  std::vector<float> spread;
  // Steps of 0.25 s add up exactly in binary, so no tolerance is needed here. The loop runs past
  // 1.5 s, where both touches end, so the count can be 0 afterwards.
  while (Time::RealSinceStart() < 2.25) {
    Engine::RunFrame(0.25f);
    if (Input::touchCount() == 2)
      spread.push_back(Input::GetTouch(1).position.x - Input::GetTouch(0).position.x);
  }
  // Scaled time stood still while real time ran to 2.25 s.
  EXPECT_DOUBLE_EQ(Time::Now(), 0);
  ASSERT_GE(spread.size(), 4u);
  // Touch 0 is the finger of the first event, so the spread is positive: 200 - 100 = 100 at the
  // start and 250 - 50 = 200 at the end.
  EXPECT_FLOAT_EQ(spread.front(), 100);
  EXPECT_FLOAT_EQ(spread.back(), 200);
  for (size_t i = 1; i < spread.size(); ++i) EXPECT_GE(spread[i], spread[i - 1]);
  EXPECT_EQ(Input::touchCount(), 0);
  Time::SetScale(1);
}

TEST_F(ScriptTest, TapsFindNamedElementsThroughTheLocator) {
  // The script knows elements only by name; this callback turns a name into a screen position, and
  // an empty result means there is no such element.
  SetElementLocator([](const std::string& name) -> std::optional<Vec2> {
    if (name == "Continue") return Vec2(30, 40);
    return std::nullopt;
  });
  ASSERT_TRUE(StartInputScriptJson(nlohmann::json::parse(R"({"events": [
      {"t": 0, "tap": "Continue"}, {"t": 0, "tap": "Nowhere"}]})"), "tap"));
  // Capturing starts after the script was accepted, so the line must come from the frame: names
  // are looked up when the tap plays, not at load. The failed tap adds no touch and does not stop
  // the other one.
  LogCapture log;
  Engine::RunFrame(0.1f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(30, 40));
  EXPECT_TRUE(log.Contains("Input script: tap on \"Nowhere\": no such element on the screen"));
  Engine::RunFrame(0.1f);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // The locator outlives the test unless it is cleared.
  SetElementLocator(nullptr);
}

// Both events would last 10 s, so only StopInputScript can end them this early. The release shows
// on the next frame, and the finger ends as Canceled, not Ended, so a game can tell it from a real
// lift.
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

// Two presses of one key or pad button that fall into one long frame both count (the later one a
// frame later), and a hold shorter than a frame is held for one.
TEST_F(ScriptTest, EveryPressCountsEvenWhenTwoFallIntoOneFrame) {
  // The captureless lambdas convert to plain function pointers, so one loop can probe a key or a
  // pad button.
  struct Case {
    const char* events;
    bool (*down)();
    bool (*held)();
    int presses;
  };
  const Case cases[] = {
      {R"([{"t": 0.22, "press": "C"}, {"t": 0.27, "press": "C"}])",
       [] { return Input::GetKeyDown(Key::C); }, [] { return Input::GetKey(Key::C); }, 2},
      {R"([{"t": 0.22, "button": "A"}, {"t": 0.27, "button": "A"}, {"t": 0.29, "button": "A"}])",
       [] { return Input::GetGamepadButtonDown(GamepadButton::A); },
       [] { return Input::GetGamepadButton(GamepadButton::A); }, 3},
      {R"([{"t": 0.22, "hold": "W", "for": 0.01}])", [] { return Input::GetKeyDown(Key::W); },
       [] { return Input::GetKey(Key::W); }, 1},
  };
  for (const Case& c : cases) {
    // Times such as 0.22 and 0.27 must fall between the same two frames, so every case starts
    // again from clock zero.
    Time::Reset();
    InputFeed::Reset();
    ASSERT_TRUE(StartInputScriptJson(
        nlohmann::json::parse(std::string(R"({"events": )") + c.events + "}"), "presses"));
    int presses = 0, heldFrames = 0;
    // Twelve frames reach 1.2 s, well past the last event, which leaves room for presses that were
    // pushed to later frames.
    for (int frame = 0; frame < 12; ++frame) {
      Engine::RunFrame(0.1f);
      presses += c.down() ? 1 : 0;
      heldFrames += c.held() ? 1 : 0;
    }
    EXPECT_EQ(presses, c.presses) << c.events;
    // Every press is held for exactly one frame, so the held frames equal the presses: three
    // button events within 0.3 s give three of each.
    EXPECT_EQ(heldFrames, c.presses) << c.events;
  }
}

// The first pad event is enough to make the pad count as connected. With "for", a button or axis
// returns to rest when the time is up; an axis without it keeps its value.
TEST_F(ScriptTest, GamepadEventsDriveAPadThatCountsAsConnected) {
  Time::Reset();
  ASSERT_FALSE(Input::gamepadConnected());
  ASSERT_TRUE(StartInputScriptJson(nlohmann::json::parse(R"({"events": [
      {"t": 0, "button": "Y", "for": 0.3}, {"t": 0, "axis": "RightTrigger", "value": 1, "for": 0.3},
      {"t": 0, "axis": "LeftX", "value": -0.5}]})"), "pad"));
  Engine::RunFrame(0.1f);
  EXPECT_TRUE(Input::gamepadConnected());
  EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::Y));
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger), 1.0f);
  RunTo(0.5);
  EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::Y));
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::RightTrigger), 0.0f);
  EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), -0.5f);  // stays, like a stick let go of
  EXPECT_TRUE(Input::gamepadConnected());
  // No event is left to play by now, yet the pad stays connected until the script is stopped and
  // one more frame has run.
  StopInputScript();
  Engine::RunFrame(0.1f);
  EXPECT_FALSE(Input::gamepadConnected());
}

// What the devices feed is recorded as script events with their frame times; played back with
// the same frame times, every frame sees the same input.
TEST_F(ScriptTest, ARecordingPlaysBackFrameByFrame) {
  // Snapshot of the state a game can read in one frame, taken in both the live run and the
  // playback.
  struct Seen {
    bool w, wDown, mouse;
    std::vector<Touch> touches;
    Vec2 scroll, mousePos;
    Vec3 accel;
    bool pad, padA;
    float stick;
    std::string text;
  };
  auto seen = [] {
    return Seen{Input::GetKey(Key::W), Input::GetKeyDown(Key::W), Input::GetMouseButton(1),
                Input::touches(), Input::mouseScrollDelta(), Input::mousePosition(),
                Input::acceleration(), Input::gamepadConnected(),
                Input::GetGamepadButton(GamepadButton::A), Input::GetGamepadAxis(GamepadAxis::LeftX),
                Input::inputString()};
  };
  // Touches are compared by finger, position and phase, in order. Values must match exactly, so
  // rounding on the way through JSON would show up as a difference.
  auto same = [](const Seen& a, const Seen& b) {
    if (a.touches.size() != b.touches.size()) return false;
    for (size_t i = 0; i < a.touches.size(); ++i)
      if (a.touches[i].fingerId != b.touches[i].fingerId ||
          a.touches[i].position != b.touches[i].position || a.touches[i].phase != b.touches[i].phase)
        return false;
    return a.w == b.w && a.wDown == b.wDown && a.mouse == b.mouse && a.scroll == b.scroll &&
           a.mousePos == b.mousePos && a.accel == b.accel && a.pad == b.pad && a.padA == b.padA &&
           a.stick == b.stick && a.text == b.text;
  };
  // Uneven frames, and a finger down and up between two of them.
  const std::vector<float> steps = {0.016f, 0.033f, 0.2f, 0.017f, 0.05f, 0.016f, 0.016f};
  // One entry per frame time, and the two lists must stay equally long because the loop uses one
  // index for both. The empty last entry covers a frame in which nothing is fed: W is still held
  // but no longer newly down.
  std::vector<std::function<void()>> feeds = {
      [] { InputFeed::KeyDown(Key::W); InputFeed::MouseMove(Vec2(3, 4)); },
      [] { InputFeed::TouchBegin(2, Vec2(10, 20)); InputFeed::TouchEnd(2, Vec2(12, 20)); },
      [] { InputFeed::Scroll(Vec2(0, 2)); InputFeed::Acceleration(Vec3(0.3f, -1, 0)); },
      [] { InputFeed::GamepadConnected(true); InputFeed::GamepadButtonState(GamepadButton::A, true);
           InputFeed::GamepadAxisValue(GamepadAxis::LeftX, 0.25f); },
      [] { InputFeed::KeyUp(Key::W); InputFeed::MouseButton(1, true); InputFeed::Text("ab"); },
      [] { InputFeed::KeyDown(Key::W); InputFeed::GamepadButtonState(GamepadButton::A, false); },
      [] {}};
  Time::Reset();
  nlohmann::json events = nlohmann::json::array();
  InputFeed::SetRecorder([&](nlohmann::ordered_json e) {
    // Feeds run before their frame, so the stamp is the time at which that frame starts: 0 for the
    // first, 0.016 for the second.
    e["t"] = Time::RealSinceStart();
    // Going through text turns the ordered object into a plain one and gives the values the same
    // round trip as a saved file.
    events.push_back(nlohmann::json::parse(e.dump()));
  });
  std::vector<Seen> live;
  for (size_t i = 0; i < steps.size(); ++i) {
    feeds[i]();
    Engine::RunFrame(steps[i]);
    live.push_back(seen());
  }
  // The recorder refers to the local events array, so it must be removed before the test returns.
  InputFeed::SetRecorder(nullptr);
  InputFeed::Reset();
  // Playback must begin at the same clock value as the recording, or the stamped times would fall
  // into other frames.
  Time::Reset();
  nlohmann::json doc = {{"frames", steps}, {"events", events}};
  ASSERT_TRUE(StartInputScriptJson(nlohmann::json::parse(doc.dump()), "recording"));
  ASSERT_NE(InputScriptFrameTimes(), nullptr);
  ASSERT_EQ(*InputScriptFrameTimes(), steps);
  for (size_t i = 0; i < steps.size(); ++i) {
    // Using the recorded lengths makes the clock add up as it did live, so each event falls due in
    // its own frame.
    Engine::RunFrame((*InputScriptFrameTimes())[i]);
    Seen now = seen();
    EXPECT_TRUE(same(live[i], now)) << "frame " << i << ": W " << live[i].w << now.w << " touches "
                                    << live[i].touches.size() << now.touches.size() << " mouse at "
                                    << live[i].mousePos.x << "/" << now.mousePos.x << " pad "
                                    << live[i].pad << now.pad;
  }
}

}  // namespace
}  // namespace rh
