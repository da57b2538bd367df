#pragma once
// The driver's inputs shared by the whole car (static, they survive scene changes) and the rules
// that fill them from keys, on-screen buttons, tilt and a gamepad. The `control` component
// derives from driver_inputs and calls these rules each frame; tests call them directly.
#include <array>
#include <cstdint>
#include <vector>

#include "runtime/core/math.h"

namespace rh::game {

class pause_menu_link;

struct driver_inputs {
  static inline float H = 0;          // steering -1 left .. 1 right, rebuilt each frame
  static inline float V = 0;          // +1 throttle, -1 brake or reverse, rebuilt each frame
  static inline bool Spac = false;    // handbrake, toggles; kept across scenes
  static inline int32_t svet = 0;     // lights 0 off, 1 side, 2 dipped, 3 main
  static inline int32_t povor = 0;    // indicators 0 off, 1 left, 2 right, 3 hazard
  static inline bool GearUp = false, GearDown = false;  // key went down this frame
  static inline int32_t povor_cam = 0;  // look 1 left, 2 right, 0 at each frame start
  static inline int32_t switch_startengine = 0;  // engine switch request; the powertrain clears
  static inline bool OnPovorL = false, OnPovorR = false;  // indicator lamps lit now (lights)
  static inline bool OnSpa = false;   // handbrake on (powertrain)

  // Back to a fresh process (tests).
  static void ResetInputs();
  static void StepLights() { svet = (svet >= 3 || svet < 0) ? 0 : svet + 1; }
  static void ToggleLeft() { povor = povor == 1 ? 0 : 1; }
  static void ToggleRight() { povor = povor == 2 ? 0 : 2; }
  static void ToggleHazard() { povor = povor == 3 ? 0 : 3; }
};

// The keys of the driving map.
enum class drive_key : int {
  W, S, D, A, X, Z, Space, L, C, I, LeftBracket, RightBracket, P, Q, E, Count
};
struct key_state {
  std::array<bool, static_cast<size_t>(drive_key::Count)> held{}, pressed{};
  bool Held(drive_key k) const { return held[static_cast<size_t>(k)]; }
  bool Pressed(drive_key k) const { return pressed[static_cast<size_t>(k)]; }
};

// Steering from the smoothed sideways tilt x (in g): 1.5 * |x|^1.3, within -1..1, sign of x.
float TiltSteer(float x);

// Applies the key map in its order; clamps H after A and V after P. butA / butD (the on-screen
// steering buttons held) steer like A / D.
void ApplyKeys(const key_state& keys, bool butA, bool butD);

// A gamepad drives the same inputs: left stick steers, triggers are throttle and brake, the
// buttons stand in for the keys (see control.h for the map).
struct pad_state {
  bool connected = false;
  float steer = 0, throttle = 0, brake = 0, look = 0;  // look: right stick x
  bool handbrake = false, lights = false, camera = false, engine = false;  // went down
  bool gearUp = false, gearDown = false, left = false, right = false, hazard = false;
};
void ApplyPad(const pad_state& pad);

// A screen rectangle in GUI pixels (origin top left).
struct gui_rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool Contains(Vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  bool operator==(const gui_rect&) const = default;
};

// The on-screen driving buttons for a screen of Ws x Hs pixels (u = Hs * 25 / 100, rounded down).
struct button_layout {
  gui_rect _w, _s, _a, _d, a_w, a_s, _cam, _spa, _svet, _povorl, _povora, _povorr, _povorcaml,
      _povorcamr, _startengine, _pause;
};
button_layout LayoutButtons(int32_t Ws, int32_t Hs);

// One touch in GUI coordinates; `began` in the frame it went down.
struct touch_point {
  Vec2 gui{0};
  bool began = false;
};
// Applies the touches in order (steering mode `rulen`: 0 buttons, 1 tilt); sets butA / butD for
// the steering buttons. The pause button opens or closes the pause menu through `pause`.
void ApplyTouches(const std::vector<touch_point>& touches, const button_layout& layout,
                  int32_t rulen, bool& butA, bool& butD, pause_menu_link* pause);

}  // namespace rh::game
