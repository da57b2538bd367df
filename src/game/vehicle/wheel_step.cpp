/*
 * Stateless arithmetic for one wheel: each function works from its arguments alone, so the caller
 * must carry the spin angle and the last grip factor from frame to frame.
 */
#include "game/vehicle/wheel_step.h"

namespace rh::game {

float WheelSpeed(float radius, float rpm) { return radius * 6 * rpm * 0.0683f; }

float WheelBrake(bool tormoz, bool ruchn, float brktorq, float sptorq) {
  float brek = ruchn ? sptorq : 0;
  if (tormoz) brek += brktorq;
  return brek;
}

float SpinStep(float rot, float rpm, bool rightleft, float dt) {
  rot += (rightleft ? -1.0f : 1.0f) * rpm * 6 * dt;
  // One wrap is enough while a frame turns the wheel by no more than 360 degrees: at 1200 rpm and
  // 0.02 s the step is 144, so 300 becomes 444 and then 84.
  if (rot > 360) rot -= 360;
  else if (rot < -360) rot += 360;
  return rot;
}

// Names must match exactly, suffix included; an empty or unknown name counts as road.
int32_t SurfaceFromMaterialName(std::string_view name) {
  if (name == "city01Grass (Instance)" || name == "grass (Instance)" ||
      name == "GrassHillAlbedo (Instance)")
    return kGrass;
  if (name == "sand (Instance)") return kSand;
  if (name == "obochina01 (Instance)") return kRoadside;
  return kRoad;
}

surface_grip GripOf(int32_t materialInd, float lastFrictionIntens) {
  switch (materialInd) {
    case kGrass: return {0.6f, 0.7f};
    case kSand: return {0.7f, 0.9f};
    case kRoadside: return {0.8f, 0.45f};
    case kRoad: return {1.0f, 0.2f};
    default: return {lastFrictionIntens, 0.2f};
  }
}

float GripStiffness(float frict, float frictionIntens, float otherSlip) {
  return frict * frictionIntens * (1 - 0.6f * otherSlip);
}

}  // namespace rh::game
