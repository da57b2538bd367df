#pragma once
// The repair panel's action: the car in the shop is repaired to 100 health at once for
// (100 - health) x 100 $; the money may go below zero.
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class STOButton : public Behaviour<STOButton> {
 public:
  Ref<GameObject> PlayerCar;  // set by the shop

  void STOwork();
  const char* TypeName() const override { return "STOButton"; }
};

}  // namespace rh::game
