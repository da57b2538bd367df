#include <cmath>

#include "physics_fixture.h"

namespace rh::testing {
namespace {

using Wheels = PhysicsTest;
constexpr float kG = 9.81f;

// Speedometer reading of the game: forward m/s × 4.1, rounded.
int SpeedReading(const TestCar& car) { return static_cast<int>(std::nearbyint(car.forwardSpeed() * 4.1f)); }

TEST_F(Wheels, StaticCompressionMatchesLoadOverSpring) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(4);
  const float expected = TestCar::kMass * kG / (4 * TestCar::kSpring);
  for (WheelCollider* w : car.wheels) {
    ASSERT_TRUE(w->isGrounded());
    // Deflection beyond the target position carries the load.
    float compression = w->suspensionDistance - w->suspensionTravel();
    float deflection = compression - w->targetPosition * w->suspensionDistance;
    EXPECT_NEAR(deflection, expected, 0.1f * expected) << w->gameObject()->name();
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(&hit));
    EXPECT_NEAR(hit.force, TestCar::kMass * kG / 4, 0.1f * TestCar::kMass * kG / 4);
  }
}

struct ParkCase {
  const char* name;
  float slope;      // rise over run
  bool keepAwake;   // wake the body every frame, so the brake alone must hold it
};

class Parked : public Wheels, public ::testing::WithParamInterface<ParkCase> {};

TEST_P(Parked, BrakeHoldsTheCarStill) {
  const ParkCase& p = GetParam();
  const float angle = std::atan(p.slope) * kRad2Deg;
  GameObject* ground = Ground(0, {400, 1, 400});
  const Quat tilt = EulerToQuat({-angle, 0, 0});  // uphill towards +z
  ground->transform().SetPositionAndRotation(tilt * Vec3(0, -0.5f, 0), tilt);
  TestCar car = TestCar::Make({0, 0, 0});
  car.root->transform().SetPositionAndRotation(tilt * Vec3(0, TestCar::RestHeight(), 0), tilt);
  car.SetBrake(3000);
  Seconds(2);  // settle on the springs
  const Vec3 start = car.root->transform().position();
  float maxSpeed = 0;
  for (int i = 0; i < 500; ++i) {  // 10 s
    if (p.keepAwake) car.body->WakeUp();
    Steps(1);
    maxSpeed = std::max(maxSpeed, glm::length(car.velocity()));
    ASSERT_EQ(SpeedReading(car), 0) << "step " << i;
    for (WheelCollider* w : car.wheels) {
      ASSERT_GE(w->rpm(), -1e-3f) << "the brake turned a wheel backward";
      ASSERT_LE(w->rpm(), 1e-3f);
    }
  }
  const Vec3 drift = car.root->transform().position() - start;
  EXPECT_LT(glm::length(drift), 0.01f) << "drift " << drift.x << " " << drift.y << " " << drift.z;
  EXPECT_LT(maxSpeed, 0.02f);
  for (WheelCollider* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(&hit));
    EXPECT_LT(std::abs(hit.forwardSlip), 0.5f);
    EXPECT_LT(std::abs(hit.sidewaysSlip), 0.5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Parked,
                         ::testing::Values(ParkCase{"Flat", 0, false}, ParkCase{"FlatAwake", 0, true},
                                           ParkCase{"Slope10", 0.1f, false},
                                           ParkCase{"Slope10Awake", 0.1f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wheels, SidewaysGripStopsAParkedCarCreeping) {
  // A 10 % slope across the car: only sideways grip holds it (no brake needed for that).
  const float angle = std::atan(0.1f) * kRad2Deg;
  GameObject* ground = Ground(0, {400, 1, 400});
  const Quat tilt = EulerToQuat({0, 0, angle});
  ground->transform().SetPositionAndRotation(tilt * Vec3(0, -0.5f, 0), tilt);
  TestCar car = TestCar::Make({0, 0, 0});
  car.root->transform().SetPositionAndRotation(tilt * Vec3(0, TestCar::RestHeight(), 0), tilt);
  car.SetBrake(3000);
  Seconds(2);
  const Vec3 start = car.root->transform().position();
  for (int i = 0; i < 500; ++i) {
    car.body->WakeUp();
    Steps(1);
  }
  EXPECT_LT(glm::length(car.root->transform().position() - start), 0.01f);
}

TEST_F(Wheels, FreeRollKeepsItsSpeed) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  car.body->SetVelocity({0, 0, 10});
  Seconds(5);
  EXPECT_GE(car.forwardSpeed(), 8.0f);
  EXPECT_LT(std::abs(car.velocity().x), 0.1f);
  for (WheelCollider* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(&hit));
    EXPECT_NEAR(hit.forwardSlip, 0, 0.01f);
    EXPECT_NEAR(hit.sidewaysSlip, 0, 0.01f);
    // Rolling: the surface speed matches the ground speed.
    float surface = w->rpm() * 2 * kPi / 60 * TestCar::kRadius;
    EXPECT_NEAR(surface, car.forwardSpeed(), 0.05f);
  }
}

TEST_F(Wheels, LockedBrakeStopsWithinSlidingDistance) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  const float v0 = 20;
  car.body->SetVelocity({0, 0, v0});
  for (WheelCollider* w : car.wheels) w->omega_ = v0 / TestCar::kRadius;
  const float z0 = car.root->transform().position().z;
  car.SetBrake(5000);
  int steps = 0;
  while (car.forwardSpeed() > 0.01f && steps < 1000) {
    Steps(1);
    ++steps;
    for (WheelCollider* w : car.wheels) ASSERT_GE(w->rpm(), 0.0f);
  }
  Seconds(1);
  // A locked wheel slides at the curve's asymptote value.
  const float mu = car.wheels[0]->forwardAsymptoteValue;
  const float expected = v0 * v0 / (2 * mu * kG);
  const float distance = car.root->transform().position().z - z0;
  EXPECT_NEAR(distance, expected, 0.25f * expected);
  EXPECT_EQ(SpeedReading(car), 0);
  for (WheelCollider* w : car.wheels) EXPECT_EQ(w->rpm(), 0.0f);
}

TEST_F(Wheels, MotorTorqueBelowGripAcceleratesAtTorqueOverRadiusAndMass) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  const float torque = 300;  // per rear wheel
  car.SetMotor(torque);
  Seconds(0.5f);
  const float v1 = car.forwardSpeed();
  Seconds(2);
  const float a = (car.forwardSpeed() - v1) / 2;
  const float expected = 2 * torque / (TestCar::kRadius * TestCar::kMass);
  EXPECT_NEAR(a, expected, 0.15f * expected);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[2]->GetGroundHit(&hit));
  EXPECT_GT(hit.forwardSlip, 0);
  EXPECT_LT(hit.forwardSlip, car.wheels[2]->forwardExtremumSlip);
}

TEST_F(Wheels, TorqueFarAboveGripSpinsTheWheelAndStillDrives) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  car.SetMotor(4000);
  Seconds(1);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[2]->GetGroundHit(&hit));
  EXPECT_GT(hit.forwardSlip, car.wheels[2]->forwardExtremumSlip);
  const float surface = car.wheels[2]->rpm() * 2 * kPi / 60 * TestCar::kRadius;
  EXPECT_GT(surface, car.forwardSpeed() * 1.5f);
  EXPECT_GT(car.forwardSpeed(), 2.0f);
  // Driven rear wheels slip, the free front wheels roll.
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(&hit));
  EXPECT_LT(std::abs(hit.forwardSlip), 0.05f);
}

TEST_F(Wheels, LowSpeedTurnFollowsTheSteeringGeometry) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  const float steer = 20;
  car.SetSteer(steer);
  car.body->SetVelocity({0, 0, 3});
  float sumRadius = 0;
  int samples = 0;
  for (int i = 0; i < 300; ++i) {
    // Hold about 3 m/s.
    car.SetMotor(std::clamp((3 - car.forwardSpeed()) * 400, -200.0f, 200.0f));
    Steps(1);
    if (i >= 100) {
      float yawRate = car.body->angularVelocity().y;
      ASSERT_GT(yawRate, 0) << "steering right turns right";
      sumRadius += glm::length(car.velocity()) / yawRate;
      ++samples;
    }
  }
  const float expected = TestCar::kWheelbase / std::tan(steer * kDeg2Rad);
  EXPECT_NEAR(sumRadius / samples, expected, 0.15f * expected);
}

TEST_F(Wheels, SlipsHaveTheSignAndSizeOfSlipRatioAndAngle) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  car.body->SetVelocity({0, 0, 12});
  car.SetSteer(8);
  car.SetMotor(1500);
  Seconds(1.5f);
  for (WheelCollider* w : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(&hit));
    Vec3 v = car.body->GetPointVelocity(hit.point);
    float vLong = glm::dot(v, hit.forwardDir), vLat = glm::dot(v, hit.sidewaysDir);
    float surface = w->rpm() * 2 * kPi / 60 * w->radius;
    float ratio = (surface - vLong) / std::max(std::abs(surface), std::abs(vLong));
    float angle = std::atan2(vLat, std::abs(vLong));
    EXPECT_NEAR(hit.forwardSlip, ratio, 0.02f) << w->gameObject()->name();
    EXPECT_NEAR(hit.sidewaysSlip, angle, 0.02f) << w->gameObject()->name();
    if (w->motorTorque > 0) {
      EXPECT_GT(hit.forwardSlip, 0.005f);
    }
  }
  // Turning right, the front tyres are pushed out to the left of where they point.
  WheelHit front;
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(&front));
  EXPECT_LT(front.sidewaysSlip, -0.005f);
}

TEST_F(Wheels, NegativeStiffnessGivesNoGripAndNoBlowUp) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  for (WheelCollider* w : car.wheels) {
    w->forwardStiffness = -0.5f;
    w->sidewaysStiffness = -0.5f;
  }
  car.SetMotor(2000);
  car.body->SetVelocity({0, 0, 5});
  Seconds(3);
  EXPECT_TRUE(std::isfinite(car.forwardSpeed()));
  EXPECT_NEAR(car.forwardSpeed(), 5, 0.5f);  // nothing pushes or holds the car
  EXPECT_NEAR(car.root->transform().position().y, TestCar::RestHeight(), 0.2f);
}

TEST_F(Wheels, WheelInTheAirIsNotGroundedAndHangsFullyExtended) {
  TestCar car = TestCar::Make({0, 10, 0});
  car.body->useGravity = false;
  car.SetMotor(100);
  Steps(10);
  for (WheelCollider* w : car.wheels) {
    EXPECT_FALSE(w->isGrounded());
    EXPECT_FALSE(w->GetGroundHit(nullptr));
    EXPECT_FLOAT_EQ(w->suspensionTravel(), w->suspensionDistance);
  }
  EXPECT_GT(car.wheels[2]->rpm(), 0);
  Vec3 pos;
  Quat rot;
  car.wheels[0]->GetWorldPose(&pos, &rot);
  EXPECT_NEAR(pos.y, 10 - car.wheels[0]->suspensionDistance, 1e-3f);
}

}  // namespace
}  // namespace rh::testing
