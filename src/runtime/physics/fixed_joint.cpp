/*
 * Keeps the joint in the physics world while it is enabled, with the destructor as a last resort.
 */
#include "runtime/physics/fixed_joint.h"

#include "runtime/physics/physics_world.h"
#include "runtime/physics/rigidbody.h"

namespace rh {

using physics_detail::PhysicsWorld;

// Copies the settings only: rec_, broken_ and the last loads start afresh.
FixedJoint::FixedJoint(const FixedJoint& o)
    : Behaviour<FixedJoint>(o),
      connectedBody(o.connectedBody),
      breakForce(o.breakForce),
      breakTorque(o.breakTorque) {}

FixedJoint::~FixedJoint() {
  if (rec_) PhysicsWorld::Get().RemoveJoint(this);
}

void FixedJoint::OnEnable() { PhysicsWorld::Get().AddJoint(this); }
void FixedJoint::OnDisable() { PhysicsWorld::Get().RemoveJoint(this); }

}  // namespace rh
