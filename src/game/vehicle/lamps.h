#pragma once
// Head lamps by the light switch and the blinking of the turn indicators, without the scene.
#include <cstdint>

namespace rh::game {

// Which head lamp objects are on for a light switch state (0 off, 1 side lights, 2 dipped beam,
// 3 main beam; any other value reads as off).
struct head_lamps {
  bool lightOff = true, lightOnlyGabarit = false, lightGabarit = false, lightBlizh = false,
       lightDaln = false;
  bool operator==(const head_lamps&) const = default;
};
head_lamps HeadLampsFor(int32_t svet);

// Indicator blinking: `povorot` 0 off, 1 left, 2 right, 3 hazard (both). A blink starts with
// its lit phase.
struct blinker {
  bool povormig = false;   // lamps in their lit phase
  float povmigotch = 0;    // seconds left in this phase
  float migtime1 = 0.5f;   // lit phase, seconds
  float migtime2 = 0.5f;   // dark phase, seconds

  void Blink(int32_t povorot, float dt);
  bool LeftLit(int32_t povorot) const { return povormig && (povorot == 1 || povorot == 3); }
  bool RightLit(int32_t povorot) const { return povormig && (povorot == 2 || povorot == 3); }
};

}  // namespace rh::game
