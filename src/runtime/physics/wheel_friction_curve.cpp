#include "runtime/physics/wheel_friction_curve.h"

#include <algorithm>
#include <cmath>

namespace rh {

float WheelFrictionCurve::Evaluate(float slip) const {
  // The game's grip formula can drive the stiffness below zero; no grip then, never a push.
  if (!(stiffness > 0) || !std::isfinite(slip)) return 0;
  const float s = std::abs(slip);
  const float xe = std::max(extremumSlip, 1e-4f);
  const float xa = std::max(asymptoteSlip, xe);
  float v;
  if (s <= xe) {
    // Cubic easing out of (0, 0): steepest at no slip, flat at the extremum.
    float w = 1 - s / xe;
    v = extremumValue * (1 - w * w * w);
  } else if (s < xa) {
    float u = (s - xe) / (xa - xe);
    v = extremumValue + (asymptoteValue - extremumValue) * u * u * (3 - 2 * u);
  } else {
    v = asymptoteValue;
  }
  return (slip < 0 ? -v : v) * stiffness;
}

}  // namespace rh
