#pragma once
// A glow drawn over a bright lamp, facing the camera; brightness scales it (0 hides it).
#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {

class LensFlare : public Behaviour<LensFlare> {
 public:
  const char* TypeName() const override { return "LensFlare"; }
  float brightness = 1;
  Color color{1, 0.95f, 0.8f, 1};
  float fadeSpeed = 3;
};

}  // namespace rh
