#pragma once
// A physics wheel: a ray-cast suspension with a tyre, on an object below a Rigidbody (the car
// body). The wheel hangs from its mount (the object's position plus `center`) along the body's
// down axis; its centre travels from the mount (fully compressed) to suspensionDistance below it
// (fully extended). The spring pushes towards targetPosition (0 extended, 1 compressed), the
// damper resists the travel speed, and the suspension never pulls the body down.
//
// The tyre's grip follows the forward and sideways friction curves times the load on the wheel.
// Forward slip is the slip ratio (wheel surface speed − ground speed) / the larger of the two, in
// -1..1: positive while driving the car, negative while braking, -1 for a locked wheel. Sideways
// slip is the slip angle in radians, positive while the contact slides to the wheel's right.
// Both read 0 when rolling freely. At a standstill the tyre grips up to its friction limit, so a
// parked car does not creep, and the brake only ever slows the wheel towards 0 rpm.
//
// On a kinematic body (another player's car, posed every step) the wheel finds the ground, hangs
// at the travel the pose gives it and rolls with the body's motion over the step, but applies no
// force to anything: motor and brake torque do nothing, the load reads the spring force of that
// travel and the forward slip reads 0.
//
// A wheel that leaves its body (the wheel, its body or the car switched off) reads as lifted and
// still: no ground hit, 0 rpm, fully extended; the first step back finds the ground again.
//
// Units: kilograms, metres, newtons, newton-metres, degrees, rpm.
#include "runtime/core/math.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/wheel_friction_curve.h"

namespace rh {

class Collider;

struct WheelHit {
  Vec3 point{0};         // contact point on the ground
  Vec3 normal{0};        // ground normal there
  Vec3 forwardDir{0};    // rolling direction in the ground plane
  Vec3 sidewaysDir{0};   // the wheel's right in the ground plane
  float forwardSlip = 0;
  float sidewaysSlip = 0;
  float force = 0;  // suspension load, newtons
  Collider* collider = nullptr;
};

class WheelCollider : public Collider {
 public:
  // --- fields ---
  float mass = 20;                // kg, sets the wheel's spin inertia (½·m·r²)
  float radius = 0.5f;            // m
  float suspensionDistance = 0.3f;  // m of travel
  float spring = 35000;           // N/m
  float damper = 4500;            // N·s/m
  float targetPosition = 0.5f;    // 0..1
  float wheelDampingRate = 0.25f; // N·m per rad/s of spin, slows a free wheel
  // Friction curves, field by field as the scene sets them (see forwardFriction() below).
  float forwardExtremumSlip = 0.4f, forwardExtremumValue = 1.0f;
  float forwardAsymptoteSlip = 0.8f, forwardAsymptoteValue = 0.5f, forwardStiffness = 1.0f;
  float sidewaysExtremumSlip = 0.2f, sidewaysExtremumValue = 1.0f;
  float sidewaysAsymptoteSlip = 0.5f, sidewaysAsymptoteValue = 0.75f, sidewaysStiffness = 1.0f;
  Vec3 center{0};                 // mount offset in the object's space

  // --- driving inputs (kept until changed) ---
  float motorTorque = 0;  // N·m, positive drives forward
  float brakeTorque = 0;  // N·m, values below 0 read as 0
  float steerAngle = 0;   // degrees about the body's up axis, positive turns right

  // --- friction curves as a whole ---
  WheelFrictionCurve forwardFriction() const {
    return {forwardExtremumSlip, forwardExtremumValue, forwardAsymptoteSlip,
            forwardAsymptoteValue, forwardStiffness};
  }
  void SetForwardFriction(const WheelFrictionCurve& c);
  WheelFrictionCurve sidewaysFriction() const {
    return {sidewaysExtremumSlip, sidewaysExtremumValue, sidewaysAsymptoteSlip,
            sidewaysAsymptoteValue, sidewaysStiffness};
  }
  void SetSidewaysFriction(const WheelFrictionCurve& c);

  // --- state ---
  float rpm() const { return rpm_; }  // negative when turning backward
  bool isGrounded() const { return grounded_; }
  bool GetGroundHit(WheelHit* hit) const;
  // World pose of the wheel: centre at the current suspension travel, turned by the steer angle
  // and by the spin.
  void GetWorldPose(Vec3* position, Quat* rotation) const;
  // Suspension travel from the mount to the wheel centre, metres (0 fully compressed).
  float suspensionTravel() const { return travel_; }

  ColliderKind kind() const override { return ColliderKind::Wheel; }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<WheelCollider>(*this);
  }
  const char* TypeName() const override { return "WheelCollider"; }

  // --- callbacks ---
  void OnDisable() override;

  // --- physics side (state of the last step) ---
  float omega_ = 0;        // spin, rad/s
  float rpm_ = 0;
  float spinAngle_ = 0;    // degrees
  float travel_ = 0;
  float lamF_ = 0, lamS_ = 0;  // forward and sideways friction impulses of the last step (N·s)
  float slopeF_ = 1, slopeS_ = 1;  // how fast their residuals grew with the impulse there
  bool grounded_ = false;
  WheelHit hit_;
  Ref<Collider> hitCollider_;
  // Pose of the body when the wheel was last stepped, to place the wheel between steps.
  Vec3 mountLocal_{0};
  // Lifted and still: no contact, no spin, fully extended.
  void ClearState();
};

}  // namespace rh
