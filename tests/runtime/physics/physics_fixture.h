#pragma once
// Small scenes for the physics tests: a ground, boxes, a test car.
#include <gtest/gtest.h>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/physics_module.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"

namespace rh::testing {

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallPhysics(); }

  static constexpr float kStep = 0.02f;
  // Runs physics steps of 0.02 s through the frame loop.
  static void Steps(int n) {
    for (int i = 0; i < n; ++i) Engine::RunFrame(kStep);
  }
  static void Seconds(float s) { Steps(static_cast<int>(s / kStep + 0.5f)); }

  // A flat static box whose top is at height `top` (default 0), 4 km wide.
  static GameObject* Ground(float top = 0, const Vec3& size = {4000, 1, 4000}) {
    GameObject* g = GameObject::Create("Ground");
    g->transform().SetPosition({0, top - size.y * 0.5f, 0});
    g->AddComponent<BoxCollider>()->size = size;
    return g;
  }

  static GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size, float mass) {
    GameObject* b = GameObject::Create(name);
    b->transform().SetPosition(pos);
    b->AddComponent<BoxCollider>()->size = size;
    if (mass > 0) b->AddComponent<Rigidbody>()->mass = mass;
    return b;
  }
};

// The test car: a 1000 kg body box, four wheels of radius 0.35 m, wheelbase 2.6 m, track 1.6 m,
// centre of mass at the body's origin, friction extremum value 1 and stiffness 1.
struct TestCar {
  GameObject* root = nullptr;
  Rigidbody* body = nullptr;
  WheelCollider* wheels[4] = {};  // front left, front right, rear left, rear right
  static constexpr float kMass = 1000;
  static constexpr float kRadius = 0.35f;
  static constexpr float kWheelbase = 2.6f;
  static constexpr float kSpring = 35000;

  static TestCar Make(const Vec3& pos, float yawDegrees = 0) {
    TestCar c;
    c.root = GameObject::Create("Car");
    c.root->transform().SetPositionAndRotation(pos, EulerToQuat({0, yawDegrees, 0}));
    auto* box = c.root->AddComponent<BoxCollider>();
    box->size = {1.7f, 0.6f, 4.0f};
    box->center = {0, 0.3f, 0};
    c.body = c.root->AddComponent<Rigidbody>();
    c.body->mass = kMass;
    c.body->SetCenterOfMass({0, 0, 0});
    const float x = 0.8f, z = kWheelbase / 2;
    const Vec3 mounts[4] = {{-x, 0, z}, {x, 0, z}, {-x, 0, -z}, {x, 0, -z}};
    for (int i = 0; i < 4; ++i) {
      GameObject* w = GameObject::Create(i < 2 ? "FrontWheel" : "RearWheel");
      w->transform().SetParent(&c.root->transform(), false);
      w->transform().SetLocalPosition(mounts[i]);
      WheelCollider* wc = w->AddComponent<WheelCollider>();
      wc->radius = kRadius;
      wc->suspensionDistance = 0.3f;
      wc->spring = kSpring;
      wc->damper = 4500;
      wc->targetPosition = 0.5f;
      c.wheels[i] = wc;
    }
    return c;
  }
  // Mount height above flat ground at which the car rests near its target position.
  static float RestHeight() { return kRadius + 0.15f; }
  Vec3 velocity() const { return body->velocity(); }
  float forwardSpeed() const { return glm::dot(body->velocity(), root->transform().forward()); }
  void SetBrake(float torque) {
    for (auto* w : wheels) w->brakeTorque = torque;
  }
  void SetMotor(float torque) {  // rear-wheel drive
    wheels[2]->motorTorque = wheels[3]->motorTorque = torque;
  }
  void SetSteer(float degrees) { wheels[0]->steerAngle = wheels[1]->steerAngle = degrees; }
};

}  // namespace rh::testing
