// A wheel's sums: speed, brake torque, model spin, ground surface and grip.
#include <gtest/gtest.h>

#include "game/vehicle/wheel_step.h"

namespace rh::game {
namespace {

// Checks the wheel calculations one at a time, as plain functions of their arguments, with no
// physics scene or car behind them. Expected values cover both directions of rotation and inputs
// outside the usual range.
TEST(WheelStep, SpeedAndBrakeTorque) {
  EXPECT_NEAR(WheelSpeed(0.5f, 100), 20.49f, 1e-3);
  EXPECT_NEAR(WheelSpeed(0.5f, -100), -20.49f, 1e-3);
  struct row {
    bool tormoz, ruchn;
    float expect;
  };
  for (row r : {row{true, true, 130}, {true, false, 30}, {false, true, 100}, {false, false, 0}})
    EXPECT_EQ(WheelBrake(r.tormoz, r.ruchn, 30, 100), r.expect) << r.tormoz << r.ruchn;
}

TEST(WheelStep, SpinWrapsOnceAndMirroredModelsTurnBack) {
  // Rpm times 6 is degrees per second: 350 + 20 passes 360 and wraps to 10. Only one turn is taken
  // off, so 350 + 1200 ends at 1190.
  EXPECT_NEAR(SpinStep(350, 20.0f / 6, false, 1), 10, 1e-4);
  EXPECT_NEAR(SpinStep(-355, -10.0f / 6, false, 1), -5, 1e-4);
  EXPECT_NEAR(SpinStep(0, 10, true, 0.5f), -30, 1e-4);
  EXPECT_NEAR(SpinStep(350, 200, false, 1), 1190, 1e-3) << "one wrap only";
}

TEST(WheelStep, GroundSurfaceByMaterialName) {
  struct row {
    const char* name;
    int32_t ind;
  };
  // The "(Instance)" ending is part of the match for sand: without it the name counts as road, as
  // does an empty one.
  for (row r : {row{"city01Grass (Instance)", kGrass}, {"grass (Instance)", kGrass},
                {"GrassHillAlbedo (Instance)", kGrass}, {"sand (Instance)", kSand},
                {"obochina01 (Instance)", kRoadside}, {"asphalt (Instance)", kRoad},
                {"sand", kRoad}, {"", kRoad}})
    EXPECT_EQ(SurfaceFromMaterialName(r.name), r.ind) << r.name;
}

TEST(WheelStep, SurfaceGripAndDamping) {
  struct row {
    int32_t ind;
    float grip, damping;
  };
  for (row r : {row{kGrass, 0.6f, 0.7f}, {kSand, 0.7f, 0.9f}, {kRoadside, 0.8f, 0.45f},
                {kRoad, 1.0f, 0.2f}, {5, 0.7f, 0.2f}, {-1, 0.7f, 0.2f}}) {
    // An index outside the known surfaces keeps the grip passed in, here 0.7, but takes the road's
    // damping of 0.2.
    surface_grip g = GripOf(r.ind, 0.7f);  // 0.7: the last surface was sand
    EXPECT_FLOAT_EQ(g.frictionIntens, r.grip) << r.ind;
    EXPECT_FLOAT_EQ(g.dmprate, r.damping) << r.ind;
  }
}

TEST(WheelStep, SlipInOneDirectionWeakensGripInTheOther) {
  // Without slip the stiffness is just the product, 1.2 * 0.8 = 0.96.
  EXPECT_FLOAT_EQ(GripStiffness(1.2f, 0.8f, 0), 0.96f);
  EXPECT_FLOAT_EQ(GripStiffness(1, 1, 1), 0.4f);
  EXPECT_LT(GripStiffness(1, 1, 2), 0) << "not clamped";
}

}  // namespace
}  // namespace rh::game
