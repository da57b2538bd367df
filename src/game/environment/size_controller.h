#pragma once
// Scales a sun or moon disc by its height in the sky: minSize while it stands more than 45
// degrees above the horizon, maxSize at and below the horizon, linear in between.
#include "runtime/core/component.h"

namespace rh::game {

class SizeController : public Behaviour<SizeController> {
 public:
  const char* TypeName() const override { return "SizeController"; }
  float minSize = 10;
  float maxSize = 20;

  // The uniform scale for an angle from the zenith in degrees.
  float SizeFor(float angleFromZenith) const;
  void Update() override;
};

}  // namespace rh::game
