#pragma once
// A rigid body: the object (with the colliders on it and below it) moves under forces, gravity
// and contacts. The physics step writes the body's pose back to the object's transform; moving
// the transform yourself teleports the body (velocities are kept).
//
// Units: kilograms, metres, seconds; angular velocities in radians per second.
#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {

namespace physics_detail {
struct BodyRec;
}

enum class ForceMode {
  Force,          // newtons, over the step
  Acceleration,   // m/s², over the step, whatever the mass
  Impulse,        // newton-seconds, at once
  VelocityChange  // m/s, at once, whatever the mass
};

class Rigidbody : public Behaviour<Rigidbody> {
 public:
  Rigidbody() = default;
  Rigidbody(const Rigidbody& o);
  ~Rigidbody() override;

  // --- fields (changes apply at the next physics step) ---
  float mass = 1;           // kg; values below 1e-4 read as 1e-4
  float drag = 0;           // linear damping per second, 0 = none
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;  // moved only by its transform or MovePosition; pushes dynamic bodies
  bool freezeRotation = false;
  // Centre of mass in the object's space (scene field "centerOfMass"). Until set, here or in the
  // scene, it is the volume centre of the attached colliders.
  struct CenterOfMass {
    Vec3 value{0};
    bool set = false;
  };
  CenterOfMass centerOfMassField;

  // --- state ---
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& w);
  // World position of the centre of mass.
  Vec3 worldCenterOfMass() const;
  // Velocity of a world point moving with the body.
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;
  // The centre of mass in use, object space.
  Vec3 centerOfMass() const;
  void SetCenterOfMass(const Vec3& local);
  // Back to the volume centre of the colliders.
  void ResetCenterOfMass();
  // Body pose (the object's pose as of the last step or teleport).
  Vec3 position() const;
  Quat rotation() const;

  // --- forces: Force and Acceleration act over the next physics step ---
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);

  // --- moving ---
  // Kinematic bodies travel there during the next step (pushing what they meet); dynamic ones
  // are placed there.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);

  // --- sleeping: a body at rest for a while stops simulating until something touches it ---
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  // --- callbacks ---
  void OnEnable() override;
  void OnDisable() override;

  // --- physics side ---
  physics_detail::BodyRec* rec_ = nullptr;
  // Kept while the object is inactive or before the body exists.
  Vec3 pendingVelocity_{0}, pendingAngularVelocity_{0};
};

}  // namespace rh
