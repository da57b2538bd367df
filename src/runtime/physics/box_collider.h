#pragma once
// A box: `size` metres along the object's axes, centred at `center` (object space; both scaled by
// the object's scale).
#include "runtime/physics/collider.h"

namespace rh {

class BoxCollider : public Collider {
 public:
  Vec3 center{0};
  Vec3 size{1};

  ColliderKind kind() const override { return ColliderKind::Box; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<BoxCollider>(*this); }
  const char* TypeName() const override { return "BoxCollider"; }
};

}  // namespace rh
