/*
 * Counts down by each frame's delta and requests destruction once; gone_ blocks repeats.
 */
#include "game/environment/time_destroy.h"

#include "runtime/core/game_object.h"
#include "runtime/core/time.h"

namespace rh::game {

void TimeDestroy::Update() {
  time -= Time::Delta();
  if (time < 0 && !gone_) {
    gone_ = true;
    GameObject::Destroy(gameObject());
  }
}

}  // namespace rh::game
