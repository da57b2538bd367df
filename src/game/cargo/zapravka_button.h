#pragma once
// The fuel panel's action: the button starts or stops refuelling the car in the station (the
// powertrain then adds 3 litres a second at 50 $ a litre until the tank is full or the car moves).
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class ZapravkaButton : public Behaviour<ZapravkaButton> {
 public:
  Ref<GameObject> PlayerCar;  // set by the station

  // Flips engine.zapravl of PlayerCar.
  void ZapravlBenz();
  const char* TypeName() const override { return "ZapravkaButton"; }
};

}  // namespace rh::game
