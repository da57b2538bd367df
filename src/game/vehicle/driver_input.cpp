/*
 * Folds keys, touches and a gamepad into one shared set of static inputs. H and V are summed so
 * that devices can act together, while switches such as Spac, svet and povor step once per press.
 * The caller clears H, V and povor_cam before the first device of a frame, because the Apply
 * functions only add to them or overwrite them. ApplyTouches merely records the steering buttons
 * in butA and butD; ApplyKeys turns them into steering.
 */
#include "game/vehicle/driver_input.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/car_links.h"

namespace rh::game {

void driver_inputs::ResetInputs() {
  H = V = 0;
  Spac = false;
  svet = povor = 0;
  GearUp = GearDown = false;
  povor_cam = 0;
  switch_startengine = 0;
  OnPovorL = OnPovorR = OnSpa = false;
}

float TiltSteer(float x) {
  // The sign is taken off first, since pow of a negative base with exponent 1.3 is NaN, and is put
  // back below. A tilt of 0.5 gives 1.5 * 0.406 = 0.61; from about 0.73 on the steering is at its
  // limit.
  float h = std::clamp(1.5f * std::pow(std::fabs(x), 1.3f), -1.0f, 1.0f);
  return x < 0 ? -h : h;
}

void ApplyKeys(const key_state& k, bool butA, bool butD) {
  using I = driver_inputs;
  if (k.Held(drive_key::W)) I::V += 1;
  if (k.Held(drive_key::S)) I::V -= 1;
  // H may already hold tilt, so a step can overshoot: 0.4 plus D is 1.4, which the clamp below
  // cuts to 1. D and A held together from 0 go to 1 and back to 0.
  if ((k.Held(drive_key::D) || butD) && I::H < 1) I::H += 1;
  if ((k.Held(drive_key::A) || butA) && I::H > -1) I::H -= 1;
  I::H = std::clamp(I::H, -1.0f, 1.0f);
  // Plain assignment also clears last frame's gear press. ApplyPad only ever sets these flags to
  // true, so it has to run after this or its presses are lost.
  I::GearUp = k.Pressed(drive_key::X);
  I::GearDown = k.Pressed(drive_key::Z);
  if (k.Pressed(drive_key::Space)) I::Spac = !I::Spac;
  if (k.Pressed(drive_key::L)) I::StepLights();
  if (k.Pressed(drive_key::C)) camera_view::zadcam += 1;
  if (k.Pressed(drive_key::I)) I::switch_startengine = 1;
  if (k.Pressed(drive_key::LeftBracket)) I::ToggleLeft();
  if (k.Pressed(drive_key::RightBracket)) I::ToggleRight();
  if (k.Pressed(drive_key::P)) I::ToggleHazard();
  I::V = std::clamp(I::V, -1.0f, 1.0f);
  if (k.Held(drive_key::Q)) I::povor_cam = 1;
  // Tested after Q, so looking right wins when both keys are held.
  if (k.Held(drive_key::E)) I::povor_cam = 2;
}

void ApplyPad(const pad_state& p) {
  using I = driver_inputs;
  if (!p.connected) return;
  I::H = std::clamp(I::H + p.steer, -1.0f, 1.0f);
  I::V = std::clamp(I::V + p.throttle - p.brake, -1.0f, 1.0f);
  if (p.gearUp) I::GearUp = true;
  if (p.gearDown) I::GearDown = true;
  // Toggles act per device: Space and the pad button going down in the same frame flip the
  // handbrake twice and cancel out.
  if (p.handbrake) I::Spac = !I::Spac;
  if (p.lights) I::StepLights();
  if (p.camera) camera_view::zadcam += 1;
  if (p.engine) I::switch_startengine = 1;
  if (p.left) I::ToggleLeft();
  if (p.right) I::ToggleRight();
  if (p.hazard) I::ToggleHazard();
  // Between -0.5 and 0.5 the stick leaves a look direction chosen by another device alone.
  if (p.look < -0.5f) I::povor_cam = 1;
  if (p.look > 0.5f) I::povor_cam = 2;
}

button_layout LayoutButtons(int32_t Ws, int32_t Hs) {
  // Integer division rounds down: a height of 1080 gives 270, 1079 gives 269.
  int32_t u = Hs * 25 / 100;
  float w = static_cast<float>(u);
  float ws = static_cast<float>(Ws), hs = static_cast<float>(Hs), uf = static_cast<float>(u);
  auto sq = [](float x, float y, float s) { return gui_rect{x, y, s, s}; };
  button_layout b;
  b._w = sq(ws - uf, hs - uf, w);
  b._s = sq(ws - 2 * uf, hs - uf, w);
  b._a = sq(0, hs - uf, w);
  b._d = sq(w, hs - uf, w);
  b.a_w = sq(ws - uf, hs - uf, w);
  b.a_s = sq(0, hs - uf, w);
  // Heights count up from the bottom edge in button units. On 1920 x 1080, w is 270, so this
  // button starts at y = 1080 - 1053 = 27 and is 162 wide.
  b._cam = sq(0, hs - 3.9f * w, 0.6f * w);
  b._spa = sq(0, hs - 3.25f * w, 0.6f * w);
  b._svet = sq(0, hs - 2.5f * w, 0.6f * w);
  b._povorl = sq(0, hs - 1.66f * w, 0.66f * w);
  b._povora = sq(0.66f * w, hs - 1.66f * w, 0.66f * w);
  b._povorr = sq(1.33f * w, hs - 1.66f * w, 0.66f * w);
  b._povorcaml = sq(ws - 1.833f * w, hs - 1.66f * w, 0.66f * w);
  b._povorcamr = sq(ws - 0.833f * w, hs - 1.66f * w, 0.66f * w);
  b._startengine = sq(ws - 0.5f * w, hs - 3 * w, 0.5f * w);
  b._pause = sq(ws - 1.111111f * w, 0, 1.111111f * w);
  return b;
}

void ApplyTouches(const std::vector<touch_point>& touches, const button_layout& b, int32_t rulen,
                  bool& butA, bool& butD, pause_menu_link* pause) {
  using I = driver_inputs;
  for (const touch_point& t : touches) {
    Vec2 p = t.gui;
    // a_w and a_s cover the same squares as _w and _a, so the mode must decide whether the bottom
    // left corner brakes or steers.
    if (rulen == 1) {
      if (b.a_w.Contains(p)) I::V += 1;
      if (b.a_s.Contains(p)) I::V -= 1;
    } else {
      if (b._w.Contains(p)) I::V += 1;
      if (b._a.Contains(p)) butA = true;
      if (b._s.Contains(p)) I::V -= 1;
      if (b._d.Contains(p)) butD = true;
    }
    // Switches need the first frame of a touch, or a resting finger would flip them every frame.
    // The look buttons work for as long as they are held.
    if (t.began && b._spa.Contains(p)) I::Spac = !I::Spac;
    if (t.began && b._svet.Contains(p)) I::StepLights();
    if (t.began && b._cam.Contains(p)) camera_view::zadcam += 1;
    if (b._povorcaml.Contains(p)) I::povor_cam = 1;
    if (b._povorcamr.Contains(p)) I::povor_cam = 2;
    if (t.began && b._povorl.Contains(p)) I::ToggleLeft();
    if (t.began && b._povorr.Contains(p)) I::ToggleRight();
    if (t.began && b._povora.Contains(p)) I::ToggleHazard();
    if (t.began && b._pause.Contains(p) && pause) {
      if (pause_state::onoff != 0) pause->ClosePause();
      else pause->OpenPause();
    }
    if (t.began && b._startengine.Contains(p)) I::switch_startengine = 1;
  }
}

}  // namespace rh::game
