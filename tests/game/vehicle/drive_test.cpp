// Each car driven on a flat road: gearbox climb, top speed, braking, turning circle, reverse,
// idle fuel and crash damage.
#include <algorithm>
#include <cmath>

#include "drive_fixture.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"

namespace rh::game::testing {
namespace {

class EveryCar : public DriveTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    Ground();
    Car(GetParam(), {0, 0.2f, -1900});
  }
  // Full throttle until the speedometer shows `target`; false if it never does within `limit` s.
  bool SpeedUpTo(int target, float limit = 30) {
    bool reached = false;
    Run(limit, [&] {
      Pedals(0, 1);
      reached = speed->spe >= target;
      return !reached;
    });
    return reached;
  }
  float MetresPerSecond() const { return glm::length(car->GetComponent<Rigidbody>()->velocity()); }
};

// Parked on the road, the car stands on its wheels: the body's origin at road level with the
// shell clear of it, every suspension part way through its travel, and the tyre models touching.
TEST_P(EveryCar, ParkedCarRestsOnItsWheels) {
  Run(2);
  EXPECT_NEAR(Position().y, 0, 0.05) << "the body's origin sits at road level";
  const BoxCollider* shell = car->GetComponent<BoxCollider>();
  EXPECT_GT(Position().y + shell->center.y - shell->size.y * 0.5f, 0.2f) << "the shell clears the road";
  int wheelsSeen = 0;
  for (WheelCollider* wc : car->GetComponentsInChildren<WheelCollider>(true)) {
    ++wheelsSeen;
    const std::string name = wc->gameObject()->name();
    ASSERT_TRUE(wc->isGrounded()) << name;
    float compressed = 1 - wc->suspensionTravel() / wc->suspensionDistance;
    EXPECT_GT(compressed, 0.5f) << name << ": the weight compresses it past its target";
    EXPECT_LT(compressed, 0.8f) << name << ": not near bottoming out";
    Transform* model = wc->transform().Find("model");
    ASSERT_NE(model, nullptr) << name;
    EXPECT_NEAR(model->position().y - wc->radius, 0, 0.02) << name << ": the tyre model touches the road";
  }
  EXPECT_EQ(wheelsSeen, 4);
}

TEST_P(EveryCar, AutomaticGearboxClimbsPastSixty) {
  int highest = eng->gear;
  float t = 0;
  Run(25, [&] {
    Pedals(0, 1);
    highest = std::max(highest, eng->gear);
    t += kFrame;
    return speed->spe < 60;
  });
  EXPECT_GE(speed->spe, 60) << "after " << t << " s";
  EXPECT_GE(highest, 4) << "at least third gear on the way";
  EXPECT_EQ(eng->gear, highest) << "no gear hunting on the way up";
}

TEST_P(EveryCar, BrakesFromSixtyWithinThirtyMetres) {
  ASSERT_TRUE(SpeedUpTo(60));
  Vec3 from = Position();
  bool lit = true;
  int frames = 0;
  Run(15, [&] {
    Pedals(0, -1);
    lit = lit && (frames++ == 0 || speed->spe == 0 || eng->stopsign);
    return speed->spe > 0;
  });
  EXPECT_EQ(speed->spe, 0);
  EXPECT_LT(glm::length(Position() - from), 30);
  EXPECT_TRUE(lit) << "brake lamps lit while braking";
  EXPECT_NE(eng->gear, 0) << "braking to a stop does not select reverse";
}

TEST_P(EveryCar, FullLockTurnAtTwentyIsTight) {
  ASSERT_TRUE(SpeedUpTo(20));
  auto hold = [&] {
    Pedals(1, speed->spe < 20 ? 1.0f : 0.0f);
    return true;
  };
  Run(4, hold);
  float yaw0 = car->transform().eulerAngles().y, turned = 0, metres = 0;
  Run(3, [&] {
    hold();
    float y = car->transform().eulerAngles().y;
    Engine::RunFrame(kFrame);
    turned += std::fabs(DeltaAngle(y, car->transform().eulerAngles().y));
    metres += MetresPerSecond() * kFrame;
    return true;
  });
  (void)yaw0;
  ASSERT_GT(turned, 10);
  float radius = metres / (turned * kDeg2Rad);
  EXPECT_LT(radius, 12) << "turned " << turned << " degrees over " << metres << " m";
}

TEST_P(EveryCar, ReverseSelectsRWithLampsAndBacksUp) {
  float z0 = Position().z;
  Run(3, [&] {
    Pedals(0, -1);
    return true;
  });
  EXPECT_EQ(eng->gear, 0);
  EXPECT_EQ(powertrain::GearText(eng->gear), "R");
  EXPECT_TRUE(eng->zadsign);
  EXPECT_TRUE(eng->zads->activeSelf());
  EXPECT_FALSE(eng->zads_off->activeSelf());
  EXPECT_LT(speed->Speed, -1);
  EXPECT_LT(Position().z, z0 - 1);
  // Forward pedal brakes while rolling back; released at a standstill the car is held.
  Run(6, [&] {
    Pedals(0, speed->spe < 0 ? 1.0f : 0.0f);
    return true;
  });
  EXPECT_EQ(speed->spe, 0);
  EXPECT_EQ(eng->gear, 1) << "standing in reverse with no input goes back to neutral";
}

TEST_P(EveryCar, IdlingAMinuteBurnsIdleFuel) {
  float before = eng->kolvobnz;
  Run(60, [&] {
    Pedals(0, 0);

    return true;
  });
  EXPECT_NEAR(before - eng->kolvobnz, 1.02f, 1.02f * 0.02f);
  EXPECT_EQ(speed->spe, 0) << "held still";
  EXPECT_TRUE(eng->stopsign);
}

TEST_P(EveryCar, WallCrashCostsHealthAndZeroHealthStopsTheEngine) {
  Wall({0, 1, -1900 + 60}, {20, 2, 1});
  ASSERT_TRUE(SpeedUpTo(40));
  Run(6, [&] {
    Pedals(0, 1);
    return true;
  });
  float lost = 100 - damage->hp;
  EXPECT_GT(lost, 0.2f * 40 / 4.1f * 0.5f) << "about 10 m/s into a wall costs about 2 per contact";
  EXPECT_LT(lost, 30);
  EXPECT_TRUE(eng->engwork);
  // Back off, then again with almost no health left.
  Run(2, [&] {
    Pedals(0, -1);
    return true;
  });
  damage->hp = 0.5f;
  Run(8, [&] {
    Pedals(0, 1);
    return eng->engwork;
  });
  EXPECT_EQ(damage->hp, 0);
  EXPECT_FALSE(eng->engwork);
  eng->EngStart();
  EXPECT_FALSE(eng->engwork) << "no start at 0 health";
}

#ifdef RH_VISUALS_SKID
TEST_P(EveryCar, HandbrakeTurnLaysSkidMarksThatGoFiveSecondsLater) {
  ASSERT_TRUE(SpeedUpTo(45));
  driver_inputs::Spac = true;
  Run(1.5f, [&] {
    Pedals(1, 0);
    return true;
  });
  driver_inputs::Spac = false;
  auto marks = [] {
    int n = 0;
    Scene::Current().ForEachObject(false, [&](GameObject* go) {
      n += go->name() == "Mark";
      return true;
    });
    return n;
  };
  EXPECT_GT(marks(), 10) << "the locked rear wheels slide";
  // Braked to a stop: the last marks are laid within a few seconds and each goes 5 s later.
  Run(11.2f, [&] {
    Pedals(0, -1);
    return true;
  });
  EXPECT_EQ(marks(), 0);
}
#endif

INSTANTIATE_TEST_SUITE_P(Cars, EveryCar, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return "car" + std::to_string(info.param); });

TEST_F(DriveTest, TopSpeedsAndPullDifferAndTheHeavyCarIsSlowest) {
  Ground();
  int top[3] = {};
  float toHundred[3] = {};
  for (int n = 0; n < 3; ++n) {
    Car(n, {0, 0.2f, -1950});
    Run(70, [&] {
      Pedals(0, 1);
      top[n] = std::max(top[n], speed->spe);
      if (top[n] < 100) toHundred[n] += kFrame;
      return Position().z < 1950;
    });
    GameObject::Destroy(car);
    Engine::RunFrame(kFrame);
    EXPECT_GE(top[n], 100) << "car " << n;
    EXPECT_LE(top[n], 170) << "car " << n;
  }
  EXPECT_LT(top[2], top[0]);
  EXPECT_LT(top[2], top[1]);
  // The light car pulls clearly ahead of the mid truck, and the heavy one is the last to 100.
  EXPECT_LT(toHundred[1], toHundred[0] * 0.85f);
  EXPECT_LT(toHundred[0], toHundred[2]);
}

TEST_F(DriveTest, BarrierHitsCostNothing) {
  Ground();
  Wall({0, 1, -1900 + 40}, {20, 2, 1}, "barier");
  Car(0, {0, 0.2f, -1900});
  Run(8, [&] {
    Pedals(0, 1);
    return true;
  });
  EXPECT_EQ(damage->hp, 100);
}

}  // namespace
}  // namespace rh::game::testing
