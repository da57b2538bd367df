#pragma once
// Crash damage without the scene: how hard a contact was, what it costs and how health shows.
#include <string>

#include "runtime/core/math.h"

namespace rh::game {

// Length of the relative velocity's projection on the contact normal (metres per second);
// 0 for a normal of (almost) no length.
float ImpactStrength(const Vec3& relativeVelocity, const Vec3& normal);

// Only impacts above this strength cost health.
inline constexpr float kHarmlessImpact = 1;

struct impact_result {
  float hp = 100;
  bool engineDies = false;  // health went below 0 (and was set to 0)
};
// Health after an impact of strength `sila`, losing `dmgval` per unit. Health that reaches
// exactly 0 leaves a running engine running (it cannot be started again, though).
impact_result ApplyImpact(float hp, float sila, float dmgval);

// "<whole points> hp"; the text is red and the lamp lit below 25.
std::string HealthText(float hp);
inline bool HealthLow(float hp) { return hp < 25; }

}  // namespace rh::game
