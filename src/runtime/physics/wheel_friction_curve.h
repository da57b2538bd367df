#pragma once
// Tyre grip as a function of slip: rises from (0, 0) to (extremumSlip, extremumValue), falls to
// (asymptoteSlip, asymptoteValue) and stays there; both joints have a zero tangent. The value is
// a friction coefficient (force per newton of load), multiplied by `stiffness`. Symmetric: a
// negative slip gives the negative value.
namespace rh {

struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1.0f;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1.0f;  // below 0 reads as 0

  // Coefficient at `slip` (stiffness included).
  float Evaluate(float slip) const;
};

}  // namespace rh
