#include "game/vehicle/speed_smoke.h"

#include <algorithm>

namespace rh::game {

float SpeedUnits(const Vec3& velocity, const Vec3& forward) {
  return glm::dot(velocity, forward) * 4.1f;
}

smoke_look SmokeLook(float gl, int32_t spe) {
  smoke_look s;
  s.startSize = gl * 0.5f;
  s.startSpeed = gl * 0.3f;
  // Reversing would give more than opaque; a colour channel stays within 0..1.
  s.alpha = std::clamp(1 - static_cast<float>(spe) / 30.0f, 0.0f, 1.0f);
  return s;
}

}  // namespace rh::game
