#pragma once
// A glow quad around a sky body that faces the sky pivot and fades in as the body nears the
// horizon: invisible while it stands degreeAboveHorizon or more above it, growing linearly to an
// alpha of 0.25 at the horizon and staying there below it (its material's "_TintColor" is
// (0.5, 0.5, 0.5, strength)). A degreeAboveHorizon of 0 never shows the glow.
#include "runtime/core/component.h"

namespace rh::game {

class SkyGlowController : public Behaviour<SkyGlowController> {
 public:
  const char* TypeName() const override { return "SkyGlowController"; }
  float degreeAboveHorizon = 30;

  float StrengthFor(float angleFromZenith) const;
  float strength() const { return strength_; }
  void Update() override;

 private:
  float strength_ = 0;
};

}  // namespace rh::game
