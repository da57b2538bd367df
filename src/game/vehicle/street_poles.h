#pragma once
// Street-light poles that can be knocked over. `remake` replaces every pole tagged "stolb" by a
// copy of the breakable pole `a` when the scene starts; `StolbBrok`, on the breakable pole, puts
// out its lamp when the joint that holds the pole gives way.
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class remake : public Behaviour<remake> {
 public:
  Ref<GameObject> a;  // template of a breakable pole
  void Start() override;
  const char* TypeName() const override { return "remake"; }
};

class StolbBrok : public Behaviour<StolbBrok> {
 public:
  Ref<GameObject> light;  // the pole's lamp
  // Reports "pole_broken" (telemetry) and takes the lamp away.
  void OnJointBreak(float breakForce) override;
  // Once a broken pole leans more than 60 degrees, reports "pole_fallen".
  void Update() override;
  const char* TypeName() const override { return "StolbBrok"; }

 private:
  bool broken_ = false, fallen_ = false;
};

}  // namespace rh::game
