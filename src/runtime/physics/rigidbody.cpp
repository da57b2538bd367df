/*
 * Passes a component's motion, forces and pose requests to the Bullet body that the physics world
 * keeps for it. Enabling registers the component and disabling removes it; in between, rec_ leads
 * to the world's record and its Bullet body. Velocity setters keep a pending copy and also write
 * to a live dynamic body, while getters prefer Bullet's value. Forces go straight to Bullet and
 * are dropped when there is no body or it is kinematic. Moves are left in the record for the
 * physics step, or go to the transform when there is no record.
 */
#include "runtime/physics/rigidbody.h"

#include "runtime/core/game_object.h"
#include "runtime/physics/bullet_convert.h"
#include "runtime/physics/physics_world.h"

namespace rh {

using physics_detail::PhysicsWorld;
using physics_detail::ToBt;
using physics_detail::ToGlm;

namespace {
btRigidBody* BodyOf(const Rigidbody* rb) { return rb->rec_ ? rb->rec_->body.get() : nullptr; }
}  // namespace

// Reads velocities through the getters, so a copy of a moving body starts with its current motion.
// rec_ is not copied: the new component stays unregistered until it is enabled.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Behaviour<Rigidbody>(o),
      mass(o.mass),
      drag(o.drag),
      angularDrag(o.angularDrag),
      useGravity(o.useGravity),
      isKinematic(o.isKinematic),
      freezeRotation(o.freezeRotation),
      centerOfMassField(o.centerOfMassField),
      pendingVelocity_(o.velocity()),
      pendingAngularVelocity_(o.angularVelocity()) {}

Rigidbody::~Rigidbody() {
  if (rec_) PhysicsWorld::Get().RemoveBody(this);
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().AddBody(this); }
void Rigidbody::OnDisable() { PhysicsWorld::Get().RemoveBody(this); }

Vec3 Rigidbody::velocity() const {
  if (auto* b = BodyOf(this)) return ToGlm(b->getLinearVelocity());
  return pendingVelocity_;
}
void Rigidbody::SetVelocity(const Vec3& v) {
  pendingVelocity_ = v;
  if (auto* b = BodyOf(this)) {
    // Tests the mode recorded for the body, not the isKinematic field, which may have changed
    // since the last step.
    if (rec_->kinematic) return;
    b->setLinearVelocity(ToBt(v));
    // Bullet does not integrate a sleeping body, so the new velocity would move nothing without
    // this.
    b->activate(true);
  }
}
Vec3 Rigidbody::angularVelocity() const {
  if (auto* b = BodyOf(this)) return ToGlm(b->getAngularVelocity());
  return pendingAngularVelocity_;
}
void Rigidbody::SetAngularVelocity(const Vec3& w) {
  pendingAngularVelocity_ = freezeRotation ? Vec3(0) : w;
  if (auto* b = BodyOf(this)) {
    if (rec_->kinematic || freezeRotation) return;
    b->setAngularVelocity(ToBt(w));
    b->activate(true);
  }
}

Vec3 Rigidbody::centerOfMass() const {
  if (centerOfMassField.set) return centerOfMassField.value;
  return rec_ ? rec_->comLocal : Vec3(0);
}
// centerOfMass() returns the new value at once, but worldCenterOfMass() keeps reading a live
// body's old centre until the change is applied.
void Rigidbody::SetCenterOfMass(const Vec3& local) {
  centerOfMassField.value = local;
  centerOfMassField.set = true;
}
void Rigidbody::ResetCenterOfMass() {
  centerOfMassField.set = false;
  if (rec_) {
    rec_->dirty = true;
    PhysicsWorld::Get().Flush();
  }
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (auto* b = BodyOf(this)) return ToGlm(b->getCenterOfMassPosition());
  return transform().TransformPoint(centerOfMass());
}
Vec3 Rigidbody::GetPointVelocity(const Vec3& p) const {
  if (auto* b = BodyOf(this)) return ToGlm(b->getVelocityInLocalPoint(ToBt(p) - b->getCenterOfMassPosition()));
  return pendingVelocity_;
}
Vec3 Rigidbody::position() const { return transform().position(); }
Quat Rigidbody::rotation() const { return transform().rotation(); }

void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
  auto* b = BodyOf(this);
  if (!b || rec_->kinematic) return;
  // Bullet multiplies by inverse mass, so scaling by m cancels it: at 4 kg, an acceleration of 3
  // becomes a force of 12, and 12 / 4 gives 3 again. The kinematic return above also keeps a zero
  // inverse mass out of this division.
  const float m = 1.0f / b->getInvMass();
  const float dt = PhysicsWorld::Get().lastStep();
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(ToBt(f)); break;
    case ForceMode::Acceleration: b->applyCentralForce(ToBt(f * m)); break;
    case ForceMode::Impulse: b->applyCentralImpulse(ToBt(f)); break;
    case ForceMode::VelocityChange: b->applyCentralImpulse(ToBt(f * m)); break;
  }
  (void)dt;
  b->activate(true);
}
void Rigidbody::AddRelativeForce(const Vec3& f, ForceMode mode) {
  AddForce(transform().TransformDirection(f), mode);
}
void Rigidbody::AddTorque(const Vec3& t, ForceMode mode) {
  auto* b = BodyOf(this);
  if (!b || rec_->kinematic || freezeRotation) return;
  btVector3 tq = ToBt(t);
  if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
    // Per unit of inertia: turn the wanted angular acceleration into a torque.
    btVector3 local = b->getWorldTransform().getBasis().transpose() * tq;
    btVector3 inv = b->getInvInertiaDiagLocal();
    // Inverse inertia is per axis only in the body's own frame, hence the turn into it and back.
    // With an inverse of 0.5, a wanted 3 becomes torque 6. An axis with inverse 0 cannot turn and
    // gets no torque.
    for (int k = 0; k < 3; ++k) local[k] = inv[k] > 0 ? local[k] / inv[k] : 0;
    tq = b->getWorldTransform().getBasis() * local;
  }
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration)
    b->applyTorque(tq);
  else
    b->applyTorqueImpulse(tq);
  b->activate(true);
}
void Rigidbody::AddRelativeTorque(const Vec3& t, ForceMode mode) {
  AddTorque(transform().TransformDirection(t), mode);
}
void Rigidbody::AddForceAtPosition(const Vec3& f, const Vec3& p, ForceMode mode) {
  auto* b = BodyOf(this);
  if (!b || rec_->kinematic) return;
  // Bullet wants the offset from the centre of mass in world axes, not from the object's origin.
  btVector3 rel = ToBt(p) - b->getCenterOfMassPosition();
  const float m = 1.0f / b->getInvMass();
  switch (mode) {
    case ForceMode::Force: b->applyForce(ToBt(f), rel); break;
    case ForceMode::Acceleration: b->applyForce(ToBt(f * m), rel); break;
    case ForceMode::Impulse: b->applyImpulse(ToBt(f), rel); break;
    case ForceMode::VelocityChange: b->applyImpulse(ToBt(f * m), rel); break;
  }
  b->activate(true);
}

void Rigidbody::MovePosition(const Vec3& p) {
  if (!rec_) {
    transform().SetPosition(p);
    return;
  }
  // Only stored here; a second call before the step replaces the first.
  rec_->hasMovePos = true;
  rec_->movePos = p;
}
void Rigidbody::MoveRotation(const Quat& q) {
  if (!rec_) {
    transform().SetRotation(q);
    return;
  }
  rec_->hasMoveRot = true;
  rec_->moveRot = glm::normalize(q);
}

void Rigidbody::Sleep() {
  if (auto* b = BodyOf(this)) {
    if (rec_->kinematic) return;
    // Cleared first so that the body does not resume its old motion when woken.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
  }
}
void Rigidbody::WakeUp() {
  if (auto* b = BodyOf(this)) b->activate(true);
}
bool Rigidbody::IsSleeping() const {
  if (auto* b = BodyOf(this)) return !rec_->kinematic && !b->isActive();
  return false;
}

}  // namespace rh
