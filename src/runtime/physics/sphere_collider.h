#pragma once
// A sphere of `radius` metres around `center` (object space; scaled by the largest axis scale).
#include "runtime/physics/collider.h"

namespace rh {

class SphereCollider : public Collider {
 public:
  Vec3 center{0};
  float radius = 0.5f;

  ColliderKind kind() const override { return ColliderKind::Sphere; }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<SphereCollider>(*this);
  }
  const char* TypeName() const override { return "SphereCollider"; }
};

}  // namespace rh
