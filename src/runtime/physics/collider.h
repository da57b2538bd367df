#pragma once
// Base of every collider. A collider on an object with a Rigidbody, or below one, belongs to the
// nearest such body and moves with it (compound bodies); without a body it is static geometry.
// Triggers take no part in contacts; they report overlaps through OnTriggerEnter/Stay/Exit.
//
// What a trigger pair guarantees, on both sides: one enter; a stay every physics step while they
// overlap, also while the body inside sleeps and while either collider is rebuilt (fields or
// scale changed, body made kinematic); one exit when they part, whether the body moves or is
// teleported out or either side is switched off (object, collider or body). A side that is
// destroyed hears nothing more, and the side left hears no exit for it (there is no collider to
// name).
//
// Fields may be changed at run time; the change is applied at the next physics step.
#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {

class Rigidbody;
namespace physics_detail {
struct ColliderRec;
}

enum class ColliderKind { Box, Sphere, Capsule, Mesh, Terrain, Wheel };

class Collider : public Component {
 public:
  Collider() = default;
  Collider(const Collider& o);
  ~Collider() override;

  // --- fields ---
  bool isTrigger = false;
  float friction = 0.6f;    // 0..1, combined with the other side by averaging
  float bounciness = 0.0f;  // 0..1, combined by averaging

  // --- operations ---
  virtual ColliderKind kind() const = 0;
  // The body this collider moves with, or null for static geometry.
  Rigidbody* attachedRigidbody() const;
  // World axis-aligned bounds as the physics world holds them (both zero before it is built).
  void GetWorldBounds(Vec3* min, Vec3* max) const;

  // --- callbacks ---
  void OnEnable() override;
  void OnDisable() override;

  // --- physics side ---
  physics_detail::ColliderRec* rec_ = nullptr;
};

}  // namespace rh
