#pragma once
// What one wheel shows and plays in a frame, worked out from its slip, the surface under it and
// its speed: whether it skids, the tyre squeal and smoke on paved road, the dust thrown from the
// other surfaces, and the rolling noise of each surface. Plain values, so the rules can be checked
// without a scene; the skid component applies them to its emitters and sound sources.
#include <array>
#include <optional>

namespace rh::game::skid_effects {

// Surface index of the ground under a wheel (as the wheel reports it).
enum Surface : int { kGrass = 0, kSand = 1, kShoulder = 2, kRoad = 3 };
inline constexpr int kSurfaceCount = 4;

// A slip that reaches its threshold is enough: forward slip >= atF or sideways slip >= atS
// (slips as absolute values).
bool IsSkidding(float forwardSlip, float sidewaysSlip, float skidAtF, float skidAtS);

struct WheelState {
  bool isSkid = false;
  int matInd = kRoad;      // surface index; values above 3 (terrain layers) throw nothing
  bool grounded = false;   // the wheel touches the ground
  float whsp = 0;          // the wheel's speed (wheel speed units, negative backwards)
  float realsp = 0;        // the car's speed, km/h
  float forwardSlip = 0;   // absolute
  float sidewaysSlip = 0;  // absolute
};

// An emitter setting: the emission rate per second, and the start speed when it changes.
struct Emission {
  float rate = 0;
  std::optional<float> startSpeed;
};

// A rolling-noise source: on or off; volume and pitch when they change.
struct Noise {
  bool active = false;
  std::optional<float> volume;
  std::optional<float> pitch;
};

struct Effects {
  bool squeal = false;                      // the tyre squeal sound is on
  std::array<Emission, kSurfaceCount> emit;  // 3 tyre smoke, 0..2 dust of that surface
  std::array<Noise, kSurfaceCount> noise;    // rolling noise per surface
};

Effects Compute(const WheelState& w);

}  // namespace rh::game::skid_effects
