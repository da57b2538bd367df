#pragma once
// Picks the lake's water by the water option when the scene starts: 0 the simple water `a1`;
// 1 the water surface `a2` in its simple mode; 2 `a2` refractive. Any other value leaves both as
// the scene has them. The choice holds until the scene loads again.
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class waterqual : public Behaviour<waterqual> {
 public:
  const char* TypeName() const override { return "waterqual"; }
  Ref<GameObject> a1;  // simple water
  Ref<GameObject> a2;  // water with a WaterSurface (simple, reflective, refractive)

  void Start() override;
};

}  // namespace rh::game
