/*
 * Ties a collider's life to the physics world. Enabling adds it, disabling removes it, and the
 * destructor removes one that still holds a record. Bounds are read back through that record, so
 * they follow the world's pose rather than the object's transform. The wheel's friction setters
 * only copy curve values into its flat fields.
 */
#include "runtime/physics/collider.h"

#include "runtime/core/game_object.h"
#include "runtime/physics/bullet_convert.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"

namespace rh {

using physics_detail::PhysicsWorld;

// Leaves rec_ null: the record belongs to the source, and a copy gets its own place in the world
// when enabled.
Collider::Collider(const Collider& o)
    : Component(o), isTrigger(o.isTrigger), friction(o.friction), bounciness(o.bounciness) {}

Collider::~Collider() {
  if (rec_) PhysicsWorld::Get().RemoveCollider(this);
}

Rigidbody* Collider::attachedRigidbody() const {
  GameObject* go = gameObject();
  return go ? go->GetComponentInParent<Rigidbody>() : nullptr;
}

void Collider::GetWorldBounds(Vec3* min, Vec3* max) const {
  *min = *max = Vec3(0);
  if (!rec_) return;
  btVector3 lo, hi;
  if (rec_->object) {
    rec_->object->getCollisionShape()->getAabb(rec_->object->getWorldTransform(), lo, hi);
  } else if (rec_->body && rec_->body->body && rec_->childIndex >= 0) {
    // A body's child shape has no object of its own, so its pose is composed: an unrotated body at
    // x = 10 with the child at x = 2 gives 12.
    btTransform t = rec_->body->body->getWorldTransform() * rec_->localInBody;
    rec_->shape->shape->getAabb(t, lo, hi);
  } else {
    return;
  }
  *min = physics_detail::ToGlm(lo);
  *max = physics_detail::ToGlm(hi);
}

void Collider::OnEnable() { PhysicsWorld::Get().AddCollider(this); }
void Collider::OnDisable() { PhysicsWorld::Get().RemoveCollider(this); }

void WheelCollider::SetForwardFriction(const WheelFrictionCurve& c) {
  forwardExtremumSlip = c.extremumSlip;
  forwardExtremumValue = c.extremumValue;
  forwardAsymptoteSlip = c.asymptoteSlip;
  forwardAsymptoteValue = c.asymptoteValue;
  forwardStiffness = c.stiffness;
}

void WheelCollider::SetSidewaysFriction(const WheelFrictionCurve& c) {
  sidewaysExtremumSlip = c.extremumSlip;
  sidewaysExtremumValue = c.extremumValue;
  sidewaysAsymptoteSlip = c.asymptoteSlip;
  sidewaysAsymptoteValue = c.asymptoteValue;
  sidewaysStiffness = c.stiffness;
}

}  // namespace rh
