// Damage, lamps, indicators, speed and exhaust smoke.
#include <gtest/gtest.h>

#include "game/vehicle/damage.h"
#include "game/vehicle/lamps.h"
#include "game/vehicle/speed_smoke.h"
#include "runtime/core/text_format.h"

namespace rh::game {
namespace {

// Checks the car's body rules as plain functions on numbers, with no scene or engine frames:
// impact strength and the health it costs, lamps and indicators, speed, and exhaust smoke. Only
// the blinker keeps state between calls, so its steps depend on their order.
TEST(Damage, StrengthIsTheNormalPartOfTheRelativeVelocity) {
  EXPECT_FLOAT_EQ(ImpactStrength({0, 0, -10}, {0, 0, 1}), 10);
  // Without normalising, the length-2 normal would give 8.
  EXPECT_FLOAT_EQ(ImpactStrength({3, 0, 4}, {0, 0, 2}), 4) << "normal need not be unit";
  EXPECT_FLOAT_EQ(ImpactStrength({5, 5, 5}, {0, 0, 0}), 0);
}

// The loss is strength times 0.2, and health stops at 0. The engine dies only when the result
// would be negative: 0.5 - 1 kills it, while 1 - 1 lands exactly on 0 and does not.
TEST(Damage, HealthLossAndEngineDeath) {
  struct row {
    float hp, sila, expectHp;
    bool dies;
  };
  for (row r : {row{100, 10, 98, false}, {0.5f, 5, 0, true}, {1, 5, 0, false}, {2, 1.5f, 1.7f, false}}) {
    impact_result res = ApplyImpact(r.hp, r.sila, 0.2f);
    EXPECT_NEAR(res.hp, r.expectHp, 1e-5) << r.hp << " " << r.sila;
    EXPECT_EQ(res.engineDies, r.dies) << r.hp << " " << r.sila;
  }
  EXPECT_EQ(HealthText(24.9f), "24 hp");
  EXPECT_TRUE(HealthLow(24.9f));
  EXPECT_FALSE(HealthLow(25));
}

TEST(Lamps, HeadLampsBySwitch) {
  struct row {
    int32_t svet;
    head_lamps expect;
  };
  // An unknown switch position such as 7 gives the same lamps as 0.
  for (row r : {row{0, {true, false, false, false, false}}, {1, {false, true, true, false, false}},
                {2, {false, false, true, true, false}}, {3, {false, false, true, false, true}},
                {7, {true, false, false, false, false}}})
    EXPECT_EQ(HeadLampsFor(r.svet), r.expect) << r.svet;
}

TEST(Lamps, IndicatorsBlinkHalfASecondEachStartingLit) {
  blinker b;
  std::string left, right;
  for (int i = 0; i < 16; ++i) {  // 2 s of 0.125 s frames, hazard
    b.Blink(3, 0.125f);
    left += b.LeftLit(3) ? 'X' : '.';
    right += b.RightLit(3) ? 'X' : '.';
  }
  EXPECT_EQ(left, "XXXX....XXXX....");
  EXPECT_EQ(right, left) << "hazard lights both in one phase";
  // Switching off clears the phase, so the next signal starts lit.
  b.Blink(0, 0.1f);
  EXPECT_FALSE(b.povormig);
  b.Blink(1, 0.1f);
  EXPECT_TRUE(b.LeftLit(1));
  EXPECT_FALSE(b.RightLit(1));
}

// The factor is 4.1, so -3.6 gives -14.76; motion across the forward direction adds nothing.
TEST(Speed, SignedForwardSpeedInSpeedometerUnits) {
  float s = SpeedUnits({0, 0, -3.6f}, {0, 0, 1});
  EXPECT_NEAR(s, -14.76f, 1e-4);
  EXPECT_EQ(text::RoundToEven(s), -15);
  EXPECT_NEAR(SpeedUnits({10, 5, 0}, {1, 0, 0}), 41, 1e-4);
  EXPECT_EQ(text::RoundToEven(2.5f), 2);
}

// The alpha values fit 1 - speed / 30 held between 0 and 1: 15 gives 0.5, 45 gives 0, and
// reversing stays at 1.
TEST(Smoke, FollowsTheEngineAndFadesWithSpeed) {
  smoke_look s = SmokeLook(2, 15);
  EXPECT_FLOAT_EQ(s.alpha, 0.5f);
  EXPECT_FLOAT_EQ(s.startSize, 1);
  EXPECT_FLOAT_EQ(s.startSpeed, 0.6f);
  EXPECT_FLOAT_EQ(SmokeLook(2, 0).alpha, 1);
  EXPECT_FLOAT_EQ(SmokeLook(2, 45).alpha, 0);
  EXPECT_FLOAT_EQ(SmokeLook(2, -10).alpha, 1);
  EXPECT_FLOAT_EQ(SmokeLook(0, 0).startSize, 0) << "engine off: no smoke";
}

}  // namespace
}  // namespace rh::game
