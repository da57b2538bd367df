#pragma once
// Holds the object's Rigidbody to `connectedBody` (or to the world when null) in the relative
// pose they had when the joint came to life. When the force it carries goes above breakForce
// newtons, or its torque above breakTorque newton-metres, the joint breaks: every component on
// the object gets OnJointBreak(force that broke it) after the step and the joint is destroyed.
// The two joined bodies do not collide with each other.
#include <limits>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {

class Rigidbody;
namespace physics_detail {
struct JointRec;
}

class FixedJoint : public Behaviour<FixedJoint> {
 public:
  FixedJoint() = default;
  FixedJoint(const FixedJoint& o);
  ~FixedJoint() override;

  // --- fields ---
  Ref<Rigidbody> connectedBody;  // null: the world
  float breakForce = std::numeric_limits<float>::infinity();
  float breakTorque = std::numeric_limits<float>::infinity();

  // --- state ---
  bool broken() const { return broken_; }
  // Force and torque the joint carried in the last step (newtons, newton-metres, at the anchor).
  float currentForce() const { return currentForce_; }
  float currentTorque() const { return currentTorque_; }

  // --- callbacks ---
  void OnEnable() override;
  void OnDisable() override;

  // --- physics side ---
  physics_detail::JointRec* rec_ = nullptr;
  bool broken_ = false;
  float currentForce_ = 0, currentTorque_ = 0;
};

}  // namespace rh
