#include "runtime/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/physics/bullet_convert.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/fixed_joint.h"
#include "runtime/physics/height_bounds.h"
#include "runtime/physics/mesh_collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/shapes.h"
#include "runtime/physics/triangle_grid.h"
#include "runtime/physics/wheel_collider.h"

namespace rh::physics_detail {

namespace {

// A trigger pair keeps overlapping, and a collision keeps touching, while its closest points are
// within this distance (metres); a new one needs them to actually meet.
constexpr float kKeepDistance = 0.01f;
constexpr float kTouchDistance = 0.005f;
// Static geometry checked for moves or field changes per step.
constexpr size_t kStaticSlice = 128;

Collider* ColliderFromWrapper(const btCollisionObjectWrapper* w, int index) {
  return PhysicsWorld::ColliderOf(w->getCollisionObject(), index);
}

// Friction and bounciness of the two colliders are averaged, per compound child.
bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                      const btCollisionObjectWrapper* w1, int, int index1) {
  Collider* a = ColliderFromWrapper(w0, index0);
  Collider* b = ColliderFromWrapper(w1, index1);
  if (!a || !b) return true;
  cp.m_combinedFriction = 0.5f * (std::clamp(a->friction, 0.0f, 10.0f) + std::clamp(b->friction, 0.0f, 10.0f));
  cp.m_combinedRestitution = 0.5f * (std::clamp(a->bounciness, 0.0f, 1.0f) + std::clamp(b->bounciness, 0.0f, 1.0f));
  return true;
}

bool Alive(const std::weak_ptr<void>& w) { return !w.expired(); }

template <class F>
void ForEachLiveComponentOf(GameObject* go, F call) {
  if (!go || go->markedForDestroy() || !go->activeInHierarchy()) return;
  for (size_t i = 0; i < go->components().size(); ++i) {
    Component* c = go->components()[i].get();
    if (!c->awake() || !c->enabled() || c->removeMarked()) continue;
    call(c);
    if (!go->activeInHierarchy() || go->markedForDestroy()) return;
  }
}

// The objects told about a collider's contacts: its own, and its body's when that is another.
void Targets(Collider* c, GameObject** first, GameObject** second) {
  *first = c->gameObject();
  *second = nullptr;
  if (Rigidbody* rb = c->attachedRigidbody())
    if (rb->gameObject() != *first) *second = rb->gameObject();
}

Vec3 ObjectScale(Collider* c) { return c->transform().lossyScale(); }

// Collider frame (its object's pose moved by the shape's offset) in world space.
btTransform ColliderWorld(Collider* c, const ShapeHolder& s) {
  Transform& t = c->transform();
  Quat q = t.rotation();
  return ToBt(t.position() + q * s.offset, q);
}

}  // namespace

int MaskFor(int group) {
  switch (group) {
    case kGroupStatic: return kGroupDynamic | kGroupBodyTrigger;
    case kGroupDynamic: return 31;
    case kGroupKinematic: return kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger;
    case kGroupStaticTrigger: return kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
    case kGroupBodyTrigger: return 31;
    default: return 31;
  }
}

PhysicsWorld& PhysicsWorld::Get() {
  // Never destroyed: components may still leave during static destruction at exit.
  static PhysicsWorld* w = new PhysicsWorld();
  return *w;
}

namespace {
// Bullet's world, except that a body asleep is not moved ahead each step: asleep it stands still
// (Bullet stops it when it falls asleep), and its step is taken again from the step it wakes.
// (Bullet walks every body there is, asleep or not; the town has a hundred parked.)
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }
};
}  // namespace

PhysicsWorld::PhysicsWorld() {
  // Contact pools for a town (its 60 s route peaks at about 200 manifolds); past them Bullet
  // allocates one by one. The default 4,096 of each is megabytes written through at start-up.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
  config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                           config_.get());
  world_->setGravity(ToBt(Physics::gravity));
  appliedGravity_ = Physics::gravity;
  // Static geometry keeps its bounds until it moves; only moving objects are refreshed per step.
  world_->setForceUpdateAllAabbs(false);
  gContactAddedCallback = CombineMaterials;
}

Collider* PhysicsWorld::ColliderOf(const btCollisionObject* obj, int childIndex) {
  if (!obj) return nullptr;
  if (obj->getUserIndex() == kObjCollider)
    return static_cast<ColliderRec*>(obj->getUserPointer())->collider;
  if (obj->getUserIndex() == kObjBody) {
    auto* b = static_cast<BodyRec*>(obj->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) childIndex = 0;
    return b->children[static_cast<size_t>(childIndex)]->collider;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Registration

void PhysicsWorld::AddCollider(Collider* c) {
  if (!c->rec_) {
    auto r = std::make_unique<ColliderRec>();
    r->collider = c;
    r->serial = nextSerial_++;
    r->life = c->lifeToken();
    r->wheel = c->kind() == ColliderKind::Wheel;
    c->rec_ = r.get();
    colliders_.push_back(std::move(r));
  }
  ColliderRec* r = c->rec_;
  if (!r->pending) {
    r->pending = true;
    pending_.push_back(r);
  }
}

void PhysicsWorld::RemoveCollider(Collider* c) {
  ColliderRec* r = c->rec_;
  if (!r) return;
  Detach(r, false);
  std::erase(pending_, r);
  c->rec_ = nullptr;
  std::erase_if(colliders_, [r](const std::unique_ptr<ColliderRec>& p) { return p.get() == r; });
}

void PhysicsWorld::Detach(ColliderRec* r, bool keepRecord) {
  Collider* c = r->collider;
  // A collider that goes ends its pairs now; the other side hears the exit at the next step.
  // One that is only rebuilt (or left without a body) keeps them: the next step finds it still
  // inside (a stay) or not (an exit).
  for (size_t i = 0; !keepRecord && i < prevTriggers_.size();) {
    if (prevTriggers_[i].a == c || prevTriggers_[i].b == c) {
      lostTriggers_.push_back(prevTriggers_[i]);
      prevTriggers_.erase(prevTriggers_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  if (r->object) {
    const btCollisionObject* o = r->object.get();
    std::erase_if(prevTouching_, [o](const CollisionPair& p) { return p.a == o || p.b == o; });
    if (r->inWorld) world_->removeCollisionObject(r->object.get());
    if (!r->body && !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) ++staticsEpoch_;
    r->object.reset();
  }
  r->inWorld = false;
  if (BodyRec* b = r->body) {
    std::erase(b->children, r);
    std::erase(b->triggers, r);
    if (r->wheel) std::erase(b->wheels, static_cast<WheelCollider*>(c));
    b->dirty = true;
    anyDirtyBody_ = true;
    // Removing a part of a body takes effect at once as well.
    if (!keepRecord) RebuildBody(b);
  }
  std::erase(statics_, r);
  std::erase(movedZones_, r);
  r->body = nullptr;
  r->childIndex = -1;
  r->shape.reset();
}

void PhysicsWorld::AddBody(Rigidbody* rb) {
  if (rb->rec_) return;
  auto b = std::make_unique<BodyRec>();
  b->rb = rb;
  b->life = rb->lifeToken();
  rb->rec_ = b.get();
  bodies_.push_back(std::move(b));
  bodiesMoved_ = true;
  anyDirtyBody_ = true;
  MarkSubtreePending(rb);
}

void PhysicsWorld::RemoveBody(Rigidbody* rb) {
  BodyRec* b = rb->rec_;
  if (!b) return;
  // Its colliders become static geometry (or join a body further up) unless they go too.
  std::vector<ColliderRec*> parts = b->children;
  parts.insert(parts.end(), b->triggers.begin(), b->triggers.end());
  for (ColliderRec* r : parts) {
    Detach(r, true);
    if (!r->pending) {
      r->pending = true;
      pending_.push_back(r);
    }
  }
  for (WheelCollider* w : b->wheels) {
    w->ClearState();
    if (w->rec_ && !w->rec_->pending) {
      w->rec_->body = nullptr;
      w->rec_->pending = true;
      pending_.push_back(w->rec_);
    }
  }
  b->wheels.clear();
  for (auto& j : joints_)
    if (j->a == b || j->b == b) {
      DropJoint(j.get());
      j->pending = true;
      anyPendingJoint_ = true;
    }
  // Switched off, a body forgets its motion: it comes back at rest.
  rb->pendingVelocity_ = Vec3(0);
  rb->pendingAngularVelocity_ = Vec3(0);
  RemoveBodyFromWorld(b, true);
  rb->rec_ = nullptr;
  std::erase_if(bodies_, [b](const std::unique_ptr<BodyRec>& p) { return p.get() == b; });
  bodiesMoved_ = true;
  // A body further up may take over colliders below this one.
  if (Transform* parent = rb->transform().parent())
    if (Rigidbody* up = parent->gameObject()->GetComponentInParent<Rigidbody>())
      if (up->rec_) MarkSubtreePending(up);
}

void PhysicsWorld::MarkSubtreePending(Rigidbody* rb) {
  for (Collider* c : rb->gameObject()->GetComponentsInChildren<Collider>()) {
    if (!c->rec_) continue;
    if (!c->rec_->pending) {
      c->rec_->pending = true;
      pending_.push_back(c->rec_);
    }
  }
}

void PhysicsWorld::AddJoint(FixedJoint* j) {
  if (j->rec_ || j->broken()) return;
  auto r = std::make_unique<JointRec>();
  r->joint = j;
  r->life = j->lifeToken();
  j->rec_ = r.get();
  joints_.push_back(std::move(r));
  anyPendingJoint_ = true;
}

void PhysicsWorld::RemoveJoint(FixedJoint* j) {
  JointRec* r = j->rec_;
  if (!r) return;
  DropJoint(r);
  j->rec_ = nullptr;
  std::erase_if(joints_, [r](const std::unique_ptr<JointRec>& p) { return p.get() == r; });
}

// ---------------------------------------------------------------------------------------------
// Building

void PhysicsWorld::Flush() {
  if (!pending_.empty()) {
    std::vector<ColliderRec*> todo;
    todo.swap(pending_);
    // The mesh files first, side by side (a scene's load brings hundreds of colliders).
    std::vector<std::string> meshes;
    for (ColliderRec* r : todo)
      if (Alive(r->life) && r->collider->kind() == ColliderKind::Mesh && r->collider->isActiveAndEnabled())
        meshes.push_back(static_cast<const MeshCollider*>(r->collider)->mesh);
    const auto preloaded = meshes.size() > 1 ? PreloadMeshes(meshes) : std::vector<std::shared_ptr<void>>{};
    for (ColliderRec* r : todo) {
      r->pending = false;
      if (!Alive(r->life)) continue;
      Detach(r, true);
      Attach(r);
    }
  }
  if (anyDirtyBody_) {
    anyDirtyBody_ = false;
    for (auto& b : bodies_)
      if (b->dirty) RebuildBody(b.get());
  }
  if (anyPendingJoint_) {
    anyPendingJoint_ = false;
    for (auto& j : joints_)
      if (j->pending) BuildJoint(j.get());
  }
}

void PhysicsWorld::Attach(ColliderRec* r) {
  Collider* c = r->collider;
  if (!c->isActiveAndEnabled()) return;
  Rigidbody* rb = c->attachedRigidbody();
  BodyRec* b = rb ? rb->rec_ : nullptr;
  if (c->kind() == ColliderKind::Wheel) {
    if (!b) {
      // A body that is only switched off takes the wheel back when it comes on.
      if (!rb)
        Log::Warning("WheelCollider on \"" + c->gameObject()->name() +
                     "\" has no Rigidbody above it; the wheel does nothing");
      return;
    }
    r->body = b;
    b->wheels.push_back(static_cast<WheelCollider*>(c));
    b->dirty = true;
    anyDirtyBody_ = true;
    return;
  }
  Vec3 scale = ObjectScale(c);
  ShapeSignature(*c, scale, &r->signature, &r->builtPath);
  r->lastScale = scale;
  r->shape = BuildShape(*c, scale);
  r->version = c->transform().version();
  if (!r->shape) return;
  if (b && !c->isTrigger) {
    r->body = b;
    b->children.push_back(r);
    b->dirty = true;
    anyDirtyBody_ = true;
    return;
  }
  // Own collision object: static geometry, or a trigger (which follows its body, if any).
  r->object = std::make_unique<btCollisionObject>();
  r->object->setCollisionShape(r->shape->shape.get());
  r->object->setUserIndex(kObjCollider);
  r->object->setUserPointer(r);
  r->object->setFriction(c->friction);
  r->object->setRestitution(c->bounciness);
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  int group;
  if (b) {
    r->body = b;
    b->triggers.push_back(r);
    b->dirty = true;
    anyDirtyBody_ = true;
    flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT;
    group = kGroupBodyTrigger;
    r->object->setActivationState(DISABLE_DEACTIVATION);
    if (b->body) r->object->setIgnoreCollisionCheck(b->body.get(), true);
  } else {
    flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (c->isTrigger) {
      flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      group = kGroupStaticTrigger;
    } else {
      group = kGroupStatic;
    }
    // Static geometry and zones never ask for contacts themselves (a resting body may sleep on
    // them), and the step leaves their bounds alone: SyncStatic moves them. (An active object's
    // bounds are set again every step, which takes a settled object out of the broadphase's
    // static tree.)
    r->object->setActivationState(ISLAND_SLEEPING);
    statics_.push_back(r);
  }
  r->object->setCollisionFlags(flags);
  r->object->setWorldTransform(ColliderWorld(c, *r->shape));
  r->toLocal = r->object->getWorldTransform().inverse();
  world_->addCollisionObject(r->object.get(), group, MaskFor(group));
  r->inWorld = true;
  if (!b && !c->isTrigger) ++staticsEpoch_;  // the ray searches' index of solid geometry changed
  if (!b && c->isTrigger) WakeZone(r);
}

void PhysicsWorld::RemoveBodyFromWorld(BodyRec* b, bool forget) {
  if (b->body && b->inWorld) world_->removeRigidBody(b->body.get());
  b->inWorld = false;
  bodiesMoved_ = true;
  // A rebuilt body keeps its Bullet object and its touching pairs (they are found again in the
  // same step); a body that goes forgets them.
  if (b->body && forget) {
    const btCollisionObject* o = b->body.get();
    std::erase_if(prevTouching_, [o](const CollisionPair& p) { return p.a == o || p.b == o; });
  }
}

void PhysicsWorld::AddBodyToWorld(BodyRec* b) {
  int group = b->kinematic ? kGroupKinematic : kGroupDynamic;
  world_->addRigidBody(b->body.get(), group, MaskFor(group));
  b->inWorld = true;
  bodiesMoved_ = true;
}

void PhysicsWorld::RebuildBody(BodyRec* b) {
  b->dirty = false;
  Rigidbody* rb = b->rb;
  if (!Alive(b->life)) return;
  btVector3 vel = b->body ? b->body->getLinearVelocity() : ToBt(rb->pendingVelocity_);
  btVector3 ang = b->body ? b->body->getAngularVelocity() : ToBt(rb->pendingAngularVelocity_);
  RemoveBodyFromWorld(b, false);

  Transform& t = rb->transform();
  const Vec3 P = t.position();
  const Quat R = t.rotation();
  const Quat Rinv = glm::inverse(R);

  // Colliders relative to the body's object frame.
  struct Part {
    btTransform local;
    ShapeHolder* shape;
    float volume;
    Vec3 center;
  };
  std::vector<Part> parts;
  float totalVolume = 0;
  Vec3 weighted(0);
  for (ColliderRec* r : b->children) {
    btTransform w = ColliderWorld(r->collider, *r->shape);
    Vec3 lp = Rinv * (ToGlm(w.getOrigin()) - P);
    Quat lq = Rinv * ToGlm(w.getRotation());
    float vol = std::max(r->shape->volume, 1e-6f);
    Vec3 mid = lp + lq * (0.5f * (r->shape->localMin + r->shape->localMax));
    parts.push_back({ToBt(lp, lq), r->shape.get(), vol, mid});
    totalVolume += vol;
    weighted += mid * vol;
    r->version = r->collider->transform().version();
  }
  const bool comSet = rb->centerOfMassField.set;
  b->comLocal = comSet ? rb->centerOfMassField.value
                       : (totalVolume > 0 ? weighted / totalVolume : Vec3(0));
  b->appliedCom = rb->centerOfMassField.value;
  b->appliedComSet = comSet;

  const float mass = std::max(rb->mass, 1e-4f);
  // Inertia from the child shapes' boxes about the centre of mass (products of inertia left out).
  btVector3 inertia(0, 0, 0);
  if (parts.empty()) {
    float i = 0.1f * mass;  // a ball of 0.5 m
    inertia.setValue(i, i, i);
  }
  b->compound = std::make_unique<btCompoundShape>(parts.size() > 4);
  for (size_t i = 0; i < parts.size(); ++i) {
    Part& p = parts[i];
    btTransform child = p.local;
    child.setOrigin(child.getOrigin() - ToBt(b->comLocal));
    b->compound->addChildShape(child, p.shape->shape.get());
    b->children[i]->childIndex = static_cast<int>(i);
    b->children[i]->localInBody = child;
    btVector3 lo, hi;
    p.shape->shape->getAabb(child, lo, hi);
    btVector3 size = hi - lo;
    float m = mass * p.volume / totalVolume;
    Vec3 d = p.center - b->comLocal;
    inertia += btVector3(m / 12 * (size.y() * size.y() + size.z() * size.z()) + m * (d.y * d.y + d.z * d.z),
                         m / 12 * (size.x() * size.x() + size.z() * size.z()) + m * (d.x * d.x + d.z * d.z),
                         m / 12 * (size.x() * size.x() + size.y() * size.y()) + m * (d.x * d.x + d.y * d.y));
  }
  for (int k = 0; k < 3; ++k) inertia[k] = std::max(inertia[k], 1e-4f * mass);
  btCollisionShape* shape = b->compound.get();
  if (parts.empty()) {
    if (!b->empty) b->empty = std::make_unique<btEmptyShape>();
    shape = b->empty.get();
  }

  b->kinematic = rb->isKinematic;
  const float bulletMass = b->kinematic ? 0.0f : mass;
  if (!b->body) {
    btRigidBody::btRigidBodyConstructionInfo info(bulletMass, nullptr, shape,
                                                  b->kinematic ? btVector3(0, 0, 0) : inertia);
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserIndex(kObjBody);
    b->body->setUserPointer(b);
  } else {
    b->body->setCollisionShape(shape);
    b->body->setMassProps(bulletMass, b->kinematic ? btVector3(0, 0, 0) : inertia);
  }
  int flags = b->body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (b->kinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b->body->setActivationState(DISABLE_DEACTIVATION);
  } else {
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b->body->getActivationState() == DISABLE_DEACTIVATION)
      b->body->forceActivationState(ACTIVE_TAG);
  }
  b->body->setCollisionFlags(flags);
  b->appliedMass = rb->mass;
  b->appliedFreeze = rb->freezeRotation;
  b->body->setAngularFactor(rb->freezeRotation ? 0.0f : 1.0f);
  b->appliedDrag = b->appliedAngularDrag = -1;  // re-applied by the sync below
  b->body->updateInertiaTensor();

  btTransform pose = ToBt(P + R * b->comLocal, R);
  b->body->setWorldTransform(pose);
  b->body->setInterpolationWorldTransform(pose);
  if (!b->kinematic) {
    b->body->setLinearVelocity(vel);
    b->body->setAngularVelocity(rb->freezeRotation ? btVector3(0, 0, 0) : ang);
  } else {
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
  }
  if (!b->children.empty()) {
    b->body->setFriction(b->children[0]->collider->friction);
    b->body->setRestitution(b->children[0]->collider->bounciness);
  }
  AddBodyToWorld(b);
  b->body->setGravity(rb->useGravity ? ToBt(Physics::gravity) : btVector3(0, 0, 0));
  b->appliedGravity = rb->useGravity;
  if (rb->useGravity)
    b->body->setFlags(b->body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
  else
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b->body->activate(true);
  b->version = t.version();

  // Triggers ride along.
  for (ColliderRec* r : b->triggers) {
    btTransform w = ColliderWorld(r->collider, *r->shape);
    r->localInBody = pose.inverse() * w;
    r->object->setWorldTransform(w);
    r->object->setIgnoreCollisionCheck(b->body.get(), true);
    world_->updateSingleAabb(r->object.get());
    r->version = r->collider->transform().version();
  }
  // Wheel mounts in the centre-of-mass frame.
  for (WheelCollider* w : b->wheels) {
    Vec3 mount = w->transform().TransformPoint(w->center);
    w->mountLocal_ = Rinv * (mount - P) - b->comLocal;
  }
  // Joints hold the pose the bodies have now.
  for (auto& j : joints_)
    if ((j->a == b || j->b == b) && j->constraint) {
      DropJoint(j.get());
      j->pending = true;
      anyPendingJoint_ = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Joints

void PhysicsWorld::BuildJoint(JointRec* j) {
  j->pending = false;
  FixedJoint* fj = j->joint;
  if (!Alive(j->life) || fj->broken() || !fj->isActiveAndEnabled()) return;
  Rigidbody* ra = fj->gameObject()->GetComponent<Rigidbody>();
  if (!ra || !ra->rec_ || !ra->rec_->body) {
    Log::Warning("FixedJoint on \"" + fj->gameObject()->name() +
                 "\" needs a Rigidbody on the same object; the joint does nothing");
    return;
  }
  Rigidbody* rbB = fj->connectedBody.get();
  BodyRec* a = ra->rec_;
  BodyRec* b = (rbB && rbB->rec_ && rbB->rec_->body) ? rbB->rec_ : nullptr;
  if (rbB && !b) {
    // The other body is not in the world yet (or is inactive): try again next step.
    j->pending = true;
    anyPendingJoint_ = true;
    return;
  }
  btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();
  // Anchor at the object's origin, in each body's centre-of-mass frame.
  btTransform frameA;
  frameA.setIdentity();
  frameA.setOrigin(ToBt(-a->comLocal));
  btTransform worldAnchor = a->body->getWorldTransform() * frameA;
  btTransform frameB = b ? b->body->getWorldTransform().inverse() * worldAnchor : worldAnchor;
  j->constraint = std::make_unique<btFixedConstraint>(*a->body, bodyB, frameA, frameB);
  j->constraint->setJointFeedback(&j->feedback);
  j->constraint->enableFeedback(true);
  j->a = a;
  j->b = b;
  world_->addConstraint(j->constraint.get(), true);
}

void PhysicsWorld::DropJoint(JointRec* j) {
  if (j->constraint) world_->removeConstraint(j->constraint.get());
  j->constraint.reset();
  j->a = j->b = nullptr;
}

void PhysicsWorld::CheckJoints(float step) {
  for (auto& j : joints_) {
    if (!j->constraint) continue;
    FixedJoint* fj = j->joint;
    btVector3 f = j->feedback.m_appliedForceBodyA;
    // Torque about the anchor rather than about the centre of mass.
    btVector3 anchor = (j->a->body->getWorldTransform() * j->constraint->getFrameOffsetA()).getOrigin();
    btVector3 arm = anchor - j->a->body->getCenterOfMassPosition();
    btVector3 tq = j->feedback.m_appliedTorqueBodyA - arm.cross(f);
    fj->currentForce_ = f.length();
    fj->currentTorque_ = tq.length();
    // The solver itself lets go of a joint whose impulse reaches breakForce within the step, so a
    // breaking joint never carries more than that (a pole gives way instead of stopping a car dead).
    const bool gaveWay = !j->constraint->isEnabled();
    if (gaveWay) fj->currentForce_ = std::max(fj->currentForce_, fj->breakForce);
    bool breaks = gaveWay || fj->currentForce_ > fj->breakForce || fj->currentTorque_ > fj->breakTorque;
    if (!breaks) continue;
    fj->broken_ = true;
    if (j->a) j->a->body->activate(true);
    if (j->b) j->b->body->activate(true);
    DropJoint(j.get());
    broken_.push_back({fj, j->life, fj->currentForce_});
  }
  (void)step;
}

// ---------------------------------------------------------------------------------------------
// The step

void PhysicsWorld::SyncStatic(ColliderRec* r) {
  Collider* c = r->collider;
  // The scale changes only with the transform's version: unmoved, it is the one last built or
  // checked at this version.
  const uint64_t v = c->transform().version();
  const Vec3 scale = v == r->version ? r->lastScale : ObjectScale(c);
  if (!SameShape(*c, scale, r->signature, r->builtPath)) {
    // Rebuild from scratch (a trigger may have become solid, a mesh path may have changed).
    Detach(r, true);
    Attach(r);
    return;
  }
  if (v == r->version || !r->object) return;
  r->version = v;
  r->object->setWorldTransform(ColliderWorld(c, *r->shape));
  r->toLocal = r->object->getWorldTransform().inverse();
  world_->updateSingleAabb(r->object.get());
  if (c->isTrigger) WakeZone(r);
  else ++staticsEpoch_;
}

// A static trigger placed or moved onto (or off) a body asleep: awake for the next step, so that
// the pair is tested and the body hears it.
void PhysicsWorld::WakeZone(ColliderRec* r) {
  if (r->object->getActivationState() != ISLAND_SLEEPING) return;
  r->object->setActivationState(ACTIVE_TAG);
  movedZones_.push_back(r);
}

void PhysicsWorld::SyncFromScene(float step) {
  if (Physics::gravity != appliedGravity_) {
    appliedGravity_ = Physics::gravity;
    world_->setGravity(ToBt(Physics::gravity));
    for (auto& b : bodies_)
      if (b->body && b->rb->useGravity) b->body->activate(true);
  }
  for (auto& bp : bodies_) {
    BodyRec* b = bp.get();
    Rigidbody* rb = b->rb;
    if (!b->body) continue;
    // Field changes.
    bool rebuild = rb->isKinematic != b->kinematic || rb->centerOfMassField.set != b->appliedComSet ||
                   (rb->centerOfMassField.set && rb->centerOfMassField.value != b->appliedCom);
    for (ColliderRec* r : b->children) {
      if (!r->pending && !SameShape(*r->collider, ObjectScale(r->collider), r->signature, r->builtPath)) {
        r->pending = true;
        pending_.push_back(r);
      }
    }
    for (ColliderRec* r : b->triggers) {
      if (!r->pending && !SameShape(*r->collider, ObjectScale(r->collider), r->signature, r->builtPath)) {
        r->pending = true;
        pending_.push_back(r);
      }
    }
    if (rebuild) b->dirty = anyDirtyBody_ = true;
  }
  Flush();

  for (auto& bp : bodies_) {
    BodyRec* b = bp.get();
    Rigidbody* rb = b->rb;
    if (!b->body) continue;
    btRigidBody* body = b->body.get();
    if (rb->mass != b->appliedMass && !b->kinematic) {
      b->appliedMass = rb->mass;
      float m = std::max(rb->mass, 1e-4f);
      btVector3 inv = body->getInvInertiaDiagLocal();
      float oldM = body->getInvMass() > 0 ? 1.0f / body->getInvMass() : m;
      btVector3 inertia(inv.x() > 0 ? m / oldM / inv.x() : 0, inv.y() > 0 ? m / oldM / inv.y() : 0,
                        inv.z() > 0 ? m / oldM / inv.z() : 0);
      // No wake-up: the cargo sets the mass every frame, also on a parked car.
      body->setMassProps(m, inertia);
      body->updateInertiaTensor();
    }
    if (rb->drag != b->appliedDrag || rb->angularDrag != b->appliedAngularDrag) {
      b->appliedDrag = rb->drag;
      b->appliedAngularDrag = rb->angularDrag;
      // Per-second drag d: the velocity shrinks by 1 / (1 + d·dt) each step.
      auto conv = [step](float d) {
        d = std::max(d, 0.0f);
        return 1.0f - std::pow(1.0f / (1.0f + d * step), 1.0f / step);
      };
      body->setDamping(conv(rb->drag), conv(rb->angularDrag));
    }
    if (rb->useGravity != b->appliedGravity) {
      b->appliedGravity = rb->useGravity;
      if (rb->useGravity) {
        body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(ToBt(Physics::gravity));
      } else {
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body->setGravity(btVector3(0, 0, 0));
      }
      body->activate(true);
    }
    if (rb->freezeRotation != b->appliedFreeze) {
      b->appliedFreeze = rb->freezeRotation;
      body->setAngularFactor(rb->freezeRotation ? 0.0f : 1.0f);
      if (rb->freezeRotation) body->setAngularVelocity(btVector3(0, 0, 0));
    }

    // Teleports and moves.
    Transform& t = rb->transform();
    uint64_t v = t.version();
    btTransform before = body->getWorldTransform();
    bool moved = false;
    if (v != b->version) {
      btTransform pose = ToBt(t.position() + t.rotation() * b->comLocal, t.rotation());
      body->setWorldTransform(pose);
      body->setInterpolationWorldTransform(pose);
      moved = true;
    }
    if (b->hasMovePos || b->hasMoveRot) {
      btTransform pose = body->getWorldTransform();
      Quat q = b->hasMoveRot ? b->moveRot : ToGlm(pose.getRotation());
      Vec3 objPos = b->hasMovePos ? b->movePos : ToGlm(pose.getOrigin()) - ToGlm(pose.getRotation()) * b->comLocal;
      pose = ToBt(objPos + q * b->comLocal, q);
      body->setWorldTransform(pose);
      if (!b->kinematic) body->setInterpolationWorldTransform(pose);
      b->hasMovePos = b->hasMoveRot = false;
      moved = true;
    }
    if (b->kinematic) {
      // A kinematic body moves over the step (Bullet takes its velocity from the two poses), so
      // it pushes what it meets.
      body->setInterpolationWorldTransform(before);
    } else if (moved) {
      body->activate(true);
    }
    if (moved) {
      world_->updateSingleAabb(body);
      bodiesMoved_ = true;
    }
    b->preVel = body->getLinearVelocity();

    // Colliders of the body whose local pose changed: rebuild the compound.
    for (ColliderRec* r : b->children) {
      uint64_t cv = r->collider->transform().version();
      if (cv == r->version) continue;
      r->version = cv;
      btTransform w = ColliderWorld(r->collider, *r->shape);
      btTransform local = body->getWorldTransform().inverse() * w;
      if ((local.getOrigin() - r->localInBody.getOrigin()).length2() > 1e-8f ||
          std::abs(local.getRotation().dot(r->localInBody.getRotation())) < 0.999999f)
        b->dirty = anyDirtyBody_ = true;
    }
    for (ColliderRec* r : b->triggers) {
      r->object->setWorldTransform(body->getWorldTransform() * r->localInBody);
      world_->updateSingleAabb(r->object.get());
    }
  }
  if (anyDirtyBody_) Flush();

  // Static geometry: triggers every step, the rest a slice at a time.
  size_t n = statics_.size();
  size_t count = std::min(n, kStaticSlice);
  for (size_t i = 0; i < count && !statics_.empty(); ++i) {
    staticCursor_ = (staticCursor_ + 1) % statics_.size();
    ColliderRec* r = statics_[staticCursor_];
    if (!r->collider->isTrigger) SyncStatic(r);
  }
  for (size_t i = 0; i < statics_.size(); ++i)
    if (statics_[i]->collider->isTrigger) SyncStatic(statics_[i]);
}

void PhysicsWorld::SyncAll() {
  Flush();
  for (size_t i = 0; i < statics_.size(); ++i) SyncStatic(statics_[i]);
  for (auto& b : bodies_) {
    if (!b->body) continue;
    Transform& t = b->rb->transform();
    uint64_t v = t.version();
    if (v == b->version) continue;
    b->version = v;
    btTransform pose = ToBt(t.position() + t.rotation() * b->comLocal, t.rotation());
    b->body->setWorldTransform(pose);
    b->body->setInterpolationWorldTransform(pose);
    if (!b->kinematic) b->body->activate(true);
    world_->updateSingleAabb(b->body.get());
    bodiesMoved_ = true;
    for (ColliderRec* r : b->triggers) {
      r->object->setWorldTransform(pose * r->localInBody);
      world_->updateSingleAabb(r->object.get());
    }
  }
  Flush();
}

void PhysicsWorld::WriteBack() {
  for (auto& bp : bodies_) {
    BodyRec* b = bp.get();
    if (!b->body || !b->inWorld) continue;
    btRigidBody* body = b->body.get();
    if (b->kinematic || !body->isActive()) {
      // Nothing moved it, unless MovePosition did.
      if (!b->kinematic) continue;
    }
    const btTransform& pose = body->getWorldTransform();
    Quat q = ToGlm(pose.getRotation());
    Vec3 p = ToGlm(pose.getOrigin()) - q * b->comLocal;
    Transform& t = b->rb->transform();
    if (b->kinematic) {
      Vec3 cur = t.position();
      if (glm::length(cur - p) > 1e-6f || std::abs(glm::dot(t.rotation(), q)) < 0.9999999f)
        t.SetPositionAndRotation(p, q);
    } else {
      t.SetPositionAndRotation(p, q);
    }
    b->version = t.version();
    for (ColliderRec* r : b->children) r->version = r->collider->transform().version();
  }
}

void PhysicsWorld::Simulate(float step) {
  lastStep_ = step;
  SyncFromScene(step);
  for (auto& b : bodies_) {
    if (!b->body || !b->inWorld || b->wheels.empty()) continue;
    if (b->kinematic)
      StepKinematicWheels(b.get(), step);
    else
      StepWheels(b.get(), step);
  }
  for (auto& j : joints_)
    if (j->constraint && !j->joint->broken()) {
      const float f = j->joint->breakForce;
      j->constraint->setBreakingImpulseThreshold(std::isfinite(f) ? f * step : SIMD_INFINITY);
    }
  world_->stepSimulation(step, 0, step);
  bodiesMoved_ = true;  // the step moved the bounds of the bodies awake, and woke or laid some
  for (ColliderRec* r : movedZones_) r->object->setActivationState(ISLAND_SLEEPING);
  movedZones_.clear();
  CheckJoints(step);
  WriteBack();
  CollectContacts();
  DeliverCallbacks();
}

// ---------------------------------------------------------------------------------------------
// Contacts and triggers

void PhysicsWorld::CollectContacts() {
  triggers_.clear();
  touching_.clear();
  collisionEvents_.clear();
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int np = m->getNumContacts();
    if (np == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    const bool trigger = (oa->getCollisionFlags() | ob->getCollisionFlags()) &
                         btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (trigger) {
      for (int k = 0; k < np; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        if (pt.getDistance() > kKeepDistance) continue;
        Collider* ca = ColliderOf(oa, pt.m_index0);
        Collider* cb = ColliderOf(ob, pt.m_index1);
        if (!ca || !cb || ca == cb) continue;
        if (ca->rec_->serial > cb->rec_->serial) std::swap(ca, cb);
        TriggerPair p{ca, cb, ca->rec_->serial, cb->rec_->serial, {}, {}};
        // A new overlap needs the shapes to meet; an old one lasts within the keep distance.
        if (pt.getDistance() > 0 &&
            !std::binary_search(prevTriggers_.begin(), prevTriggers_.end(), p))
          continue;
        p.lifeA = p.a->lifeToken();
        p.lifeB = p.b->lifeToken();
        triggers_.push_back(std::move(p));
      }
      continue;
    }
    CollisionPair key{std::min(oa, ob), std::max(oa, ob)};
    const bool wasTouching = std::binary_search(prevTouching_.begin(), prevTouching_.end(), key);
    float closest = 1e9f;
    for (int k = 0; k < np; ++k) closest = std::min(closest, m->getContactPoint(k).getDistance());
    if (closest > (wasTouching ? kKeepDistance : kTouchDistance)) continue;
    touching_.push_back(key);
    if (wasTouching) continue;

    // A new touching pair: tell each side, from its own point of view.
    auto velocityOf = [](const btCollisionObject* o) {
      if (o->getUserIndex() == kObjBody) return ToGlm(static_cast<BodyRec*>(o->getUserPointer())->preVel);
      return Vec3(0);
    };
    const Vec3 va = velocityOf(oa), vb = velocityOf(ob);
    for (int side = 0; side < 2; ++side) {
      const btCollisionObject* self = side == 0 ? oa : ob;
      const btCollisionObject* other = side == 0 ? ob : oa;
      Collision col;
      col.contacts.reserve(static_cast<size_t>(np));
      for (int k = 0; k < np; ++k) {
        const btManifoldPoint& pt = m->getContactPoint(k);
        ContactPoint cp;
        cp.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from B towards A.
        cp.normal = ToGlm(side == 0 ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB);
        cp.thisCollider = ColliderOf(self, side == 0 ? pt.m_index0 : pt.m_index1);
        cp.otherCollider = ColliderOf(other, side == 0 ? pt.m_index1 : pt.m_index0);
        cp.separation = pt.getDistance();
        col.contacts.push_back(cp);
      }
      col.relativeVelocity = side == 0 ? vb - va : va - vb;
      col.collider = col.contacts.empty() ? nullptr : col.contacts[0].otherCollider;
      if (col.collider) {
        col.gameObject = col.collider->gameObject();
        col.rigidbody = col.collider->attachedRigidbody();
      }
      GameObject* target = nullptr;
      if (self->getUserIndex() == kObjBody)
        target = static_cast<BodyRec*>(self->getUserPointer())->rb->gameObject();
      else if (Collider* c = ColliderOf(self, -1))
        target = c->gameObject();
      if (target) collisionEvents_.push_back({target, target->lifeToken(), std::move(col)});
    }
  }
  std::sort(triggers_.begin(), triggers_.end());
  triggers_.erase(std::unique(triggers_.begin(), triggers_.end()), triggers_.end());
  std::sort(touching_.begin(), touching_.end());
  touching_.erase(std::unique(touching_.begin(), touching_.end()), touching_.end());

  // Trigger stages: owed exits first, then what changed this step.
  triggerEvents_.clear();
  for (auto& p : lostTriggers_) triggerEvents_.push_back({TriggerStage::Exit, p});
  lostTriggers_.clear();
  size_t i = 0, j = 0;
  while (i < prevTriggers_.size() || j < triggers_.size()) {
    if (j == triggers_.size() || (i < prevTriggers_.size() && prevTriggers_[i] < triggers_[j])) {
      triggerEvents_.push_back({TriggerStage::Exit, prevTriggers_[i++]});
    } else if (i == prevTriggers_.size() || triggers_[j] < prevTriggers_[i]) {
      triggerEvents_.push_back({TriggerStage::Enter, triggers_[j++]});
    } else {
      triggerEvents_.push_back({TriggerStage::Stay, triggers_[j++]});
      ++i;
    }
  }
  std::swap(prevTriggers_, triggers_);
  std::swap(prevTouching_, touching_);
}

void PhysicsWorld::DeliverCallbacks() {
  // Callbacks may add or remove colliders: work from copies, check every pointer's life.
  auto events = std::move(triggerEvents_);
  triggerEvents_.clear();
  for (auto& e : events) {
    // After a removal only the exit is still told, to the side that is left.
    if (e.stage != TriggerStage::Exit && (!Alive(e.pair.lifeA) || !Alive(e.pair.lifeB))) continue;
    for (int side = 0; side < 2; ++side) {
      Collider* self = side == 0 ? e.pair.a : e.pair.b;
      Collider* other = side == 0 ? e.pair.b : e.pair.a;
      const auto& selfLife = side == 0 ? e.pair.lifeA : e.pair.lifeB;
      const auto& otherLife = side == 0 ? e.pair.lifeB : e.pair.lifeA;
      if (!Alive(selfLife) || !Alive(otherLife)) continue;
      GameObject* targets[2];
      Targets(self, &targets[0], &targets[1]);
      for (GameObject* go : targets) {
        if (!go) continue;
        ForEachLiveComponentOf(go, [&](Component* c) {
          if (!Alive(otherLife)) return;
          switch (e.stage) {
            case TriggerStage::Enter: c->OnTriggerEnter(other); break;
            case TriggerStage::Stay: c->OnTriggerStay(other); break;
            case TriggerStage::Exit: c->OnTriggerExit(other); break;
          }
        });
        if (!Alive(selfLife)) break;
      }
    }
  }
  auto collisions = std::move(collisionEvents_);
  collisionEvents_.clear();
  for (auto& e : collisions) {
    if (!Alive(e.life)) continue;
    ForEachLiveComponentOf(e.target, [&](Component* c) { c->OnCollisionEnter(e.collision); });
  }
  auto broken = std::move(broken_);
  broken_.clear();
  for (auto& bj : broken) {
    if (!Alive(bj.life)) continue;
    GameObject* go = bj.joint->gameObject();
    ForEachLiveComponentOf(go, [&](Component* c) { c->OnJointBreak(bj.force); });
    if (Alive(bj.life)) GameObject::Destroy(bj.joint);
  }
}

// ---------------------------------------------------------------------------------------------
// Ray casts

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
  uint32_t mask;
  const btCollisionObject* ignore;
  btVector3 normal{0, 0, 0};
  Collider* collider = nullptr;
  bool anyHit = false;  // the first hit ends the walk (whether anything is there, not what)

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == ignore) return false;
    if (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) return false;
    if (o->getUserIndex() == kObjCollider) {
      Collider* c = static_cast<ColliderRec*>(o->getUserPointer())->collider;
      return (mask >> (c->gameObject()->layer() & 31)) & 1u;
    }
    return o->getUserIndex() == kObjBody;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (r.m_collisionObject->getUserIndex() != kObjBody) child = -1;
    Collider* c = PhysicsWorld::ColliderOf(r.m_collisionObject, child);
    if (!c || !((mask >> (c->gameObject()->layer() & 31)) & 1u)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (anyHit) m_closestHitFraction = 0;  // every later test and the broadphase walk stop
    return m_closestHitFraction;
  }
};

// A ray as cast, in double: origin, unit direction and length.
struct Ray {
  glm::dvec3 origin, dir;
  double length;
};

// Where `ray` enters a box of the given outer half size placed at `frame`: the slab test in the
// box's own frame. Bullet's convex casts iterate in float towards the box's far-away corners and
// lose the face of a box kilometres across (misses, or centimetres to metres off); this is exact.
// A ray that starts inside the box does not hit it, as with Bullet's own test.
bool RayBox(const Ray& ray, const btVector3& half, const btTransform& frame, double* distance,
            btVector3* normal) {
  const btMatrix3x3& b = frame.getBasis();
  const btVector3& p = frame.getOrigin();
  const glm::dvec3 rel = ray.origin - glm::dvec3(p.x(), p.y(), p.z());
  double enter = -std::numeric_limits<double>::infinity(), exit = ray.length;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    // Column i of the basis is the box's axis i in world space.
    const glm::dvec3 a(b[0][i], b[1][i], b[2][i]);
    const double o = glm::dot(rel, a), d = glm::dot(ray.dir, a), h = half[i];
    if (d == 0) {
      if (o < -h || o > h) return false;
      continue;
    }
    double t0 = (-h - o) / d, t1 = (h - o) / d;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) enter = t0, axis = i;
    exit = std::min(exit, t1);
  }
  // Parallel to every slab while inside them, starting inside, or leaving before entering.
  if (axis < 0 || enter < 0 || enter > exit) return false;
  const glm::dvec3 a(b[0][axis], b[1][axis], b[2][axis]);
  const btScalar side = glm::dot(ray.dir, a) > 0 ? -1 : 1;
  *distance = enter;
  *normal = b.getColumn(axis) * side;
  return true;
}

// Passes a compound child's hits on to the ray's callback with the child's index.
struct ChildHits : btCollisionWorld::RayResultCallback {
  btCollisionWorld::RayResultCallback& user;
  int child;
  ChildHits(btCollisionWorld::RayResultCallback& u, int i) : user(u), child(i) {
    m_closestHitFraction = u.m_closestHitFraction;
    m_flags = u.m_flags;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    r.m_localShapeInfo = &info;
    btScalar f = user.addSingleResult(r, normalInWorldSpace);
    m_closestHitFraction = user.m_closestHitFraction;
    return f;
  }
};

// A mesh's triangle hits passed on to the ray's callback, as Bullet's own mesh ray test does.
struct MeshHits : btTriangleRaycastCallback {
  btCollisionWorld::RayResultCallback& out;
  const btCollisionObject* object;
  btMatrix3x3 basis;
  MeshHits(const btVector3& a, const btVector3& b, btCollisionWorld::RayResultCallback& o,
           const btCollisionObject* obj, const btMatrix3x3& turn)
      : btTriangleRaycastCallback(a, b, o.m_flags), out(o), object(obj), basis(turn) {}
  btScalar reportHit(const btVector3& normal, btScalar fraction, int part, int triangle) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = triangle;
    btCollisionWorld::LocalRayResult r(object, &info, basis * normal, fraction);
    return out.addSingleResult(r, true);
  }
};

// The objects whose bounds the ray crosses, each tested by its shape: boxes exactly, compounds
// child by child, everything else by Bullet.
struct RayWalk : btBroadphaseRayCallback {
  RayCallback& cb;
  Ray ray;
  btTransform from, to;

  RayWalk(RayCallback& c, const Ray& r, const btVector3& a, const btVector3& b) : cb(c), ray(r) {
    from.setIdentity();
    from.setOrigin(a);
    to.setIdentity();
    to.setOrigin(b);
    btVector3 d = (b - a).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = d[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0;
    }
    m_lambda_max = d.dot(b - a);
  }

  // The broadphase's two trees walked along the ray, the nearer child first, with the ray cut
  // at the closest hit so far: what lies beyond it is never visited, and an any-hit query ends
  // with its first hit. (The broadphase's own walk visits all that the whole ray crosses.)
  // Terrains come last: their bounds hold everything, and their ray walks every cell it crosses.
  void Walk(const btDbvtBroadphase& broadphase) {
    static thread_local std::vector<std::pair<const btDbvtNode*, btScalar>> stack;
    static thread_local std::vector<const btBroadphaseProxy*> terrains;
    terrains.clear();
    const btVector3& origin = from.getOrigin();
    auto enters = [&](const btDbvtNode* n, btScalar limit, btScalar& t) {
      const btVector3 bounds[2] = {n->volume.Mins(), n->volume.Maxs()};
      return btRayAabb2(origin, m_rayDirectionInverse, m_signs, bounds, t, 0, limit);
    };
    for (const btDbvt& tree : broadphase.m_sets) {
      btScalar t;
      if (!tree.m_root || !enters(tree.m_root, m_lambda_max, t)) continue;
      stack.clear();
      stack.emplace_back(tree.m_root, t);
      while (!stack.empty()) {
        if (cb.m_closestHitFraction <= 0) return;
        // A millimetre past the closest hit: flat bounds meet the ray where their surface does.
        const btScalar limit = m_lambda_max * cb.m_closestHitFraction + 1e-3f;
        auto [node, entry] = stack.back();
        stack.pop_back();
        if (entry > limit) continue;  // the closest hit so far lies before it
        if (node->isleaf()) {
          const auto* proxy = static_cast<const btBroadphaseProxy*>(node->data);
          const auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
          if (obj->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) terrains.push_back(proxy);
          else process(proxy);
          continue;
        }
        btScalar t0, t1;
        bool in0 = enters(node->childs[0], limit, t0), in1 = enters(node->childs[1], limit, t1);
        if (in0 && in1 && t1 < t0) {
          stack.emplace_back(node->childs[0], t0);
          stack.emplace_back(node->childs[1], t1);
        } else {
          if (in1) stack.emplace_back(node->childs[1], t1);
          if (in0) stack.emplace_back(node->childs[0], t0);
        }
      }
    }
    for (const btBroadphaseProxy* proxy : terrains)
      if (!process(proxy)) return;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (cb.m_closestHitFraction == 0) return false;
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!cb.needsCollision(obj->getBroadphaseHandle())) return true;
    Test(obj, obj->getCollisionShape(), obj->getWorldTransform(), -1, cb);
    return true;
  }

  // The inverse of `frame`: kept by static geometry for its own frame, made for anything else.
  static btTransform ToLocal(const btCollisionObject* obj, const btTransform& frame) {
    if (&frame == &obj->getWorldTransform() && obj->getUserIndex() == kObjCollider) {
      const auto* rec = static_cast<const ColliderRec*>(obj->getUserPointer());
      if (!rec->body) return rec->toLocal;
    }
    return frame.inverse();
  }

  void Test(btCollisionObject* obj, const btCollisionShape* shape, const btTransform& frame, int child,
            btCollisionWorld::RayResultCallback& out) {
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE: {
        double t;
        btVector3 n;
        if (!RayBox(ray, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), frame, &t, &n))
          return;
        btScalar fraction = static_cast<btScalar>(t / ray.length);
        if (fraction >= out.m_closestHitFraction) return;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = -1;
        info.m_triangleIndex = child;
        btCollisionWorld::LocalRayResult r(obj, child >= 0 ? &info : nullptr, n, fraction);
        out.addSingleResult(r, true);
        return;
      }
      case COMPOUND_SHAPE_PROXYTYPE: {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        for (int i = 0; i < compound->getNumChildShapes(); ++i) {
          const btCollisionShape* part = compound->getChildShape(i);
          const btTransform partFrame = frame * compound->getChildTransform(i);
          if (part->getShapeType() != BOX_SHAPE_PROXYTYPE) {
            btVector3 lo, hi, nrm;
            btScalar param = 1;
            part->getAabb(partFrame, lo, hi);
            if (!btRayAabb(from.getOrigin(), to.getOrigin(), lo, hi, param, nrm)) continue;
          }
          Test(obj, part, partFrame, child >= 0 ? child : i, out);
        }
        return;
      }
      case SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE: {
        const auto* scaled = static_cast<const btScaledBvhTriangleMeshShape*>(shape);
        const btBvhTriangleMeshShape* mesh = scaled->getChildShape();
        const auto* grid = static_cast<const TriangleGrid*>(mesh->getUserPointer());
        if (!grid) break;
        // As Bullet's own mesh ray test: the segment in the mesh's unscaled frame, the hits'
        // normals turned by the object's rotation.
        const btTransform toLocal = ToLocal(obj, frame);
        const btVector3 s = scaled->getLocalScaling();
        const btVector3 a = (toLocal * from.getOrigin()) / s, b = (toLocal * to.getOrigin()) / s;
        MeshHits hits(a, b, out, obj, frame.getBasis());
        hits.m_hitFraction = out.m_closestHitFraction;
        grid->Cast(hits, a, b);
        return;
      }
      case TERRAIN_SHAPE_PROXYTYPE:
        if (const auto* bounds = static_cast<const HeightBounds*>(shape->getUserPointer())) {
          // Only as far as the closest hit so far: a wheel's ray ends on the road above it.
          const btTransform toLocal = ToLocal(obj, frame);
          const btVector3 end = from.getOrigin().lerp(to.getOrigin(), out.m_closestHitFraction);
          const btVector3 a = toLocal * from.getOrigin(), b = toLocal * end;
          btScalar first, last;
          if (!bounds->Near(a, b, shape->getLocalScaling(), &first, &last)) return;
          if (child < 0 && &out == &cb && cb.anyHit) {
            // Whether anything is there: only the stretch of the ray over the blocks it may meet
            // the field in (a lamp's glare test crosses the town above the ground, then a hill),
            // half a metre more each side, and there only the cells it passes low over.
            const btScalar pad = 0.5f / std::max((end - from.getOrigin()).length(), btScalar(1e-3));
            MeshHits hits(a, b, out, obj, frame.getBasis());
            if (bounds->AnyHit(*static_cast<const btHeightfieldTerrainShape*>(shape), a, b, shape->getLocalScaling(),
                               first - pad, last + pad, hits))
              return;
          }
          if (child < 0 && &out == &cb && cb.anyHit && (first > 0 || last < 1)) {
            const btScalar pad = 0.5f / std::max((end - from.getOrigin()).length(), btScalar(1e-3));
            btTransform a = from, b = from;
            a.setOrigin(from.getOrigin().lerp(end, std::max(first - pad, btScalar(0))));
            b.setOrigin(from.getOrigin().lerp(end, std::min(last + pad, btScalar(1))));
            btCollisionWorld::rayTestSingle(a, b, obj, shape, frame, out);
            return;
          }
        }
        break;
      default:
        break;
    }
    if (child < 0) {
      btCollisionWorld::rayTestSingle(from, to, obj, shape, frame, out);
    } else {
      ChildHits hits(out, child);
      btCollisionWorld::rayTestSingle(from, to, obj, shape, frame, hits);
    }
  }
};

}  // namespace

namespace {
// A ray made ready to cast: unit direction, clamped length, Bullet's end points.
struct PreparedRay {
  bool valid = false;
  Vec3 origin{0}, d{0};
  float maxDistance = 0;
  btVector3 from, to;
};
PreparedRay Prepare(const Vec3& origin, const Vec3& dir, float maxDistance) {
  PreparedRay r;
  float len = glm::length(dir);
  if (!(len > 1e-12f) || !(maxDistance > 0) || !std::isfinite(len)) return r;
  r.valid = true;
  r.origin = origin;
  r.maxDistance = std::min(maxDistance, 1e7f);
  r.d = dir / len;
  r.from = ToBt(origin);
  r.to = ToBt(origin + r.d * r.maxDistance);
  return r;
}
RayCallback Callback(uint32_t layerMask, const btCollisionObject* ignore) {
  RayCallback cb;
  cb.mask = layerMask;
  cb.ignore = ignore;
  // Shapes other than boxes keep Bullet's GJK cast: for spheres and capsules it is exact to float
  // rounding at any size, where its default sub-simplex cast is millimetres to centimetres off.
  cb.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  return cb;
}
bool Answer(const PreparedRay& r, const RayCallback& cb, RaycastHitOut* out) {
  if (!cb.hasHit()) return false;
  if (out) {
    out->distance = cb.m_closestHitFraction * r.maxDistance;
    out->point = r.origin + r.d * out->distance;
    btVector3 nrm = cb.normal;
    if (nrm.length2() > 0) nrm.normalize();
    out->normal = ToGlm(nrm);
    out->object = cb.m_collisionObject;
    out->collider = cb.collider;
  }
  return true;
}
}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& dir, float maxDistance,
                           RaycastHitOut* out, uint32_t layerMask, const btCollisionObject* ignore) {
  const PreparedRay r = Prepare(origin, dir, maxDistance);
  if (!r.valid) return false;
  RayCallback cb = Callback(layerMask, ignore);
  RayWalk walk(cb, {glm::dvec3(r.origin), glm::dvec3(r.d), static_cast<double>(r.maxDistance)},
               r.from, r.to);
  walk.Walk(*broadphase_);
  return Answer(r, cb, out);
}

bool PhysicsWorld::AnyHit(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t layerMask,
                          Physics::Blocker* last) {
  const PreparedRay r = Prepare(origin, dir, maxDistance);
  if (!r.valid) return false;
  RayCallback cb = Callback(layerMask, nullptr);
  cb.anyHit = true;
  RayWalk walk(cb, {glm::dvec3(r.origin), glm::dvec3(r.d), static_cast<double>(r.maxDistance)},
               r.from, r.to);
  // The collision object a collider is tested in: its own (static geometry) or its body's (a
  // parked car between the camera and a lamp), while in the world.
  auto ownObject = [](Collider* c) -> btCollisionObject* {
    ColliderRec* rec = c ? c->rec_ : nullptr;
    if (!rec) return nullptr;
    if (rec->object) return rec->inWorld ? rec->object.get() : nullptr;
    const BodyRec* b = rec->body;
    return b && b->inWorld && b->body ? b->body.get() : nullptr;
  };
  if (last && !last->life.expired()) {
    if (btCollisionObject* o = ownObject(last->collider)) {
      walk.process(o->getBroadphaseHandle());
      if (cb.hasHit()) return true;
    }
  }
  walk.Walk(*broadphase_);
  if (last) {
    if (cb.hasHit() && ownObject(cb.collider)) *last = {cb.collider, cb.collider->lifeToken()};
    else *last = {};
  }
  return cb.hasHit();
}

const StaticIndex& PhysicsWorld::SolidStatics() {
  if (indexEpoch_ == staticsEpoch_) return staticIndex_;
  std::vector<StaticIndex::Entry> entries;
  entries.reserve(statics_.size());
  for (ColliderRec* r : statics_) {
    btCollisionObject* o = r->object.get();
    if (!r->inWorld || !o || (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) continue;
    const btBroadphaseProxy* p = o->getBroadphaseHandle();
    if (p) entries.push_back({p->m_aabbMin, p->m_aabbMax, r->serial, o});
  }
  staticIndex_.Build(std::move(entries));
  indexEpoch_ = staticsEpoch_;
  return staticIndex_;
}

void PhysicsWorld::CheckResting() {
  bodiesMoved_ = false;
  auto proxy = [](const BodyRec* b) { return b->inWorld && b->body ? b->body->getBroadphaseHandle() : nullptr; };
  // Still right when the bodies asleep in the world are the index's entries, in order and with
  // the same bounds, and the others in the world the awake list, in order.
  const std::vector<StaticIndex::Entry>& resting = restingIndex_.entries();
  size_t r = 0, a = 0;
  bool same = true;
  for (size_t i = 0; same && i < bodies_.size(); ++i) {
    const BodyRec* b = bodies_[i].get();
    const btBroadphaseProxy* p = proxy(b);
    if (!p) continue;
    if (b->body->isActive()) {
      same = a < awake_.size() && awake_[a] == b;
      ++a;
    } else {
      same = r < resting.size() && resting[r].item == b && resting[r].lo == p->m_aabbMin &&
             resting[r].hi == p->m_aabbMax;
      ++r;
    }
  }
  if (same && r == resting.size() && a == awake_.size()) return;
  awake_.clear();
  std::vector<StaticIndex::Entry> entries;
  for (size_t i = 0; i < bodies_.size(); ++i) {
    BodyRec* b = bodies_[i].get();
    const btBroadphaseProxy* p = proxy(b);
    if (!p) continue;
    if (b->body->isActive()) awake_.push_back(b);
    else entries.push_back({p->m_aabbMin, p->m_aabbMax, i, b});
  }
  restingIndex_.Build(std::move(entries));
}

void PhysicsWorld::BodiesNear(const btVector3& lo, const btVector3& hi,
                              std::vector<const btBroadphaseProxy*>& near) {
  if (bodiesMoved_) CheckResting();
  for (const BodyRec* b : awake_) {
    const btBroadphaseProxy* p = b->body->getBroadphaseHandle();
    if (TestAabbAgainstAabb2(lo, hi, p->m_aabbMin, p->m_aabbMax)) near.push_back(p);
  }
  static std::vector<void*> found;
  found.clear();
  restingIndex_.Query(lo, hi, found);
  for (void* b : found) near.push_back(static_cast<BodyRec*>(b)->body->getBroadphaseHandle());
}

void PhysicsWorld::RaycastMany(const Physics::Ray* rays, int count, RaycastHitOut* outs,
                               uint32_t layerMask, const btCollisionObject* ignore) {
  static std::vector<PreparedRay> prepared;
  static std::vector<const btBroadphaseProxy*> near;
  prepared.clear();
  near.clear();
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (int i = 0; i < count; ++i) {
    prepared.push_back(Prepare(rays[i].origin, rays[i].direction, rays[i].maxDistance));
    const PreparedRay& r = prepared.back();
    if (!r.valid) continue;
    lo.setMin(r.from);
    lo.setMin(r.to);
    hi.setMax(r.from);
    hi.setMax(r.to);
  }
  if (lo.x() <= hi.x()) {
    // The bodies in the box, then the static geometry in it from the index.
    BodiesNear(lo, hi, near);
    static std::vector<void*> statics;
    statics.clear();
    SolidStatics().Query(lo, hi, statics);
    for (void* o : statics) near.push_back(static_cast<btCollisionObject*>(o)->getBroadphaseHandle());
    // What no ray of the bundle may hit (the car's own body, zones, other layers) goes now;
    // terrains last, as in the ray walk: by then a wheel's ray ends on the road above them.
    static std::vector<const btBroadphaseProxy*> terrains;
    terrains.clear();
    const RayCallback filter = Callback(layerMask, ignore);
    size_t kept = 0;
    for (const btBroadphaseProxy* p : near) {
      auto* obj = static_cast<const btCollisionObject*>(p->m_clientObject);
      if (!filter.needsCollision(const_cast<btBroadphaseProxy*>(p))) continue;
      if (obj->getCollisionShape()->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) terrains.push_back(p);
      else near[kept++] = p;
    }
    near.resize(kept);
    near.insert(near.end(), terrains.begin(), terrains.end());
  }
  for (int i = 0; i < count; ++i) {
    const PreparedRay& r = prepared[static_cast<size_t>(i)];
    outs[i] = RaycastHitOut{};
    if (!r.valid) continue;
    RayCallback cb = Callback(layerMask, ignore);
    RayWalk walk(cb, {glm::dvec3(r.origin), glm::dvec3(r.d), static_cast<double>(r.maxDistance)},
                 r.from, r.to);
    // What the broadphase's own ray walk would visit: the proxies whose bounds the ray crosses,
    // before the closest hit so far (and a millimetre more: two roads' flat bounds meet the ray
    // where their surfaces do, a rounding apart); the bundle's filter has passed them all.
    for (const btBroadphaseProxy* p : near) {
      if (cb.m_closestHitFraction == 0) break;
      const btVector3 bounds[2] = {p->m_aabbMin, p->m_aabbMax};
      btScalar enter;
      if (!btRayAabb2(r.from, walk.m_rayDirectionInverse, walk.m_signs, bounds, enter, 0,
                      walk.m_lambda_max * cb.m_closestHitFraction + 1e-3f))
        continue;
      auto* obj = static_cast<btCollisionObject*>(p->m_clientObject);
      walk.Test(obj, obj->getCollisionShape(), obj->getWorldTransform(), -1, cb);
    }
    if (!Answer(r, cb, &outs[i])) outs[i].object = nullptr;
  }
}

}  // namespace rh::physics_detail
