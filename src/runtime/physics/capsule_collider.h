#pragma once
// A capsule around `center`: `height` metres end to end (caps included) along the object's
// x (direction 0), y (1) or z (2) axis, `radius` metres thick. A height below 2·radius gives a
// sphere.
#include "runtime/physics/collider.h"

namespace rh {

class CapsuleCollider : public Collider {
 public:
  Vec3 center{0};
  float radius = 0.5f;
  float height = 2.0f;
  int direction = 1;  // 0 x, 1 y, 2 z; other values read as y

  ColliderKind kind() const override { return ColliderKind::Capsule; }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<CapsuleCollider>(*this);
  }
  const char* TypeName() const override { return "CapsuleCollider"; }
};

}  // namespace rh
