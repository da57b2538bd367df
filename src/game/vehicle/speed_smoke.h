#pragma once
// The speedometer's measure of the car and the look of the exhaust smoke, without the scene.
#include <cstdint>

#include "runtime/core/math.h"

namespace rh::game {

// Signed forward speed in speedometer units: metres per second along the body's forward * 4.1.
float SpeedUnits(const Vec3& velocity, const Vec3& forward);

struct smoke_look {
  float startSize = 0;   // gl * 0.5
  float startSpeed = 0;  // gl * 0.3
  float alpha = 1;       // 1 - spe / 30: opaque at rest, gone from 30 units on
};
// From the engine's sound factor `gl` (0 with the engine off) and the rounded speed.
smoke_look SmokeLook(float gl, int32_t spe);

}  // namespace rh::game
