/*
 * Checks the rules that turn a wheel's state into sound and particles, with no scene. One test
 * covers the decision whether slip counts as a skid; the others pass a filled-in wheel state to
 * Compute and read back one emission and one noise entry for each surface. Speed and volume in
 * those entries are optional, and an empty one means that no new value is given. The tests
 * therefore tell zero apart from empty.
 */
#include "game/visuals/skid_effects.h"

#include <gtest/gtest.h>

namespace rh::game::skid_effects {
namespace {

// Either slip alone is enough, and reaching the threshold counts. The two are not added: 0.49 and
// 0.49 stay below 0.5.
TEST(SkidDecision, ASlipThatReachesItsThresholdSkids) {
  struct Case {
    float f, s;
    bool skid;
  } cases[] = {{0.5f, 0, true}, {0, 0.5f, true}, {0.49f, 0.49f, false}, {0, 0, false},
               {2, 0, true},    {0.7f, 0.7f, true}};
  for (const auto& c : cases) EXPECT_EQ(IsSkidding(c.f, c.s, 0.5f, 0.5f), c.skid) << c.f << " " << c.s;
}

// Builds a wheel on the ground and leaves both slips at their defaults; a test that needs slip
// sets it afterwards.
WheelState Rolling(int surface, float whsp, float realsp, bool skid = false) {
  WheelState w;
  w.isSkid = skid;
  w.matInd = surface;
  w.grounded = true;
  w.whsp = whsp;
  w.realsp = realsp;
  return w;
}

TEST(SkidEffects, SkiddingOnRoadSquealsAndSmokes) {
  WheelState w = Rolling(kRoad, 40, 50, true);
  w.forwardSlip = 0.5f;
  w.sidewaysSlip = 0.5f;
  Effects e = Compute(w);
  EXPECT_TRUE(e.squeal);
  EXPECT_FLOAT_EQ(e.emit[kRoad].rate, 10);  // (0.5 + 0.5)^2 * 10
  EXPECT_FALSE(e.emit[kRoad].startSpeed.has_value());
  EXPECT_TRUE(e.noise[kRoad].active);
  EXPECT_FLOAT_EQ(*e.noise[kRoad].volume, 0.5f);
  EXPECT_FLOAT_EQ(*e.noise[kRoad].pitch, 1.5f);
  for (int k : {kGrass, kSand, kShoulder}) {
    EXPECT_EQ(e.emit[k].rate, 0) << k;
    EXPECT_FALSE(e.noise[k].active) << k;
  }
}

TEST(SkidEffects, SkiddingOffRoadThrowsDustButNeitherSquealsNorSmokes) {
  for (int k : {kGrass, kSand, kShoulder}) {
    Effects e = Compute(Rolling(k, 30, 40, true));
    EXPECT_FALSE(e.squeal) << k;
    EXPECT_EQ(e.emit[kRoad].rate, 0) << k;
    EXPECT_EQ(e.emit[kRoad].startSpeed, 0.0f) << k;
    // Wheel speed 30 gives 40. It is the wheel's speed that counts here, not the car's 40, which
    // would give 50.
    EXPECT_FLOAT_EQ(e.emit[k].rate, (30 / 10.0f + 1) * 10) << k;
    EXPECT_FLOAT_EQ(*e.emit[k].startSpeed, 6) << k;
    EXPECT_FALSE(e.noise[kRoad].active) << k;
  }
}

TEST(SkidEffects, RollingOnSandWithoutSkid) {
  Effects e = Compute(Rolling(kSand, 50, 72));
  EXPECT_FLOAT_EQ(e.emit[kSand].rate, 72);  // the car's speed in km/h
  EXPECT_EQ(e.emit[kSand].startSpeed, 0.0f);
  EXPECT_TRUE(e.noise[kSand].active);
  EXPECT_FLOAT_EQ(*e.noise[kSand].volume, 0.6f);
  EXPECT_FLOAT_EQ(*e.noise[kSand].pitch, 1.625f);
}

TEST(SkidEffects, RollingNoiseVolumeBySpeed) {
  struct Case {
    float whsp;
    std::optional<float> volume;
  } cases[] = {{50, 0.6f}, {-50, 0.6f}, {2.9f, 0.0f}, {0, 0.0f}, {-2, 0.0f},
               {3, std::nullopt}, {-3, std::nullopt}};  // exactly ±3 leaves the volume alone
  for (const auto& c : cases) {
    Effects e = Compute(Rolling(kGrass, c.whsp, 10));
    ASSERT_TRUE(e.noise[kGrass].active);
    // Both sides must agree on whether a volume exists before either is dereferenced.
    ASSERT_EQ(e.noise[kGrass].volume.has_value(), c.volume.has_value()) << c.whsp;
    if (c.volume) {
      EXPECT_NEAR(*e.noise[kGrass].volume, *c.volume, 1e-6f) << c.whsp;
    }
  }
}

TEST(SkidEffects, AWheelInTheAirOrOnAnUnknownLayerIsQuiet) {
  WheelState air = Rolling(kSand, 50, 72, true);
  air.grounded = false;
  // Layer 5 is no known surface, so it must not be used as an index into the effect arrays.
  WheelState layer5 = Rolling(5, 50, 72, true);
  for (const WheelState& w : {air, layer5}) {
    Effects e = Compute(w);
    for (int k = 0; k < kSurfaceCount; ++k) {
      EXPECT_FALSE(e.noise[k].active) << k;
      EXPECT_EQ(e.emit[k].rate, 0) << k;
    }
    EXPECT_FALSE(e.squeal);
  }
}

}  // namespace
}  // namespace rh::game::skid_effects
