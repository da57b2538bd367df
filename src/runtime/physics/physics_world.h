#pragma once
// The Bullet world behind the physics components (not for game code). Components register
// themselves when enabled and leave when disabled; structural work waits for the next step or
// query (Flush), removal happens at once.
//
// Each physics step (Simulate): attach what is pending, take teleports and field changes from the
// objects, run the wheels, step Bullet, check joints, write poses back, then deliver trigger and
// collision callbacks.
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "runtime/core/engine.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"
#include "runtime/physics/collision.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/static_index.h"

namespace rh {
class Collider;
class Rigidbody;
class FixedJoint;
class WheelCollider;
class GameObject;
}  // namespace rh

namespace rh::physics_detail {

// Broadphase groups: which kinds of objects may touch at all.
enum Group : int {
  kGroupStatic = 1,
  kGroupDynamic = 2,
  kGroupKinematic = 4,
  kGroupStaticTrigger = 8,
  kGroupBodyTrigger = 16,
};
int MaskFor(int group);

// userIndex of a btCollisionObject says what its user pointer is.
enum ObjectKind : int { kObjCollider = 1, kObjBody = 2 };

struct BodyRec;

// A built shape and whatever it borrows (mesh data, heights); shared between equal colliders.
struct ShapeHolder {
  std::unique_ptr<btCollisionShape> shape;
  std::shared_ptr<void> keepAlive;
  Vec3 offset{0};  // the shape's origin in its object's frame (scaled), e.g. the collider's center
  Vec3 localMin{0}, localMax{0};  // bounds around that origin, for mass properties
  float volume = 0;
};

struct ColliderRec {
  Collider* collider = nullptr;
  uint64_t serial = 0;  // the order colliders came into the world
  std::weak_ptr<void> life;
  bool wheel = false;        // kept here: the collider may be half destroyed when it leaves
  BodyRec* body = nullptr;   // set while part of a body (compound child or body trigger)
  int childIndex = -1;       // index in the body's compound
  std::shared_ptr<ShapeHolder> shape;
  // Own collision object: static geometry and every trigger.
  std::unique_ptr<btCollisionObject> object;
  btTransform localInBody;   // collider frame relative to the body's centre of mass
  btTransform toLocal;       // static geometry: the inverse of its object's frame (for rays)
  Vec3 lastScale{1};
  uint64_t version = 0;      // transform version when last placed
  std::vector<uint32_t> signature;  // shape fields when built
  std::string builtPath;            // the mesh or heights path it was built from
  bool pending = false;
  bool inWorld = false;
};

struct BodyRec {
  Rigidbody* rb = nullptr;
  std::weak_ptr<void> life;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<ColliderRec*> children;  // compound order
  std::vector<ColliderRec*> triggers;
  std::vector<WheelCollider*> wheels;
  Vec3 comLocal{0};          // centre of mass in object space (unscaled object frame)
  uint64_t version = 0;      // transform version after the last write-back
  bool dirty = true;         // compound, mass or wheels need rebuilding
  bool inWorld = false;
  bool kinematic = false;
  float appliedMass = -1, appliedDrag = -1, appliedAngularDrag = -1;
  bool appliedGravity = true, appliedFreeze = false;
  Vec3 appliedCom{0};
  bool appliedComSet = false;
  // Pending MovePosition / MoveRotation.
  bool hasMovePos = false, hasMoveRot = false;
  Vec3 movePos{0};
  Quat moveRot{1, 0, 0, 0};
  // Velocities at the start of the step (relative velocities of new contacts).
  btVector3 preVel{0, 0, 0};
};

struct JointRec {
  FixedJoint* joint = nullptr;
  std::weak_ptr<void> life;
  std::unique_ptr<btFixedConstraint> constraint;
  btJointFeedback feedback;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;
  bool pending = true;
};

class PhysicsWorld : public EngineSystem {
 public:
  static PhysicsWorld& Get();

  void Simulate(float step) override;
  void SceneUnloading() override {}
  int order() const override { return 100; }

  // --- registration from components ---
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void AddBody(Rigidbody* rb);
  void RemoveBody(Rigidbody* rb);
  void AddJoint(FixedJoint* j);
  void RemoveJoint(FixedJoint* j);
  // Attaches pending colliders and rebuilds changed bodies now.
  void Flush();
  // Flush, and take every moved static collider and teleported body now.
  void SyncAll();

  btDiscreteDynamicsWorld* world() { return world_.get(); }
  float lastStep() const { return lastStep_; }

  bool Raycast(const Vec3& origin, const Vec3& dir, float maxDistance, struct RaycastHitOut* out,
               uint32_t layerMask, const btCollisionObject* ignore);
  // Whether anything is hit within maxDistance: the walk ends at the first hit it meets. With
  // `last`, its static collider is tried first, and a static collider that blocks is kept there.
  bool AnyHit(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t layerMask,
              Physics::Blocker* last);
  // Several short rays near each other (a car's wheels) with one box search for all of
  // them; each answers as Raycast would in `outs[i]`, whose object is null for a miss.
  void RaycastMany(const Physics::Ray* rays, int count, RaycastHitOut* outs,
                   uint32_t layerMask, const btCollisionObject* ignore);
  // The index of the solid static geometry, up to date.
  const StaticIndex& SolidStatics();
  // Appends the broadphase proxies of the bodies in the world whose bounds meet the box.
  void BodiesNear(const btVector3& lo, const btVector3& hi, std::vector<const btBroadphaseProxy*>& near);
  void CheckResting();

  // Collider of a contact or ray hit on `obj` (child index for compound bodies).
  static Collider* ColliderOf(const btCollisionObject* obj, int childIndex);

 private:
  PhysicsWorld();
  void Attach(ColliderRec* r);
  void Detach(ColliderRec* r, bool keepRecord);
  void RebuildBody(BodyRec* b);
  void AddBodyToWorld(BodyRec* b);
  void RemoveBodyFromWorld(BodyRec* b, bool forget);
  void MarkSubtreePending(Rigidbody* rb);
  void SyncFromScene(float step);
  void SyncStatic(ColliderRec* r);
  void WakeZone(ColliderRec* r);
  void WriteBack();
  void BuildJoint(JointRec* j);
  void DropJoint(JointRec* j);
  void CheckJoints(float step);
  void CollectContacts();
  void DeliverCallbacks();

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  std::vector<std::unique_ptr<ColliderRec>> colliders_;
  std::vector<std::unique_ptr<BodyRec>> bodies_;
  std::vector<std::unique_ptr<JointRec>> joints_;
  std::vector<ColliderRec*> pending_;
  std::vector<ColliderRec*> statics_;  // static geometry, checked for moves a slice per step
  // The solid static geometry's bounds for the ray bundles' box searches, built again when a
  // static object came, went or moved (staticsEpoch_ counts those).
  StaticIndex staticIndex_;
  uint64_t staticsEpoch_ = 1, indexEpoch_ = 0;
  // The bodies for the same searches: those awake, tested one by one, and an index of those
  // asleep (their bounds stay put), checked again after anything that may move a body's bounds.
  std::vector<BodyRec*> awake_;
  StaticIndex restingIndex_;  // entries in bodies_ order, with the bounds they were made with
  bool bodiesMoved_ = true;
  std::vector<ColliderRec*> movedZones_;
  uint64_t nextSerial_ = 1;  // static triggers awake for this step (they moved)
  size_t staticCursor_ = 0;
  bool anyDirtyBody_ = false;
  bool anyPendingJoint_ = false;
  Vec3 appliedGravity_{0, -9.81f, 0};
  float lastStep_ = 0.02f;

  // Touching pairs of the last and this step.
  // Kept in the order the colliders came into the world (not their addresses, which differ from
  // run to run), so that the callbacks of a step come in the same order every run.
  struct TriggerPair {
    Collider* a;  // the one that came first
    Collider* b;
    uint64_t serialA, serialB;
    std::weak_ptr<void> lifeA, lifeB;
    bool operator<(const TriggerPair& o) const {
      return serialA < o.serialA || (serialA == o.serialA && serialB < o.serialB);
    }
    bool operator==(const TriggerPair& o) const { return serialA == o.serialA && serialB == o.serialB; }
  };
  struct CollisionPair {
    const btCollisionObject* a;
    const btCollisionObject* b;
    bool operator<(const CollisionPair& o) const { return a < o.a || (a == o.a && b < o.b); }
    bool operator==(const CollisionPair& o) const { return a == o.a && b == o.b; }
  };
  std::vector<TriggerPair> triggers_, prevTriggers_;
  std::vector<CollisionPair> touching_, prevTouching_;
  std::vector<TriggerPair> lostTriggers_;  // pairs cut by a removal, exits still owed
  enum class TriggerStage { Enter, Stay, Exit };
  struct TriggerEvent {
    TriggerStage stage;
    TriggerPair pair;
  };
  std::vector<TriggerEvent> triggerEvents_;
  struct CollisionEvent {
    GameObject* target;
    std::weak_ptr<void> life;
    Collision collision;
  };
  std::vector<CollisionEvent> collisionEvents_;
  struct BrokenJoint {
    FixedJoint* joint;
    std::weak_ptr<void> life;
    float force;
  };
  std::vector<BrokenJoint> broken_;
  friend class WheelStepper;
};

struct RaycastHitOut {
  Vec3 point{0}, normal{0};
  float distance = 0;
  const btCollisionObject* object = nullptr;
  Collider* collider = nullptr;
};

// Wheels of one body, run before Bullet's step (wheel_collider.cpp).
void StepWheels(BodyRec* body, float step);
// Wheels of a kinematic body: contact and spin from its pose, no forces.
void StepKinematicWheels(BodyRec* body, float step);

}  // namespace rh::physics_detail
