/*
 * Puts a countdown and a video between a request and its scene. TryBegin arms the state, and Step
 * must then run on each GUI pass.
 */
#include "game/ui/departure.h"

#include "runtime/app/ads.h"

namespace rh::game {

bool departure::TryBegin(int32_t scene) {
  AdProvider& ads = Ads::Provider();
  if (!ads.IntervalRunOut() || !ads.VideoLoaded()) return false;
  load = true;
  time = kCountdownSeconds;
  nextload = scene;
  return true;
}

int32_t departure::Step(float dt, const Rect& screen) {
  if (!load) return -1;
  AdProvider& ads = Ads::Provider();
  if (time > 0) {
    time -= dt;
    GUI::Box(screen, kWait);
    if (time < 1 && ads.VideoLoaded()) {
      ads.ShowVideo();
      ads.RestartInterval();
      // Ends the countdown, so the video is not started again.
      time = -1;
    }
  }
  if (time <= 0 && !ads.VideoShowing()) return nextload;
  return -1;
}

}  // namespace rh::game
