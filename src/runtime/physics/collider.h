#pragma once
// Base of every collider. A collider on an object with a Rigidbody, or below one, belongs to the
// nearest such body and moves with it (compound bodies); without a body it is static geometry.
// Triggers take no part in contacts; they report overlaps through OnTriggerEnter/Stay/Exit.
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
