#pragma once
// The driver's controls (one in the town): keys, on-screen buttons, tilt and a gamepad fill the
// shared inputs of driver_inputs (control::H, control::V, ...) once per frame, and the GUI pass
// lays out and draws the driving buttons. While the pause menu is open or a scene loads, only
// the tilt steering still moves.
//
// Keys: W/S throttle and brake (reverse), A/D steer, X/Z gear up/down (manual gearbox), Space
// handbrake, L lights, C camera view, I engine on/off, [ ] P left/right indicator and hazard,
// Q/E look left/right. Gamepad: left stick steers, right/left trigger throttle/brake, A handbrake,
// Y lights, Back camera, Start engine, shoulders gear down/up, D-pad left/right indicators and up
// hazard, right stick looks left/right.
#include <memory>

#include "game/vehicle/driver_input.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {
class Texture;
}

namespace rh::game {

class control : public Behaviour<control>, public driver_inputs {
 public:
  // --- fields ---
  // Button pictures (scene): accelerator, steering, brake, handbrake, lights, camera, look,
  // indicators, hazard, engine switch. Missing pictures draw as plain boxes.
  std::shared_ptr<Texture> W, A, S, D, SPA, SVET, CAM, POVOR_CAM_L, POVOR_CAM_R, POVORL, POVORR,
      POVORA, STARTENGINE;
  button_layout layout;  // _w, _a, ... in GUI pixels
  Color ColorDefault{1, 1, 1, 1}, ColorOrange{1, 0.6f, 0, 1}, ColorRed{1, 0.21f, 0.15f, 1};
  Color ColorPovorL{1, 1, 1, 1}, ColorPovorR{1, 1, 1, 1}, ColorPovorA{1, 1, 1, 1},
      ColorSpa{1, 1, 1, 1};
  float wight = 0;       // screen width at the last layout
  bool butA = false, butD = false;
  float LowPassFilterFactor = 0;  // tilt smoothing, 0..1 (0: the tilt never moves)
  Vec3 lowPassValue{0};

  // The button tints from the lamps: indicators orange while lit, hazard and handbrake red.
  void ChooseTints();

  // --- callbacks ---
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnGUI() override;
  const char* TypeName() const override { return "control"; }
};

}  // namespace rh::game
