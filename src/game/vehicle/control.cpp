/*
 * Gathers touch, keyboard, gamepad and tilt input into the car's drive values each frame and draws
 * the on-screen buttons. Update clears the momentary values first, then applies touches, keys and
 * pad in turn; OnGUI draws from the same layout that the touches are tested against. Either of
 * them rebuilds that layout when the screen width differs from the stored one. While the game is
 * paused or a scene is loading, both stop before handling input or drawing buttons.
 */
#include "game/vehicle/control.h"

#include <algorithm>

#include "game/vehicle/car_links.h"
#include "runtime/core/game_object.h"
#include "runtime/input/input.h"
#include "runtime/render/screen.h"

#include "runtime/gui/gui.h"

namespace rh::game {

namespace {

// Position in the table is the drive_key value, so the keys must stay in the order of that enum;
// the assertion checks only that the lengths agree.
key_state ReadKeys() {
  static constexpr Key map[] = {Key::W, Key::S, Key::D, Key::A, Key::X, Key::Z, Key::Space, Key::L,
                                Key::C, Key::I, Key::LeftBracket, Key::RightBracket, Key::P,
                                Key::Q, Key::E};
  static_assert(std::size(map) == static_cast<size_t>(drive_key::Count));
  key_state k;
  for (size_t i = 0; i < std::size(map); ++i) {
    k.held[i] = Input::GetKey(map[i]);
    k.pressed[i] = Input::GetKeyDown(map[i]);
  }
  return k;
}

pad_state ReadPad() {
  pad_state p;
  p.connected = Input::gamepadConnected();
  if (!p.connected) return p;
  // Drops small stick drift without rescaling the rest: 0.14 becomes 0, while 0.15 passes
  // unchanged. The triggers are read as they are.
  auto dead = [](float v) { return std::abs(v) < 0.15f ? 0.0f : v; };
  p.steer = dead(Input::GetGamepadAxis(GamepadAxis::LeftX));
  p.throttle = Input::GetGamepadAxis(GamepadAxis::RightTrigger);
  p.brake = Input::GetGamepadAxis(GamepadAxis::LeftTrigger);
  p.look = dead(Input::GetGamepadAxis(GamepadAxis::RightX));
  p.handbrake = Input::GetGamepadButtonDown(GamepadButton::A);
  p.lights = Input::GetGamepadButtonDown(GamepadButton::Y);
  p.camera = Input::GetGamepadButtonDown(GamepadButton::Back);
  p.engine = Input::GetGamepadButtonDown(GamepadButton::Start);
  p.gearUp = Input::GetGamepadButtonDown(GamepadButton::RightShoulder);
  p.gearDown = Input::GetGamepadButtonDown(GamepadButton::LeftShoulder);
  p.left = Input::GetGamepadButtonDown(GamepadButton::DpadLeft);
  p.right = Input::GetGamepadButtonDown(GamepadButton::DpadRight);
  p.hazard = Input::GetGamepadButtonDown(GamepadButton::DpadUp);
  return p;
}

}  // namespace

void control::Awake() {
  svet = 0;
  povor = 0;
}

// Starts the filter at the current reading, so tilt steering does not swing in from zero on the
// first frames.
void control::Start() { lowPassValue = Input::acceleration(); }

void control::Update() {
  // These last one frame only, so a released control falls back to neutral by itself.
  H = 0;
  V = 0;
  butA = butD = false;
  povor_cam = 0;
  if (steering_option::rulen == 1) {
    // Moves a fixed share of the way per frame. With a factor of 0.25 and a steady reading of 0.4,
    // a value of 0 goes to 0.1, then 0.175. The clamp prevents overshoot.
    float f = std::clamp(LowPassFilterFactor, 0.0f, 1.0f);
    lowPassValue += (Input::acceleration() - lowPassValue) * f;
    H = TiltSteer(lowPassValue.x);
  }
  // Placed after the tilt step, so the filter keeps following the device during a pause; V stays
  // at 0.
  if (pause_state::onoff != 0 || scene_loading::loading) return;
  if (wight != static_cast<float>(Screen::width())) {
    layout = LayoutButtons(Screen::width(), Screen::height());
    wight = static_cast<float>(Screen::width());
  }
  std::vector<touch_point> touches;
  const float hs = static_cast<float>(Screen::height());
  // Touch heights count from the bottom and the layout's from the top, so they are flipped: on a
  // screen 1080 high, 100 becomes 980.
  for (const Touch& t : Input::touches())
    touches.push_back({{t.position.x, hs - t.position.y}, t.phase == TouchPhase::Began});
  // Stays null when no component on this object offers the link.
  pause_menu_link* pause = nullptr;
  for (auto& c : gameObject()->components())
    if (auto* p = dynamic_cast<pause_menu_link*>(c.get())) pause = p;
  ApplyTouches(touches, layout, steering_option::rulen, butA, butD, pause);
  ApplyKeys(ReadKeys(), butA, butD);
  ApplyPad(ReadPad());
}

void control::ChooseTints() {
  ColorPovorL = OnPovorL ? ColorOrange : ColorDefault;
  ColorPovorR = OnPovorR ? ColorOrange : ColorDefault;
  // Red only when both indicators are on; the two arrows are then orange as well.
  ColorPovorA = (OnPovorL && OnPovorR) ? ColorRed : ColorDefault;
  ColorSpa = OnSpa ? ColorRed : ColorDefault;
}

void control::OnGUI() {
  if (wight != static_cast<float>(Screen::width())) {
    layout = LayoutButtons(Screen::width(), Screen::height());
    wight = static_cast<float>(Screen::width());
  }
  ChooseTints();
  if (pause_state::onoff != 0 || scene_loading::loading) return;
  auto draw = [](const gui_rect& r, const std::shared_ptr<Texture>& t, const Color& tint,
                 const char* label) {
    Rect rect(r.x, r.y, r.width, r.height);
    GUI::color = tint;
    if (t) {
      GUI::DrawTexture(rect, t);
    } else {
      // Works on a copy, so the shared skin's box style is not altered for other drawing.
      GUIStyle s = GUI::skin().box;
      s.background = Color(0.1f, 0.1f, 0.1f, 0.35f);
      s.border = Color(tint.r, tint.g, tint.b, 0.8f);
      s.textColor = tint;
      s.alignment = TextAnchor::MiddleCenter;
      // Three tenths of the button's height, but at least 10: a height of 80 gives 24, a height of
      // 20 gives 10.
      s.fontSize = std::max(10, static_cast<int>(r.height * 0.3f));
      GUI::Box(rect, label, s);
    }
    // Back to white, so the tint does not carry over into whatever is drawn next.
    GUI::color = Color(1, 1, 1, 1);
  };
  const Color& def = ColorDefault;
  // With tilt steering the left and right buttons are not drawn, and the two pedals use their own
  // places.
  if (steering_option::rulen == 1) {
    draw(layout.a_w, W, def, "GAS");
    draw(layout.a_s, S, def, "BRAKE");
  } else {
    draw(layout._w, W, def, "GAS");
    draw(layout._a, A, def, "<");
    draw(layout._s, S, def, "BRAKE");
    draw(layout._d, D, def, ">");
  }
  draw(layout._spa, SPA, ColorSpa, "P");
  draw(layout._svet, SVET, def, "LIGHT");
  draw(layout._cam, CAM, def, "CAM");
  if (camera_view::zadcam == 2) {
    draw(layout._povorcaml, POVOR_CAM_L, def, "LOOK");
    draw(layout._povorcamr, POVOR_CAM_R, def, "LOOK");
  }
  draw(layout._povorl, POVORL, ColorPovorL, "<-");
  draw(layout._povorr, POVORR, ColorPovorR, "->");
  draw(layout._povora, POVORA, ColorPovorA, "!");
  draw(layout._startengine, STARTENGINE, def, "I/O");
}

}  // namespace rh::game
