#pragma once
// The sums a wheel does each frame without the scene: its speed as the powertrain reads it, the
// brake torque it gets, the spin of its model, the ground surface under it and the grip that
// follows from surface and slip. The `wheels` component calls these.
#include <cstdint>
#include <string_view>

namespace rh::game {

// Ground surfaces by index; terrain layers beyond these keep the grip of the last surface.
enum surface_index : int32_t { kGrass = 0, kSand = 1, kRoadside = 2, kRoad = 3 };

// Wheel speed units: radius (m) * 6 * rpm * 0.0683, about the speedometer's unit at the tyre.
float WheelSpeed(float radius, float rpm);
// Handbrake torque on handbrake wheels plus the service brake on braked wheels.
float WheelBrake(bool tormoz, bool ruchn, float brktorq, float sptorq);
// Spin angle of the model after one frame (6 degrees per second per rpm), kept within 360
// by one wrap; `rightleft` models spin the other way.
float SpinStep(float rot, float rpm, bool rightleft, float dt);
// Surface index from the material name the renderer reports ("sand (Instance)" -> sand ...).
int32_t SurfaceFromMaterialName(std::string_view name);

// Grip factor and damping rate of the surface. Indices beyond the table keep `frictionIntens`
// and get damping 0.2.
struct surface_grip {
  float frictionIntens = 1;
  float dmprate = 0.2f;
};
surface_grip GripOf(int32_t materialInd, float lastFrictionIntens);

// Stiffness of one friction curve: frict * frictionIntens * (1 - 0.6 * slip of the other
// direction). Sideways slip weakens forward grip and forward slip weakens sideways grip. Not
// clamped: a slip above 1/0.6 gives a negative stiffness (the physics wheel reads it as none).
float GripStiffness(float frict, float frictionIntens, float otherSlip);

}  // namespace rh::game
