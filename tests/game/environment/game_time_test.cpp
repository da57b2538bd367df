// The day-night clock: its rate and wrap, the pivot's turn, which window a time falls in, the
// blend from what is on screen, and the mended cases (windows of no length, bad scene data).
#include <cmath>
#include <limits>

#include "env_fixture.h"
#include "runtime/core/log.h"

namespace rh::game {
namespace {

using testing::Sky;
using testing::Uniform;

// The rate is 1440 / dayCycleInMinutes game seconds per real second, so a 0.1 s frame adds 144 at
// 1 minute and 6 at 24. A negative cycle makes the step negative.
TEST_F(Sky, TheClockRunsAtTheCycleRateAndWrapsBothWays) {
  struct Row {
    // The fourth row starts at 86364 s; 144 more makes 86508, which wraps to 108 and counts a day.
    // The fifth goes from 36 to -108 and wraps to 86292, with the count still 0.
    float minutes, startHour, frame;
    float expectSeconds;
    int expectDays;
  } rows[] = {
      {1, 12, 0.1f, 43200 + 144, 0},           // one real minute a day: 1440 game s per real s
      {24, 12, 0.1f, 43200 + 6, 0},            // the town's 24 minutes
      {-1, 12, 0.1f, 43200 - 144, 0},          // backwards
      {1, 23.99f, 0.1f, 23.99f * 3600 + 144 - 86400, 1},  // past midnight: a day more
      {-1, 0.01f, 0.1f, 36 - 144 + 86400, 0},  // back over midnight: no day taken off
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.minutes);
    // Each row needs a fresh clock: the fourth leaves a day counted, and the row after it expects
    // 0.
    Engine::ResetForTests();
    SetUp();
    gt->dayCycleInMinutes = r.minutes;
    gt->timeInHours = r.startHour;
    Frame(r.frame);
    // A float near 86400 moves in steps of about 0.008 s, so the seconds are compared with a
    // tolerance.
    EXPECT_NEAR(gt->timeInSeconds(), r.expectSeconds, 0.05);
    EXPECT_NEAR(gt->timeInHours, r.expectSeconds / 3600, 1e-4);
    EXPECT_EQ(gt->GetSeconds(), static_cast<int>(gt->timeInSeconds()));
    EXPECT_EQ(gt->GetDaysPassed(), r.expectDays);
  }
}

// The 144 expected below rests on the fixture's cycle being one minute, since this test sets none
// itself.
TEST_F(Sky, APausedGameStopsTheClock) {
  gt->timeInHours = 12;
  Frame(0.1f);
  const float before = gt->timeInSeconds();
  Time::SetScale(0);  // the pause menu stops game time
  for (int i = 0; i < 10; ++i) Frame(0.1f);
  EXPECT_EQ(gt->timeInSeconds(), before);
  Time::SetScale(1);
  // Paused frames leave nothing to catch up on: this frame adds 144, not eleven times that.
  Frame(0.1f);
  EXPECT_NEAR(gt->timeInSeconds(), before + 144, 0.05);
}

TEST_F(Sky, ThePivotTurnsOnceADayAboutX) {
  gt->dayCycleInMinutes = 1e6f;  // the clock stands all but still
  for (float hour : {0.0f, 6.0f, 12.0f, 18.0f, 21.0f}) {
    SCOPED_TRACE(hour);
    gt->SetTimeInSeconds(hour * 3600);
    Frame();
    const float a = hour * 15 * kDeg2Rad;  // 360 degrees a day
    // Turning the up vector checks the axis as well as the angle. About X its x stays 0; at 6:00
    // the angle is 90 degrees and up becomes (0, 0, 1), at 12:00 it is (0, -1, 0).
    Vec3 up = pivot->transform().rotation() * kUp;
    EXPECT_NEAR(up.x, 0, 1e-4);
    EXPECT_NEAR(up.y, std::cos(a), 1e-4);
    EXPECT_NEAR(up.z, std::sin(a), 1e-4);
  }
}

// Uniform takes the start hour, the length in hours, one value for the whole state and, last,
// whether the window is enabled. The result is an index into the list, or -1 when no window fits.
TEST_F(Sky, FindActiveTransitionTakesTheFirstEnabledWindowStrictlyAfterItsStart) {
  gt->timeOfDayTransitions = {Uniform(7, 2, 0), Uniform(8, 2, 0), Uniform(23, 2, 0), Uniform(3, 0, 0),
                              Uniform(12, 2, 0, false)};
  // Both ends are shut out: 7 and 10 give -1, and at 9 the first window is over, so the second
  // answers. At 8.5 both are open and the earlier in the list wins. At 0.5 the 23:00 window is not
  // found, although its two hours reach 1:00.
  struct Row {
    float hour;
    int expect;
  } rows[] = {{7, -1},    {7.001f, 0}, {8.5f, 0},  {9, 1},     {9.999f, 1}, {10, -1}, {23, -1},
              {23.5f, 2}, {0.5f, -1},  {3, -1},    {3.001f, -1}, {13, -1},  {6.99f, -1}};
  for (const Row& r : rows) EXPECT_EQ(gt->FindActiveTransition(r.hour * 3600), r.expect) << r.hour;
}

TEST_F(Sky, AWindowFoundBeforeMidnightRunsOnAfterIt) {
  gt->timeOfDayTransitions = {Uniform(23, 2, 0.6f)};
  // A search at 0:30 would not find this window, so the opening state is what puts it in force.
  gt->InitialStateIndex = 0;
  gt->timeInHours = 0.5f;
  gt->dayCycleInMinutes = 1e6f;
  Frame();
  ASSERT_TRUE(gt->lastProgress().has_value());
  // The time since the start is taken round midnight: 0.5 - 23 + 24 = 1.5 h, and 1.5 / 2 = 0.75.
  EXPECT_NEAR(*gt->lastProgress(), 0.75f, 1e-3);
  EXPECT_EQ(gt->currentTransition(), 0);
}

TEST_F(Sky, ATransitionBlendsFromWhatIsOnScreenTowardsItsTarget) {
  // The scene opens on a disabled state of 0.2; at 10:30 the window 10:00 + 2 h of 1.0 is found.
  gt->timeOfDayTransitions = {Uniform(10, 2, 1.0f), Uniform(0, 0.5f, 0.2f, false)};
  // A disabled entry can still serve as the opening state; the flag matters to the search for
  // windows.
  gt->InitialStateIndex = 1;
  gt->timeInHours = 10.5f;
  gt->dayCycleInMinutes = 1e6f;
  Frame();
  EXPECT_EQ(gt->currentTransition(), -1) << "the opening state ends at once, its window being over";
  EXPECT_NEAR(RenderSettings::ambientLight.r, 0.2f, 1e-5);
  // The second frame starts the new blend from the 0.2 that the opening state left in the scene.
  Frame();
  ASSERT_EQ(gt->currentTransition(), 0);
  // At 10:30 a quarter of the two hours is gone, so the value is 0.2 + 0.8 * 0.25 = 0.4.
  const float v = 0.2f + 0.8f * 0.25f;
  auto s = gt->GetCurrentEnvironmentState();
  // Alpha channels are in the list too, because the blend covers them like the other channels.
  for (float x : {s->skyboxBlendValue, s->fogDensity, s->sunIntensity, s->ambientLight.g, s->fogColor.b,
                  s->sunColor.r, s->sunTintColor.a, s->moonTintColor.a, s->skyboxTintColor.r, s->auxColor1.r,
                  s->auxColor2.a})
    EXPECT_NEAR(x, v, 1e-3);
  // Pushed into the scene.
  EXPECT_NEAR(RenderSettings::ambientLight.b, v, 1e-3);
  EXPECT_NEAR(RenderSettings::skybox->GetFloat("_Blend"), v, 1e-3);
  EXPECT_NEAR(RenderSettings::skybox->GetColor("_Tint").g, v, 1e-3);
  EXPECT_NEAR(sunLight->intensity, v, 1e-3);
  EXPECT_NEAR(SunTint().r, v, 1e-3);
  EXPECT_NEAR(MoonTint().a, v, 1e-3);
  // What is read back from the scene is what was applied.
  auto read = gt->ReadEnvironmentState();
  EXPECT_NEAR(read->fogColor.r, v, 1e-3);
  EXPECT_NEAR(read->moonTintColor.a, v, 1e-3);
}

TEST_F(Sky, AWindowOfNoLengthIsCompleteAtOnce) {
  // 0 / 0 and negative lengths once turned every value NaN and never ended.
  for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(duration);
    Engine::ResetForTests();
    SetUp();
    gt->timeOfDayTransitions = {Uniform(10, duration, 0.7f)};
    gt->InitialStateIndex = 0;
    gt->timeInHours = 10;
    gt->dayCycleInMinutes = 1e6f;
    Frame();
    EXPECT_EQ(gt->currentTransition(), -1);
    ASSERT_TRUE(gt->lastProgress().has_value());
    // Progress is exactly 1, not a quotient near it, so the target value lands in full within the
    // same frame.
    EXPECT_EQ(*gt->lastProgress(), 1.0f);
    EXPECT_FLOAT_EQ(RenderSettings::ambientLight.r, 0.7f);
    EXPECT_FLOAT_EQ(sunLight->intensity, 0.7f);
    Frame();
    EXPECT_FALSE(gt->lastProgress().has_value()) << "never found again";
  }
}

TEST_F(Sky, BadSceneDataGivesOneErrorLineAndASafeStart) {
  // The list below holds two windows, so -1 and 3 lie outside it on either side. Index 0 is valid
  // and leaves the cycle length as the one fault of its row.
  struct Row {
    int index;
    float minutes;
    const char* says;
  } rows[] = {{-1, 1, "InitialStateIndex"},
              {3, 1, "InitialStateIndex"},
              {0, 0, "dayCycleInMinutes"},
              {0, std::numeric_limits<float>::quiet_NaN(), "dayCycleInMinutes"},
              {0, std::numeric_limits<float>::infinity(), "dayCycleInMinutes"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.says + std::to_string(r.index));
    Engine::ResetForTests();
    SetUp();
    // This grey differs from the 0.9 and 0.8 of both windows, so a transition applied by mistake
    // would show. At 12:00 neither window is open, so the search cannot change it either.
    RenderSettings::ambientLight = Color(0.3f, 0.3f, 0.3f, 1);
    gt->timeOfDayTransitions = {Uniform(1, 1, 0.9f), Uniform(2, 1, 0.8f)};
    gt->InitialStateIndex = r.index;
    gt->dayCycleInMinutes = r.minutes;
    gt->timeInHours = 12;
    // The capture has to exist before the frame, since the checks on the data log their line
    // during it.
    LogCapture log;
    Frame(0.1f);
    int errors = 0;
    for (const LogLine& l : log.Lines()) errors += l.level == LogLevel::Error;
    // Exactly one: a message repeated within the frame fails as surely as a missing one.
    EXPECT_EQ(errors, 1);
    bool named = false;
    for (const LogLine& l : log.Lines()) named = named || l.text.find(r.says) != std::string::npos;
    EXPECT_TRUE(named);
    if (r.index != 0) {
      EXPECT_EQ(RenderSettings::ambientLight, Color(0.3f, 0.3f, 0.3f, 1)) << "no initial transition";
      // Both rows that come here have a cycle of 1, so the product is the usual 144. A bad index
      // does not stop the clock.
      EXPECT_NEAR(gt->timeInSeconds(), 43200 + r.minutes * 144, 0.05);
    } else {
      // An unusable cycle is replaced in the field itself by one minute, and the same frame
      // already runs at that rate.
      EXPECT_EQ(gt->dayCycleInMinutes, 1);
      EXPECT_NEAR(gt->timeInSeconds(), 43200 + 144, 0.05);
    }
  }
}

TEST_F(Sky, TheCameraBackgroundIsTheSunLightTimesItsIntensity) {
  TimeOfDayTransition t = Uniform(0, 0, 0);
  t.sunColor = Color(0.5f, 0.4f, 0.2f, 1);
  t.sunIntensity = 2;
  gt->timeOfDayTransitions = {t};
  gt->playerCamera = mainCam;
  gt->attachedTo = camera;
  camera->transform().SetPosition(Vec3(-400, 3, -1400));
  Frame();
  Frame();
  // The intensity multiplies alpha as well: (0.5, 0.4, 0.2, 1) * 2 = (1, 0.8, 0.4, 2).
  EXPECT_EQ(mainCam->backgroundColor, Color(1, 0.8f, 0.4f, 2));
  EXPECT_EQ(pivot->transform().position(), Vec3(-400, 3, -1400));
  // Without a camera the pivot still turns but stays, and no background is touched.
  gt->playerCamera = nullptr;
  mainCam->backgroundColor = Color(0, 0, 0, 1);
  // attachedTo still names the camera object, so the missing playerCamera alone is what keeps the
  // pivot where it was.
  camera->transform().SetPosition(Vec3(0));
  Frame();
  EXPECT_EQ(mainCam->backgroundColor, Color(0, 0, 0, 1));
  EXPECT_EQ(pivot->transform().position(), Vec3(-400, 3, -1400));
}

// The switch is a plain comparison with zero. Minus zero equals zero and turns fog off, while the
// smallest denormal and a negative density turn it on; a threshold would break those rows.
TEST_F(Sky, FogIsOnForAnyDensityButZero) {
  struct Row {
    float density;
    bool fog;
  } rows[] = {{0, false},
              {-0.0f, false},
              {std::numeric_limits<float>::denorm_min(), true},
              {1e-30f, true},
              {-0.01f, true},
              {0.002f, true}};
  for (const Row& r : rows) {
    TimeOfDayTransition t = Uniform(0, 0, 0);
    t.fogDensity = r.density;
    gt->ApplyEnvironmentState(GameTime::GetEnvironmentStateFromTransition(t));
    EXPECT_EQ(RenderSettings::fog, r.fog) << r.density;
    EXPECT_EQ(RenderSettings::fogDensity, r.density);
  }
}

// Unlike FindActiveTransition this ignores the length and includes the start: 12 gives the 7:00
// window that ended at 9:00, and 19 gives the one opening at 19:00.
TEST(GameTimeStart, TheTimeOfDayOptionPicksTheLatestWindowOpenedBeforeIt) {
  // The town's day: day 7, dusk 17, night 19, late night 23, dawn 5.
  std::vector<TimeOfDayTransition> day = {Uniform(7, 2, 0), Uniform(17, 2, 0), Uniform(19, 2, 0),
                                          Uniform(23, 2, 0), Uniform(5, 2, 0)};
  // The list is not in order of start, since dawn at 5 comes last. Before 5:00 nothing has opened
  // yet, so 0 and 4.99 go round to 23:00, index 3.
  struct Row {
    float hour;
    int expect;
  } rows[] = {{6.1667f, 4}, {12, 0}, {17.8333f, 1}, {0, 3}, {4.99f, 3}, {19, 2}, {23.5f, 3}, {7, 0}};
  for (const Row& r : rows) EXPECT_EQ(GameTime::TransitionAtOrBefore(day, r.hour), r.expect) << r.hour;
  day[3].enabled = false;
  EXPECT_EQ(GameTime::TransitionAtOrBefore(day, 0), 2) << "round midnight to the latest enabled";
  // With nothing enabled there is nothing to go round to, and the answer is -1.
  for (auto& t : day) t.enabled = false;
  EXPECT_EQ(GameTime::TransitionAtOrBefore(day, 12), -1);
}

}  // namespace
}  // namespace rh::game
