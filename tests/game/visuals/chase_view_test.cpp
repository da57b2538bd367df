/*
 * Checks the chase camera's arithmetic on plain values, with no scene or frame loop. The view
 * number picks either an anchor name or a computed view; for the computed ones, angles are
 * smoothed or dragged, turned into a rotation, and used to place the camera behind the car. The
 * approach then blends the current pose towards that wanted pose. Angles may leave the 0 to 360
 * range, so the expected values name the exact turn, not just the heading.
 */
#include "game/visuals/chase_view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rh::game::chase_view {
namespace {

TEST(ChaseView, RingWrapsPastTheLastViewAndNamesTheAnchors) {
  EXPECT_EQ(WrapView(4), 4);
  EXPECT_EQ(WrapView(5), 0);
  // Anything past the last view goes to 0. This is not a modulo, which would turn 9 into 4.
  EXPECT_EQ(WrapView(9), 0);
  EXPECT_EQ(WrapView(0), 0);
  EXPECT_EQ(AnchorName(0), nullptr);
  EXPECT_EQ(AnchorName(1), nullptr);
  EXPECT_STREQ(AnchorName(2), "camcar4");
  EXPECT_STREQ(AnchorName(3), "camcar5");
  EXPECT_STREQ(AnchorName(4), "camcar6");
  EXPECT_EQ(AnchorName(5), nullptr);
}

// The difference is brought to at most half a turn before it is scaled, and the result is not
// normalised. From 350 to 10 the difference is +20, so half of it gives 360 and not 0.
TEST(ChaseView, AngleBlendGoesTheShortWayRound) {
  struct Case {
    float from, to, t, expected;
  } cases[] = {
      {10, 350, 0.5f, 0},      // through 0, not back through 180
      {350, 10, 0.5f, 360},    // and the other way up
      {0, 90, 0.5f, 45},
      {0, 270, 1.0f, -90},
      {0, 180, 1.0f, 180},     // exactly half a turn goes forwards
      {0, 90, 2.0f, 90},       // t is clamped
      {0, 90, -1.0f, 0},
      {-30, 30, 0.5f, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(AngleBlend(c.from, c.to, c.t), c.expected, 1e-4f)
        << c.from << " -> " << c.to << " by " << c.t;
}

TEST(ChaseView, RemainderKeepsTheSign) {
  EXPECT_FLOAT_EQ(Remainder360(-30), -30);
  EXPECT_FLOAT_EQ(Remainder360(370), 10);
  EXPECT_FLOAT_EQ(Remainder360(-400), -40);
  EXPECT_FLOAT_EQ(Remainder360(360), 0);
}

TEST(ChaseView, ChaseOfACarAt350FromTenTurnsThroughZero) {
  float x2 = 10, y2 = 0;
  for (int i = 0; i < 10; ++i) {
    SmoothAngles(&x2, &y2, 350, 16, 0.02f);
    // The bounds in this loop catch a turn the long way up through 180, which the final value
    // alone would not rule out.
    EXPECT_LT(x2, 10.0f);
    EXPECT_GT(x2, -10.0f);
  }
  for (int i = 0; i < 2000; ++i) SmoothAngles(&x2, &y2, 350, 16, 0.02f);
  EXPECT_NEAR(x2, -10.0f, 1e-3f);  // the same heading as 350, reached without a full turn
  EXPECT_NEAR(y2, 16.0f, 1e-3f);
}

TEST(ChaseView, OrbitDragTurnsAndStopsThePitchAtTheVertical) {
  float x = 0, y = 0;
  OrbitDrag(&x, &y, Vec2(100, -50));
  EXPECT_FLOAT_EQ(x, 50);
  EXPECT_FLOAT_EQ(y, 10);
  OrbitDrag(&x, &y, Vec2(0, -1000));
  EXPECT_FLOAT_EQ(y, 90);
  // From 90 this drag subtracts 400, so the lower stop at -90 applies.
  OrbitDrag(&x, &y, Vec2(0, 2000));
  EXPECT_FLOAT_EQ(y, -90);
  OrbitDrag(&x, &y, Vec2(700, 0));
  EXPECT_FLOAT_EQ(x, 50 + 350 - 360);
}

TEST(ChaseView, PlacementSitsBehindAndAboveTheCar) {
  const Vec3 car(10, 0, 20);
  // Level view along +z: D behind, at the car's height (0.5 up, 0.5 down).
  Vec3 p = WantedPosition(car, ViewRotation(0, 0), 6);
  EXPECT_NEAR(p.x, 10, 1e-4f);
  EXPECT_NEAR(p.y, 0, 1e-4f);
  EXPECT_NEAR(p.z, 14, 1e-4f);
  // Facing +x (yaw 90): behind is -x.
  p = WantedPosition(car, ViewRotation(0, 90), 6);
  EXPECT_NEAR(p.x, 4, 1e-4f);
  EXPECT_NEAR(p.z, 20, 1e-4f);
  // Pitched down 16 degrees: the camera rises behind the car.
  p = WantedPosition(car, ViewRotation(16, 0), 6);
  const float a = 16 * kDeg2Rad;
  // With a distance of 6 this is about 1.63 up, and the next line gives z about 14.37.
  EXPECT_NEAR(p.y, 6 * std::sin(a) + 0.5f * std::cos(a) - 0.5f, 1e-4f);
  EXPECT_NEAR(p.z, 20 - 6 * std::cos(a) + 0.5f * std::sin(a), 1e-4f);
}

TEST(ChaseView, ApproachEasesInOverTheFirstSecond) {
  Pose from{Vec3(0), IdentityQuat()};
  Pose to{Vec3(10, 0, 0), ViewRotation(0, 90)};
  Pose half = Approach(from, to, 0.5f);
  EXPECT_NEAR(half.position.x, 5, 1e-4f);
  EXPECT_NEAR(AngleBetween(half.rotation, to.rotation), 45, 1e-2f);
  // The blend factor stops at 1, so a time of 3 lands on the target and does not overshoot to 30.
  Pose later = Approach(from, to, 3.0f);
  EXPECT_NEAR(later.position.x, 10, 1e-5f);
  EXPECT_NEAR(AngleBetween(later.rotation, to.rotation), 0, 1e-2f);
}

TEST(ChaseView, TiltRollAndItsSmoothing) {
  struct Case {
    float x, roll;
  } cases[] = {{0, 0}, {0.25f, -10}, {0.5f, -20}, {0.9f, -20}, {-0.25f, 10}, {-2, 20}};
  for (const auto& c : cases) EXPECT_NEAR(TiltRollDegrees(c.x), c.roll, 1e-4f) << c.x;

  const Vec3 acc(0.4f, 0, 0);
  EXPECT_FLOAT_EQ(LowPass(Vec3(0), acc, 0.5f).x, 0.2f);
  EXPECT_FLOAT_EQ(LowPass(Vec3(0), acc, 3.0f).x, 0.4f);  // factor clamped to 1
  EXPECT_FLOAT_EQ(LowPass(Vec3(0), acc, 0.0f).x, 0.0f);  // 0: the tilt never moves
}

}  // namespace
}  // namespace rh::game::chase_view
