/*
 * Drives simulated cars through the physics engine and compares what their wheel colliders report
 * with hand-worked mechanics: spring load, grip, braking distance, slip and steering radius. A
 * typical test lays ground, makes a car, lets it settle, sets speed or torque, advances time and
 * then reads the body and each wheel's ground hit. Reading too early would measure the settling,
 * so most measurements start after a pause. Parameterised fixtures repeat one scenario for parked
 * cars, for parts switched off and on, and for cars posed from outside. Wheels 0 and 1 are the
 * front pair; the motor drives the rear pair.
 */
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
  // Each of the four springs carries a quarter of the weight, so by Hooke's law it gives way by m
  // * g / (4 * k).
  const float expected = TestCar::kMass * kG / (4 * TestCar::kSpring);
  for (WheelCollider* w : car.wheels) {
    ASSERT_TRUE(w->isGrounded());
    // Deflection beyond the target position carries the load.
    float compression = w->suspensionDistance - w->suspensionTravel();
    // Example: with suspensionDistance 0.2, targetPosition 0.5 and a travel of 0.07, the
    // compression is 0.13 and the deflection that bears load is 0.13 - 0.1 = 0.03.
    float deflection = compression - w->targetPosition * w->suspensionDistance;
    EXPECT_NEAR(deflection, expected, 0.1f * expected) << w->gameObject()->name();
    WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(&hit));
    EXPECT_NEAR(hit.force, TestCar::kMass * kG / 4, 0.1f * TestCar::kMass * kG / 4);
  }
}

struct ParkCase {
  const char* name;
  // A slope of 0.1 is a 10 % grade, about 5.7 degrees once atan has turned it into an angle.
  float slope;      // rise over run
  bool keepAwake;   // wake the body every frame, so the brake alone must hold it
};

class Parked : public Wheels, public ::testing::WithParamInterface<ParkCase> {};

TEST_P(Parked, BrakeHoldsTheCarStill) {
  const ParkCase& p = GetParam();
  const float angle = std::atan(p.slope) * kRad2Deg;
  GameObject* ground = Ground(0, {400, 1, 400});
  const Quat tilt = EulerToQuat({-angle, 0, 0});  // uphill towards +z
  // The slab is 1 m thick. Shifting its centre by half of that along its own tilted normal keeps
  // the top face through the origin, so the car's rest height can be measured from there along the
  // same normal.
  ground->transform().SetPositionAndRotation(tilt * Vec3(0, -0.5f, 0), tilt);
  TestCar car = TestCar::Make({0, 0, 0});
  car.root->transform().SetPositionAndRotation(tilt * Vec3(0, TestCar::RestHeight(), 0), tilt);
  car.SetBrake(3000);
  Seconds(2);  // settle on the springs
  // Taken after settling, so that the sinking onto the springs does not count as drift.
  const Vec3 start = car.root->transform().position();
  float maxSpeed = 0;
  for (int i = 0; i < 500; ++i) {  // 10 s
    // A sleeping body cannot move and would hide a slow creep, so it is woken before every step.
    if (p.keepAwake) car.body->WakeUp();
    Steps(1);
    // The peak is kept because a car that rocks to and fro could end where it began and pass the
    // drift check.
    maxSpeed = std::max(maxSpeed, glm::length(car.velocity()));
    // The reading rounds to 0 up to about 0.12 m/s (0.12 * 4.1 = 0.49), so this is looser than the
    // peak speed limit checked after the loop.
    ASSERT_EQ(SpeedReading(car), 0) << "step " << i;
    for (WheelCollider* w : car.wheels) {
      // Brake torque may bring the spin to zero but must not carry on past it; the small band
      // allows for rounding.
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

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Parked,
                         ::testing::Values(ParkCase{"Flat", 0, false}, ParkCase{"FlatAwake", 0, true},
                                           ParkCase{"Slope10", 0.1f, false},
                                           ParkCase{"Slope10Awake", 0.1f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wheels, SidewaysGripStopsAParkedCarCreeping) {
  // A 10 % slope across the car: only sideways grip holds it (no brake needed for that).
  const float angle = std::atan(0.1f) * kRad2Deg;
  GameObject* ground = Ground(0, {400, 1, 400});
  // Tilting about z, the car's long axis, makes the slope run across the car, where the pull of
  // gravity is at right angles to the rolling direction.
  const Quat tilt = EulerToQuat({0, 0, angle});
  ground->transform().SetPositionAndRotation(tilt * Vec3(0, -0.5f, 0), tilt);
  TestCar car = TestCar::Make({0, 0, 0});
  car.root->transform().SetPositionAndRotation(tilt * Vec3(0, TestCar::RestHeight(), 0), tilt);
  car.SetBrake(3000);
  Seconds(2);
  const Vec3 start = car.root->transform().position();
  for (int i = 0; i < 500; ++i) {
    // As in the parked cases, sleep must not be what holds the car.
    car.body->WakeUp();
    Steps(1);
  }
  EXPECT_LT(glm::length(car.root->transform().position() - start), 0.01f);
}

TEST_F(Wheels, FreeRollKeepsItsSpeed) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  // Only the body gets a speed here. The wheels stand still and are spun up by friction with the
  // road, which costs the car a little speed; the 8 m/s limit leaves room for that.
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
    // Revolutions per minute become radians per second with 2 * pi / 60, and times the radius that
    // is the speed of the tread.
    EXPECT_NEAR(surface, car.forwardSpeed(), 0.05f);
  }
}

TEST_F(Wheels, LockedBrakeStopsWithinSlidingDistance) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  const float v0 = 20;
  car.body->SetVelocity({0, 0, v0});
  // The wheels start at rolling speed, so the slide begins with the brake and not with a spin-up
  // from rest.
  for (WheelCollider* w : car.wheels) w->omega_ = v0 / TestCar::kRadius;
  const float z0 = car.root->transform().position().z;
  car.SetBrake(5000);
  int steps = 0;
  // The step cap, 20 s at 0.02 s a step, ends the loop if the car does not come to rest, and the
  // checks below then fail.
  while (car.forwardSpeed() > 0.01f && steps < 1000) {
    Steps(1);
    ++steps;
    // Checked at each step, since a wheel that briefly turns backward could be at zero again by
    // the end.
    for (WheelCollider* w : car.wheels) ASSERT_GE(w->rpm(), 0.0f);
  }
  // One more second with the brake on lets any leftover creep show up in the distance and the
  // final readings.
  Seconds(1);
  // A locked wheel slides at the curve's asymptote value.
  const float mu = car.wheels[0]->forwardAsymptoteValue;
  // Friction mu * g slows the car evenly, which gives v0² / (2 * mu * g). With mu = 0.5 that would
  // be 400 / 9.81, about 40.8 m.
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
  // Skips the moment in which the torque sets in and the body pitches, so that the two speeds span
  // steady acceleration.
  Seconds(0.5f);
  const float v1 = car.forwardSpeed();
  Seconds(2);
  const float a = (car.forwardSpeed() - v1) / 2;
  // Two driven wheels each push with torque / radius. The wheels' own inertia is left out of the
  // formula, which the 15 % tolerance has to cover.
  const float expected = 2 * torque / (TestCar::kRadius * TestCar::kMass);
  EXPECT_NEAR(a, expected, 0.15f * expected);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[2]->GetGroundHit(&hit));
  EXPECT_GT(hit.forwardSlip, 0);
  // Below the extremum slip the tyre is still on the rising part of its curve, where the road can
  // take up the whole torque.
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
  // A tread 1.5 times as fast as the car means a slip ratio of at least (1.5 - 1) / 1.5, about
  // 0.33.
  EXPECT_GT(surface, car.forwardSpeed() * 1.5f);
  EXPECT_GT(car.forwardSpeed(), 2.0f);
  // Driven rear wheels slip, the free front wheels roll.
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(&hit));
  // The hit was overwritten with the front wheel's contact just before, so this no longer speaks
  // of the driven wheel.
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
    // The first 100 steps, 2 s, are left out while the car swings into its steady circle.
    if (i >= 100) {
      float yawRate = car.body->angularVelocity().y;
      ASSERT_GT(yawRate, 0) << "steering right turns right";
      // On a circle the radius is speed over yaw rate in radians per second: 3 m/s at 0.4 rad/s
      // gives 7.5 m. The assertion above also keeps the divisor from being zero.
      sumRadius += glm::length(car.velocity()) / yawRate;
      ++samples;
    }
  }
  // At low speed the tyres hardly slip sideways, so geometry alone sets the circle: wheelbase /
  // tan(20°), about 2.75 wheelbases.
  const float expected = TestCar::kWheelbase / std::tan(steer * kDeg2Rad);
  EXPECT_NEAR(sumRadius / samples, expected, 0.15f * expected);
}

// Cruise at `speed` m/s on the rear wheels.
void HoldSpeed(TestCar& car, float speed) {
  // Proportional control: 0.5 m/s too slow asks for a torque of 200, and from 1 m/s of error on
  // the clamp holds it at 400. Too fast gives a negative torque, which slows the car.
  car.SetMotor(std::clamp((speed - car.forwardSpeed()) * 400, -400.0f, 400.0f));
}

TEST_F(Wheels, ZeroSteeringKeepsTheLineOverAKilometre) {
  Ground();
  // The long run-up side matters: after 2 s at 16.7 m/s the measured kilometre goes from about z =
  // -1067 to -67.
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), -1100});
  Seconds(1);
  const float v = 60 / 3.6f;
  car.body->SetVelocity({0, 0, v});
  for (WheelCollider* w : car.wheels) w->omega_ = v / TestCar::kRadius;
  Seconds(2);  // settled at speed
  const Vec3 p0 = car.root->transform().position();
  while (car.root->transform().position().z < p0.z + 1000) {
    HoldSpeed(car, v);
    Steps(1);
  }
  const Vec3 p1 = car.root->transform().position();
  // No steering is ever set, so any sideways offset comes from the solver treating left and right
  // unequally.
  EXPECT_NEAR(p1.x, p0.x, 0.01f) << "drift over " << p1.z - p0.z << " m";
}

TEST_F(Wheels, AMirroredStartDrivesTheMirroredPath) {
  // Two cars, each the other's mirror image in x = 0 (the same wheel order, so the solve sees
  // them mirrored): a turn with a throttle and a brake on the way.
  Ground();
  TestCar a = TestCar::Make({5, TestCar::RestHeight(), 0}, 10);
  TestCar b = TestCar::Make({-5, TestCar::RestHeight(), 0}, -10);
  Seconds(1);
  a.body->SetVelocity(a.root->transform().forward() * 12.0f);
  b.body->SetVelocity(b.root->transform().forward() * 12.0f);
  for (int i = 0; i < 600; ++i) {
    // The run holds 6 s of turning one way, then a gentler turn the other way; the throttle covers
    // the first 4 s and the brake roughly the last 3 s.
    float steer = i < 300 ? 12.0f : -4.0f;
    a.SetSteer(steer);
    // Mirroring in x flips the sign of steering and heading, while torque and brake stay as they
    // are.
    b.SetSteer(-steer);
    float torque = i < 200 ? 300.0f : 0.0f;
    a.SetMotor(torque);
    b.SetMotor(torque);
    a.SetBrake(i > 450 ? 800.0f : 0.0f);
    b.SetBrake(i > 450 ? 800.0f : 0.0f);
    Steps(1);
  }
  const Vec3 pa = a.root->transform().position(), pb = b.root->transform().position();
  // Two cars that stood still would mirror each other perfectly, so the path must be shown to have
  // some length.
  EXPECT_GT(glm::length(pa - Vec3(5, 0, 0)), 20.0f) << "the cars went somewhere";
  EXPECT_NEAR(pa.x, -pb.x, 0.01f);
  EXPECT_NEAR(pa.z, pb.z, 0.01f);
  const float yawA = a.root->transform().eulerAngles().y, yawB = b.root->transform().eulerAngles().y;
  // Mirrored yaws add up to zero or to a full turn: 30 and 330 make 360, which remainder brings
  // back to 0.
  EXPECT_NEAR(std::remainder(yawA + yawB, 360.0f), 0.0f, 0.05f);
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
    // The velocity at the contact point includes the body's rotation, so in a turn it differs from
    // wheel to wheel.
    Vec3 v = car.body->GetPointVelocity(hit.point);
    float vLong = glm::dot(v, hit.forwardDir), vLat = glm::dot(v, hit.sidewaysDir);
    float surface = w->rpm() * 2 * kPi / 60 * w->radius;
    // Dividing by the larger of the two speeds covers driving and braking alike: a tread at 13 m/s
    // over ground passing at 12 m/s gives 1 / 13, about 0.077.
    float ratio = (surface - vLong) / std::max(std::abs(surface), std::abs(vLong));
    // The absolute value keeps the angle's sign tied to the sideways motion alone, whichever way
    // the wheel rolls.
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
  // Stiffness scales tyre grip and not the spring, so the car must still stand at its usual
  // height.
  EXPECT_NEAR(car.root->transform().position().y, TestCar::RestHeight(), 0.2f);
}

TEST_F(Wheels, WheelInTheAirIsNotGroundedAndHangsFullyExtended) {
  TestCar car = TestCar::Make({0, 10, 0});
  // Without gravity the car stays at y = 10, which the pose check at the end relies on.
  car.body->useGravity = false;
  car.SetMotor(100);
  Steps(10);
  for (WheelCollider* w : car.wheels) {
    EXPECT_FALSE(w->isGrounded());
    EXPECT_FALSE(w->GetGroundHit(nullptr));
    EXPECT_FLOAT_EQ(w->suspensionTravel(), w->suspensionDistance);
  }
  // With no road to resist it, the motor torque goes into spinning the driven wheel.
  EXPECT_GT(car.wheels[2]->rpm(), 0);
  Vec3 pos;
  Quat rot;
  car.wheels[0]->GetWorldPose(&pos, &rot);
  EXPECT_NEAR(pos.y, 10 - car.wheels[0]->suspensionDistance, 1e-3f);
}

struct WheelSwitchCase {
  const char* name;
  // Selects what gets switched: the whole car object, its rigidbody component, or the four wheel
  // objects one by one.
  enum What { Car, Rigidbody, Wheels } what;
};
class WheelsSwitched : public Wheels, public ::testing::WithParamInterface<WheelSwitchCase> {};

// Switched off while driving and back on: no wheel remembers the road it left.
TEST_P(WheelsSwitched, NoStaleWheelStateAfterOffAndOn) {
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  car.body->SetVelocity({0, 0, 10});
  car.SetMotor(300);
  Seconds(1);
  for (WheelCollider* w : car.wheels) ASSERT_TRUE(w->isGrounded());
  // The wheels must really be turning beforehand, or the zero readings later would prove nothing.
  ASSERT_GT(car.wheels[0]->rpm(), 100);
  auto setOn = [&](bool on) {
    switch (GetParam().what) {
      case WheelSwitchCase::Car: car.root->SetActive(on); break;
      case WheelSwitchCase::Rigidbody: car.body->SetEnabled(on); break;
      case WheelSwitchCase::Wheels:
        for (WheelCollider* w : car.wheels) w->gameObject()->SetActive(on);
        break;
    }
  };
  auto expectNoContact = [&](const char* when) {
    for (WheelCollider* w : car.wheels) {
      EXPECT_FALSE(w->isGrounded()) << when;
      EXPECT_FALSE(w->GetGroundHit(nullptr)) << when;
      EXPECT_EQ(w->rpm(), 0) << when;
      EXPECT_FLOAT_EQ(w->suspensionTravel(), w->suspensionDistance) << when;
    }
  };
  // Torque left on would spin the hanging wheels once steps run again, and the last check expects
  // 0 rpm.
  car.SetMotor(0);
  setOn(false);
  // Checked before any step, so switching off must itself clear the contact and spin.
  expectNoContact("off");
  Steps(3);
  expectNoContact("off, after steps");
  // Lifted while off: back on in the air, it finds no ground and hangs.
  car.root->transform().SetPosition({0, 10, 0});
  setOn(true);
  expectNoContact("back on");
  car.body->useGravity = false;
  Steps(3);
  expectNoContact("back on in the air");
  // With just the wheels switched, the body stayed on and may keep its motion; in the other two
  // cases it was off and must come back at rest.
  if (GetParam().what != WheelSwitchCase::Wheels) {
    EXPECT_EQ(car.velocity(), Vec3(0));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WheelsSwitched,
                         ::testing::Values(WheelSwitchCase{"Car", WheelSwitchCase::Car},
                                           WheelSwitchCase{"Rigidbody", WheelSwitchCase::Rigidbody},
                                           WheelSwitchCase{"Wheels", WheelSwitchCase::Wheels}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wheels, DestroyedGroundReadsAsNoneAndTheCarFalls) {
  GameObject* ground = Ground(0, {40, 1, 40});
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  Seconds(1);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(&hit));
  ASSERT_EQ(hit.collider, ground->GetComponent<Collider>());
  GameObject::Destroy(ground);
  Engine::RunFrame(0);  // the end of this frame destroys it, before any step
  // No step has run since, so the stored contact still counts as a hit, but its collider must read
  // as null instead of pointing at the destroyed object.
  ASSERT_TRUE(car.wheels[0]->GetGroundHit(&hit));
  EXPECT_EQ(hit.collider, nullptr);
  Seconds(1);
  EXPECT_FALSE(car.wheels[0]->isGrounded());
  // Free fall covers about 4.9 m in a second, so -2 leaves a wide margin.
  EXPECT_LT(car.root->transform().position().y, -2);
}

struct KinematicCase {
  const char* name;
  float speed;       // m/s along the car's forward axis
  bool movePosition; // posed with MovePosition, else through its transform
};
class KinematicWheels : public Wheels, public ::testing::WithParamInterface<KinematicCase> {};

// Another player's car: a kinematic body posed every step. Its wheels find the road, spin with it
// and bounce over a loose plank without pushing it.
TEST_P(KinematicWheels, PosedCarReportsContactAndSpinButPushesNothing) {
  const KinematicCase& p = GetParam();
  Ground();
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  car.body->isKinematic = true;
  // Puts the plank on the side the car is heading for, at z = 12 or z = -12. Its box reaches from
  // x = 0.3 to 1.3, and its top lies 0.1 m above the road.
  const float dir = p.speed > 0 ? 1.0f : -1.0f;
  GameObject* plank = Box("Plank", {0.8f, 0.05f, 12 * dir}, {1, 0.1f, 0.6f}, 5);
  Seconds(2);
  auto* plankBody = plank->GetComponent<Rigidbody>();
  const Vec3 plankAt = plank->transform().position();
  // Rolling without slip: at 10 m/s a radius of 0.5 would give 20 rad/s, about 191 rpm.
  const float expectedRpm = p.speed / TestCar::kRadius * 60 / (2 * kPi);
  bool overPlank = false;
  float startSpin = 0;
  for (int i = 0; i < 150; ++i) {  // 3 s
    // Using i + 1 makes the first pose already one step ahead of the start, so the car has its
    // full speed from the first step.
    const Vec3 pose{0, TestCar::RestHeight(), p.speed * kStep * static_cast<float>(i + 1)};
    if (p.movePosition)
      car.body->MovePosition(pose);
    else
      car.root->transform().SetPosition(pose);
    Steps(1);
    ASSERT_NEAR(plank->transform().position().y, plankAt.y, 1e-3f) << "step " << i;
    ASSERT_LT(glm::length(plankBody->velocity()), 1e-3f) << "step " << i;
    for (WheelCollider* w : car.wheels) {
      WheelHit hit;
      ASSERT_TRUE(w->GetGroundHit(&hit)) << w->gameObject()->name() << " step " << i;
      EXPECT_NEAR(hit.forwardSlip, 0, 1e-3f);
      // The surface speed is the body's speed along the rolling direction (which tilts on the
      // plank's edge).
      const float rolling = p.speed * hit.forwardDir.z / TestCar::kRadius * 60 / (2 * kPi);
      ASSERT_NEAR(w->rpm(), rolling, 0.01f * std::abs(expectedRpm)) << "step " << i;
      // On the plank's edge the contact normal leans, so the flat-ground values below do not apply
      // there.
      if (hit.normal.y < 0.999f) continue;
      ASSERT_NEAR(w->rpm(), expectedRpm, 0.01f * std::abs(expectedRpm)) << "step " << i;
      EXPECT_NEAR(hit.sidewaysSlip, 0, 1e-3f);
      if (hit.collider && hit.collider->gameObject() == plank) {
        overPlank = true;
        // The plank lifts the wheel by its height; the spring carries that much more.
        EXPECT_NEAR(w->suspensionTravel(), TestCar::RestHeight() - TestCar::kRadius - 0.1f, 0.01f);
        EXPECT_NEAR(hit.force, TestCar::kSpring * 0.1f, 0.02f * TestCar::kSpring * 0.1f);
      } else {
        EXPECT_NEAR(w->suspensionTravel(), TestCar::RestHeight() - TestCar::kRadius, 0.01f);
        // The expected force is zero, so the tolerance is taken from the load on the plank
        // instead.
        EXPECT_NEAR(hit.force, 0, 0.01f * TestCar::kSpring * 0.1f);
      }
    }
    if (i == 0) startSpin = car.wheels[0]->spinAngle_;
  }
  // Guards against a run in which no wheel met the plank and its checks were silently skipped.
  EXPECT_TRUE(overPlank);
  EXPECT_NE(car.wheels[0]->spinAngle_, startSpin);
  // Standing still: the wheels stop at once and keep their contact.
  Steps(3);
  for (WheelCollider* w : car.wheels) {
    EXPECT_TRUE(w->isGrounded());
    EXPECT_EQ(w->rpm(), 0);
  }
  EXPECT_EQ(car.velocity(), Vec3(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, KinematicWheels,
                         ::testing::Values(KinematicCase{"Forward", 10, false},
                                           KinematicCase{"BackwardMoved", -5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Wheels, KinematicCarInTheAirHangsItsWheels) {
  Ground();
  TestCar car = TestCar::Make({0, 5, 0});
  car.body->isKinematic = true;
  for (int i = 0; i < 10; ++i) {
    // 0.2 m a step is 10 m/s, and at 5 m up the road is out of the wheels' reach.
    car.root->transform().SetPosition({0, 5, 0.2f * static_cast<float>(i)});
    Steps(1);
  }
  for (WheelCollider* w : car.wheels) {
    EXPECT_FALSE(w->isGrounded());
    EXPECT_FLOAT_EQ(w->suspensionTravel(), w->suspensionDistance);
  }
}

}  // namespace
}  // namespace rh::testing
