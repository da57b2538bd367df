/*
 * Checks the rotation helpers and the seeded random numbers. Known turns pin down the axes and the
 * order in which Euler angles apply; the following tests convert angles to quaternions and back.
 * Because different angles can describe one rotation, the random and gimbal cases compare the
 * rotations and not the angles.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "runtime/core/math.h"
#include "runtime/core/random.h"

using namespace rh;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Rotation, KnownEulerRotationsMoveForward) {
  // Forward is +z, right is +x and up is +y. A yaw of 90 takes forward to right, and right to
  // backward.
  struct Case {
    Vec3 euler, in, out;
  } cases[] = {
      {{0, 90, 0}, kForward, {1, 0, 0}},
      {{0, -90, 0}, kForward, {-1, 0, 0}},
      {{0, 180, 0}, kForward, {0, 0, -1}},
      {{90, 0, 0}, kForward, {0, -1, 0}},   // pitch down
      {{-90, 0, 0}, kForward, {0, 1, 0}},
      {{0, 0, 90}, kRight, {0, 1, 0}},      // roll
      {{0, 90, 0}, kRight, {0, 0, -1}},
      // z first, then x, then y: roll 90 keeps forward, pitch 90 turns it down, yaw keeps down.
      {{90, 90, 90}, kForward, {0, -1, 0}},
      {{0, 90, 90}, kUp, {0, 0, 1}},  // roll turns up to -x, yaw turns -x to +z
  };
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "euler " << c.euler.x << "," << c.euler.y << "," << c.euler.z);
    ExpectNear(EulerToQuat(c.euler) * c.in, c.out);
  }
}

// Euler angles give, to the bit (signed zeros included), the product of turns about the three
// axes that game code may build itself with AngleAxis.
TEST(Rotation, EulerIsTheProductOfTheAxisTurnsToTheBit) {
  const float angles[] = {0.0f, -0.0f, 1e-30f, 0.5f, -45.0f, 90.0f, 179.99f, 180.0f, -270.0f, 720.5f, 1e7f};
  for (float x : angles)
    for (float y : angles)
      for (float z : {0.0f, -0.0f, 33.3f, -180.0f}) {
        const Quat a = EulerToQuat({x, y, z});
        // The rightmost factor turns first, so this is z, then x, then y. The grouping counts as
        // well, since each float product is rounded.
        const Quat b = AngleAxis(y, kUp) * AngleAxis(x, kRight) * AngleAxis(z, kForward);
        for (int i = 0; i < 4; ++i)
          EXPECT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i]))
              << x << " " << y << " " << z;
      }
}

TEST(Rotation, EulerReadsBackInZeroTo360) {
  struct Case {
    Vec3 in, expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},     {{10, 20, 30}, {10, 20, 30}},   {{0, -90, 0}, {0, 270, 0}},
      {{-10, 0, 0}, {350, 0, 0}}, {{0, 450, 0}, {0, 90, 0}},      {{30, 200, 340}, {30, 200, 340}},
      {{0, 0, -45}, {0, 0, 315}},
  };
  for (auto& c : cases) {
    Vec3 e = QuatToEuler(EulerToQuat(c.in));
    SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
    ExpectNear(e, c.expected, 2e-3f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      // The upper bound is strict: adding 360 to a tiny negative angle such as -1e-6 rounds to
      // exactly 360 in a float, which must not come out.
      EXPECT_LT(e[i], 360.0f);
    }
  }
}

TEST(Rotation, RoundTripsOfRandomRotationsGiveTheSameRotation) {
  Random::Seed(7);
  for (int i = 0; i < 500; ++i) {
    // Pitch goes beyond 90 either way, where the angles read back can differ from those put in.
    Vec3 e(Random::Range(-180.f, 180.f), Random::Range(-360.f, 360.f), Random::Range(-360.f, 360.f));
    Quat q = EulerToQuat(e);
    Quat back = EulerToQuat(QuatToEuler(q));
    EXPECT_LT(AngleBetween(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
  }
}

TEST(Rotation, GimbalCasesKeepTheRotationWithZeroRoll) {
  // With pitch at 90 or -90, yaw and roll turn about the same line, so only their combination
  // counts. {90, 45, 30} is the same rotation as {90, 15, 0}, the form with zero roll.
  for (float x : {90.f, -90.f, 270.f}) {
    for (float y : {0.f, 45.f, 200.f}) {
      for (float z : {0.f, 30.f}) {
        Quat q = EulerToQuat({x, y, z});
        Vec3 e = QuatToEuler(q);
        EXPECT_NEAR(e.z, 0.f, 1e-3f);
        EXPECT_LT(AngleBetween(q, EulerToQuat(e)), 0.1f) << x << "," << y << "," << z;
      }
    }
  }
}

TEST(Rotation, LookRotationAndHelpers) {
  ExpectNear(LookRotation({1, 0, 0}) * kForward, {1, 0, 0});
  ExpectNear(LookRotation({1, 0, 0}) * kUp, {0, 1, 0});
  ExpectNear(FromToRotation(kForward, kRight) * kForward, kRight);
  // The difference goes the short way across the wrap: 350 to 10 is +20, not -340.
  EXPECT_NEAR(DeltaAngle(350, 10), 20, 1e-4);
  EXPECT_NEAR(DeltaAngle(10, 350), -20, 1e-4);
  EXPECT_NEAR(Repeat360(-30), 330, 1e-4);
  EXPECT_NEAR(MoveTowards(0.f, 10.f, 3.f), 3.f, 1e-6);
  // A full step would end at 12, so the move stops at the target.
  EXPECT_NEAR(MoveTowards(9.f, 10.f, 3.f), 10.f, 1e-6);
  EXPECT_NEAR(SignedAngle(kForward, kRight, kUp), 90, 1e-3);
}

TEST(Random, RangesStayInsideTheirBoundsAndRepeatWithASeed) {
  Random::Seed(42);
  std::vector<int> first;
  std::vector<float> firstF;
  bool sawMin = false, sawMaxMinus1 = false;
  for (int i = 0; i < 2000; ++i) {
    // The integer range leaves out its upper bound, giving 3 to 6, while the float range may reach
    // its own.
    int v = Random::Range(3, 7);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 7);
    sawMin |= v == 3;
    sawMaxMinus1 |= v == 6;
    float f = Random::Range(-1.f, 1.f);
    ASSERT_GE(f, -1.f);
    ASSERT_LE(f, 1.f);
    if (i < 10) {
      first.push_back(v);
      firstF.push_back(f);
    }
  }
  EXPECT_TRUE(sawMin && sawMaxMinus1);
  EXPECT_EQ(Random::Range(5, 5), 5);
  Random::Seed(42);
  for (size_t i = 0; i < first.size(); ++i) {
    // The calls must alternate as in the first run, int then float, for the draws to match.
    EXPECT_EQ(Random::Range(3, 7), first[i]);
    EXPECT_EQ(Random::Range(-1.f, 1.f), firstF[i]);
  }
}
