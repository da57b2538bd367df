/*
 * Projects the impact velocity on the contact normal, charges health for it and formats what is
 * left.
 */
#include "game/vehicle/damage.h"

#include <cfloat>
#include <cmath>

#include "runtime/core/text_format.h"

namespace rh::game {

float ImpactStrength(const Vec3& v, const Vec3& n) {
  float len2 = glm::dot(n, n);
  // The normal need not have unit length, so its length is divided out; this keeps that division
  // away from zero.
  if (len2 < FLT_MIN) return 0;
  return std::fabs(glm::dot(v, n)) / std::sqrt(len2);
}

impact_result ApplyImpact(float hp, float sila, float dmgval) {
  impact_result r;
  r.hp = hp - sila * dmgval;
  // 5 health hit by sila 30 at dmgval 0.2 gives -1, stored as 0 with the engine dying.
  if (r.hp < 0) {
    r.hp = 0;
    r.engineDies = true;
  }
  return r;
}

std::string HealthText(float hp) { return text::FormatInt(text::Truncate(hp)) + " hp"; }

}  // namespace rh::game
