#pragma once
// The cargo on the player's car (on the car body): each frame the body's mass is the empty car
// plus the order's weight, in units of 10 kg: (massgruz + consts.weightCar[car]) / 10. Nothing
// else sets the car's mass. Telemetry of the player's car: "car.mass", "car.zapravl".
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {
class Rigidbody;
}

namespace rh::game {

class Gruz : public Behaviour<Gruz> {
 public:
  float massgruz = 0;         // kilograms carried now (0 without an order)
  Ref<Rigidbody> carRigidbody;  // the car body, found on the first frame

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "Gruz"; }
};

}  // namespace rh::game
