#include "game/visuals/skid_effects.h"

namespace rh::game::skid_effects {

bool IsSkidding(float forwardSlip, float sidewaysSlip, float skidAtF, float skidAtS) {
  return skidAtF <= forwardSlip || skidAtS <= sidewaysSlip;
}

Effects Compute(const WheelState& w) {
  Effects e;
  const bool onRoad = w.matInd == kRoad;

  // Squeal and smoke only on paved road; elsewhere the smoke also loses its start speed.
  if (w.isSkid && onRoad) {
    e.squeal = true;
    const float slip = w.sidewaysSlip + w.forwardSlip;
    e.emit[kRoad].rate = slip * slip * 10.0f;
  } else {
    e.emit[kRoad] = {0.0f, 0.0f};
  }

  if (onRoad && w.grounded) e.noise[kRoad] = {true, w.whsp / 80.0f, w.whsp / 80.0f + 1.0f};

  for (int k : {kSand, kGrass, kShoulder}) {
    const bool here = w.matInd == k && w.grounded;
    if (!here) {
      e.emit[k] = {0.0f, 0.0f};
      continue;  // noise stays off
    }
    if (w.isSkid)
      e.emit[k] = {(w.whsp / 10.0f + 1.0f) * 10.0f, w.whsp / 5.0f};
    else
      e.emit[k] = {w.realsp, 0.0f};

    Noise& n = e.noise[k];
    n.active = true;
    // Rolling forwards or backwards is heard the same; a near-still wheel is silent. At exactly
    // ±3 the volume stays as it was.
    if (w.whsp > 3.0f) n.volume = 0.2f + w.whsp * 0.8f / 100.0f;
    else if (w.whsp < -3.0f) n.volume = 0.2f + w.whsp * -0.8f / 100.0f;
    else if (w.whsp > -3.0f && w.whsp < 3.0f) n.volume = 0.0f;
    n.pitch = w.whsp / 80.0f + 1.0f;
  }
  return e;
}

}  // namespace rh::game::skid_effects
