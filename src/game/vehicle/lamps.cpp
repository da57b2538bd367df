/*
 * Maps the light switch to lamp objects and times the indicator phases; LeftLit and RightLit
 * report the phase that Blink last set.
 */
#include "game/vehicle/lamps.h"

namespace rh::game {

head_lamps HeadLampsFor(int32_t svet) {
  switch (svet) {
    case 1: return {false, true, true, false, false};
    case 2: return {false, false, true, true, false};
    case 3: return {false, false, true, false, true};
    default: return {};
  }
}

void blinker::Blink(int32_t povorot, float dt) {
  if (povorot == 0) {
    // Clearing both values makes the next blink begin lit at once.
    povormig = false;
    povmigotch = 0;
    return;
  }
  if (povmigotch <= 0) {
    povormig = !povormig;
    // Adding instead of assigning carries the overshoot: with -0.02 s left, a 0.5 s phase lasts
    // 0.48 s.
    povmigotch += povormig ? migtime1 : migtime2;
  }
  povmigotch -= dt;
}

}  // namespace rh::game
