#pragma once
// Leaving a scene behind a full-screen advertisement (the garage's "Let's go!", the pause
// menu's "Garage"). When the advertising interval has run out and a video is loaded, a 3 second
// countdown of unscaled time shows "WAIT..." over the screen; once less than 1 second is left the
// video is shown (if it is still loaded) and the interval restarts; the scene is requested when
// the countdown is over and no video is showing. Otherwise the scene is requested at once.
#include <cstdint>

#include "runtime/gui/gui.h"

namespace rh::game {

struct departure {
  bool load = false;     // a countdown runs
  float time = 3;        // seconds left
  int32_t nextload = 0;  // the scene it leads to

  static constexpr float kCountdownSeconds = 3;
  static inline const char* const kWait = "WAIT...";

  // Starts the countdown to `scene` when an advertisement is due; false when it is not (the
  // caller then leaves at once).
  bool TryBegin(int32_t scene);
  // One GUI pass: counts down by `unscaledSeconds`, draws the "WAIT..." box over `screen`, and
  // returns the scene to request now, or -1.
  int32_t Step(float unscaledSeconds, const Rect& screen);
};

}  // namespace rh::game
