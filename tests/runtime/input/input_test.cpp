/*
 * Tests the input state without an engine: calls to InputFeed queue what devices report,
 * InputFeed::Commit starts a frame and applies it, and Input is then read as a game would read it.
 * Each Commit therefore stands for one frame, and the feed is shared, so the fixture resets it
 * around every test. The key name test at the end needs no feed and uses no fixture.
 */
#include <gtest/gtest.h>

#include "runtime/input/input.h"

namespace rh {
namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override { InputFeed::Reset(); }
  void TearDown() override { InputFeed::Reset(); }
};

TEST_F(InputTest, KeysAreHeldPressedAndReleasedFrameByFrame) {
  InputFeed::KeyDown(Key::W);
  EXPECT_FALSE(Input::GetKey(Key::W));  // nothing changes until the frame starts
  InputFeed::Commit();
  EXPECT_TRUE(Input::GetKey(Key::W));
  EXPECT_TRUE(Input::GetKeyDown(Key::W));
  InputFeed::Commit();
  EXPECT_TRUE(Input::GetKey(Key::W));
  EXPECT_FALSE(Input::GetKeyDown(Key::W));
  InputFeed::KeyUp(Key::W);
  InputFeed::Commit();
  EXPECT_FALSE(Input::GetKey(Key::W));
  EXPECT_TRUE(Input::GetKeyUp(Key::W));
  // A key pressed and released between two frames still counts as pressed once.
  InputFeed::KeyDown(Key::Space);
  InputFeed::KeyUp(Key::Space);
  InputFeed::Commit();
  // The press shows only as an edge here, so code that polls GetKey alone would miss it.
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  EXPECT_FALSE(Input::GetKey(Key::Space));
}

TEST_F(InputTest, TouchGoesThroughItsPhases) {
  // One row per frame: what is fed before the Commit and what must be read after it. Where count
  // is 0 there is no touch to read, so that row's phase and positions are fillers.
  struct Step {
    void (*feed)();
    TouchPhase phase;
    // The delta covers the whole frame: two moves from (100, 50) by way of (110, 40) to (120, 45)
    // give (20, -5), not just the last leg.
    Vec2 pos, delta;
    int count;
  } steps[] = {
      {[] { InputFeed::TouchBegin(3, {100, 50}); }, TouchPhase::Began, {100, 50}, {0, 0}, 1},
      {[] {}, TouchPhase::Stationary, {100, 50}, {0, 0}, 1},
      {[] { InputFeed::TouchMove(3, {110, 40}); InputFeed::TouchMove(3, {120, 45}); },
       TouchPhase::Moved, {120, 45}, {20, -5}, 1},
      {[] {}, TouchPhase::Stationary, {120, 45}, {0, 0}, 1},
      {[] { InputFeed::TouchEnd(3, {120, 45}); }, TouchPhase::Ended, {120, 45}, {0, 0}, 1},
      {[] {}, TouchPhase::Began, {0, 0}, {0, 0}, 0},
  };
  int i = 0;
  for (const Step& s : steps) {
    s.feed();
    InputFeed::Commit();
    ASSERT_EQ(Input::touchCount(), s.count) << "step " << i;
    if (s.count) {
      Touch t = Input::GetTouch(0);
      EXPECT_EQ(t.fingerId, 3);
      EXPECT_EQ(t.phase, s.phase) << "step " << i;
      EXPECT_EQ(t.position, s.pos) << "step " << i;
      EXPECT_EQ(t.deltaPosition, s.delta) << "step " << i;
    }
    ++i;
  }
}

// Unlike a short key press, a short touch is spread over two frames, so a game sees both phases.
TEST_F(InputTest, ATapShorterThanAFrameIsSeenBeganThenEnded) {
  InputFeed::TouchBegin(0, {10, 10});
  InputFeed::TouchEnd(0, {10, 10});
  InputFeed::Commit();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  InputFeed::Commit();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  InputFeed::Commit();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TwoFingersKeepTheirOrderAndOneCanLiftAlone) {
  InputFeed::TouchBegin(1, {0, 0});
  InputFeed::TouchBegin(2, {50, 0});
  InputFeed::Commit();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
  InputFeed::TouchEnd(1, {0, 0});
  InputFeed::Commit();
  // The first Commit shows finger 1 as Ended and the second drops it. Finger 2 then moves from
  // index 1 to 0, so a finger must be followed by fingerId, not by index.
  InputFeed::Commit();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0);  // out of range: a default touch
  InputFeed::ReleaseAll();
  InputFeed::Commit();
  // ReleaseAll ends the finger still down as Canceled.
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, ScrollAndTextLastOneFrameTiltStays) {
  InputFeed::Scroll({0, 2});
  InputFeed::Text("ab");
  InputFeed::Text("в");
  InputFeed::Acceleration({0.25f, -1, 0});
  InputFeed::Commit();
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0, 2));
  // The axis is a tenth of the vertical scroll: 2 gives 0.2.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  EXPECT_EQ(Input::inputString(), "abв");
  InputFeed::Commit();
  EXPECT_EQ(Input::mouseScrollDelta(), Vec2(0));
  EXPECT_EQ(Input::inputString(), "");
  EXPECT_EQ(Input::acceleration(), Vec3(0.25f, -1, 0));
}

TEST(KeyNames, ReadableNamesRoundTrip) {
  // Every value needs a name of its own: if two keys shared one, the lookup could return only one
  // of them and the other would fail.
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    Key k = static_cast<Key>(i);
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  EXPECT_EQ(KeyFromName("uparrow"), Key::UpArrow);
  EXPECT_EQ(KeyFromName("["), Key::LeftBracket);
  EXPECT_EQ(KeyFromName("Warp"), Key::None);
}

}  // namespace
}  // namespace rh
