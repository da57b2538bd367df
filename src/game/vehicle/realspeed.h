#pragma once
// The car's signed forward speed in speedometer units (metres per second * 4.1), on the car body.
// Speed is measured each physics step; spe, its rounding (halves to even), each frame. The
// powertrain, the smoke, the warehouses, the fuel station and the minimap read them.
#include <cstdint>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {
class Rigidbody;
}

namespace rh::game {

class realspeed : public Behaviour<realspeed> {
 public:
  float Speed = 0;   // negative when reversing
  int32_t spe = 0;
  Ref<Rigidbody> SKRrigidbody;

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  const char* TypeName() const override { return "realspeed"; }
};

}  // namespace rh::game
