/*
 * Feeds device and scripted input into InputFeed and makes it current once per frame. The window
 * loop passes SDL events to HandleSdlEvent, which turns them into InputFeed calls with pixel
 * positions measured from the bottom left. At the start of a frame InputSystem plays the script
 * events that are due, then commits the feed. What must be remembered between events, such as open
 * devices, finger numbers and held tilt keys, sits in the single SdlState behind Sd().
 */
#include "runtime/input/input_module.h"

#include <SDL.h>

#include <cmath>
#include <map>

#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/input/input_script.h"

namespace rh {

namespace {

class InputSystem : public EngineSystem {
 public:
  void BeginFrame() override {
    // The script goes first, so that what it feeds is already there when Commit runs in the same
    // frame.
    AdvanceInputScript(Time::RealSinceStart());
    InputFeed::Commit();
  }
  // Input is read before anything else in the frame.
  int order() const override { return -100; }
};

InputSystem& System() {
  static InputSystem s;
  return s;
}

// Window-side state of the SDL translation.
struct SdlState {
  bool mouseTouch = false;          // left button is down: touch 0 runs
  // SDL's finger ids are arbitrary, so each finger that is down gets a small touch id here, from 1
  // up, since 0 is the mouse.
  std::map<SDL_FingerID, int> fingers;
  SDL_GameController* pad = nullptr;
  SDL_Sensor* accel = nullptr;
  // Both arrows are remembered separately, so that releasing one while the other is still down
  // leaves the right tilt.
  bool tiltLeft = false, tiltRight = false;
};
SdlState& Sd() {
  static SdlState s;
  return s;
}

// Scancodes name physical positions, so the result doesn't depend on the keyboard layout. The
// range tests need both enums to run in the same order: SDL_SCANCODE_C is A + 2 and gives Key::A +
// 2. SDL puts 0 after 9, also on the keypad, so the zeros are in the switch. Keys without a match
// give Key::None.
Key FromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Alpha1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return static_cast<Key>(static_cast<int>(Key::Keypad1) + (sc - SDL_SCANCODE_KP_1));
  switch (sc) {
    case SDL_SCANCODE_0: return Key::Alpha0;
    case SDL_SCANCODE_KP_0: return Key::Keypad0;
    case SDL_SCANCODE_KP_ENTER: return Key::KeypadEnter;
    case SDL_SCANCODE_KP_PLUS: return Key::KeypadPlus;
    case SDL_SCANCODE_KP_MINUS: return Key::KeypadMinus;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN: return Key::Return;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_LEFTBRACKET: return Key::LeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET: return Key::RightBracket;
    case SDL_SCANCODE_COMMA: return Key::Comma;
    case SDL_SCANCODE_PERIOD: return Key::Period;
    case SDL_SCANCODE_MINUS: return Key::Minus;
    case SDL_SCANCODE_EQUALS: return Key::Equals;
    case SDL_SCANCODE_SLASH: return Key::Slash;
    case SDL_SCANCODE_BACKSLASH: return Key::Backslash;
    case SDL_SCANCODE_SEMICOLON: return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return Key::Quote;
    case SDL_SCANCODE_GRAVE: return Key::BackQuote;
    default: return Key::None;
  }
}

// Gives 0 for an id that belongs to no window; the finger code tests for a width of 0 to choose
// another window.
int WindowHeight(Uint32 windowId) {
  int w = 0, h = 0;
  if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
  return h;
}
int WindowWidth(Uint32 windowId) {
  int w = 0, h = 0;
  if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
  return w;
}

// Without an accelerometer, the arrow keys tilt the phone half way (a desktop stand-in).
void FeedKeyTilt() {
  auto& s = Sd();
  if (s.accel) return;
  // Both arrows together cancel out: 0.5 - 0.5 = 0.
  float x = (s.tiltRight ? 0.5f : 0.0f) - (s.tiltLeft ? 0.5f : 0.0f);
  if (s.pad) {
    float stick = SDL_GameControllerGetAxis(s.pad, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f;
    // Past the dead zone the stick replaces the arrow tilt instead of adding to it. A raw 3000 is
    // about 0.09 and leaves the arrows in charge; 16384 is about 0.5 and takes over.
    if (std::abs(stick) > 0.15f) x = stick;
  }
  InputFeed::Acceleration(Vec3(x, 0, 0));
}

// Returns the lowest id not in use: with 1 and 3 down, the next finger gets 2.
int NewFingerId() {
  for (int id = 1;; ++id) {
    bool used = false;
    for (auto& [k, v] : Sd().fingers) used = used || v == id;
    if (!used) return id;
  }
}

}  // namespace

// Adds the same static system whether headless or not; devices are opened separately by
// OpenInputDevices.
void InstallInput(bool headless) {
  (void)headless;
  Engine::AddSystem(&System());
}

void OpenInputDevices() {
  auto& s = Sd();
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) {
    Log::Info(std::string("No game controller or sensor support: ") + SDL_GetError());
    return;
  }
  // Keeps the first accelerometer that opens; if one fails to open, the pointer stays null and the
  // loop tries the next. The controller loop below works the same way.
  for (int i = 0; i < SDL_NumSensors(); ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL && !s.accel) s.accel = SDL_SensorOpen(i);
  for (int i = 0; i < SDL_NumJoysticks() && !s.pad; ++i)
    if (SDL_IsGameController(i)) s.pad = SDL_GameControllerOpen(i);
  InputFeed::GamepadConnected(s.pad != nullptr);
}

// Returns true for input events even when they change nothing, such as a key repeat or an unmapped
// key.
bool HandleSdlEvent(const SDL_Event& ev) {
  auto& s = Sd();
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is dropped, so a held key feeds a single KeyDown.
      if (ev.key.repeat) return true;
      Key k = FromScancode(ev.key.keysym.scancode);
      bool down = ev.type == SDL_KEYDOWN;
      if (k == Key::LeftArrow) s.tiltLeft = down;
      if (k == Key::RightArrow) s.tiltRight = down;
      if (k == Key::LeftArrow || k == Key::RightArrow) FeedKeyTilt();
      if (k == Key::None) return true;
      down ? InputFeed::KeyDown(k) : InputFeed::KeyUp(k);
      return true;
    }
    case SDL_TEXTINPUT:
      InputFeed::Text(ev.text.text);
      return true;
    case SDL_MOUSEMOTION: {
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return true;  // fingers report themselves
      // SDL counts y from the top: in a window 720 high, y = 700 becomes 20.
      Vec2 p(ev.motion.x, WindowHeight(ev.motion.windowID) - ev.motion.y);
      InputFeed::MouseMove(p);
      if (s.mouseTouch) InputFeed::TouchMove(0, p);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID) return true;
      int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
              : ev.button.button == SDL_BUTTON_MIDDLE                                       ? 2
                                                                                            : -1;
      // Extra buttons, such as the side ones, count as handled but feed nothing.
      if (b < 0) return true;
      bool down = ev.type == SDL_MOUSEBUTTONDOWN;
      Vec2 p(ev.button.x, WindowHeight(ev.button.windowID) - ev.button.y);
      // The position goes in before the button, so the press applies where the pointer is now.
      InputFeed::MouseMove(p);
      InputFeed::MouseButton(b, down);
      if (b == 0) {
        if (down && !s.mouseTouch) InputFeed::TouchBegin(0, p);
        // After a focus loss mouseTouch is already false, so a late button-up doesn't end touch 0
        // a second time.
        if (!down && s.mouseTouch) InputFeed::TouchEnd(0, p);
        s.mouseTouch = down;
      }
      return true;
    }
    case SDL_MOUSEWHEEL: {
      float y = static_cast<float>(ev.wheel.y), x = static_cast<float>(ev.wheel.x);
      // A flipped wheel reports reversed signs; negating them gives the same direction as a normal
      // one.
      if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) x = -x, y = -y;
      InputFeed::Scroll(Vec2(x, y));
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Normalised 0..1 from the top left; the game wants pixels from the bottom left.
      Uint32 win = ev.tfinger.windowID;
      int w = WindowWidth(win), h = WindowHeight(win);
      // The event's window may be unknown; the window under the mouse then supplies the size.
      if (w == 0 && SDL_GetMouseFocus()) SDL_GetWindowSize(SDL_GetMouseFocus(), &w, &h);
      // In an 800x600 window, (0.25, 0.9) becomes (200, 60).
      Vec2 p(ev.tfinger.x * w, (1.0f - ev.tfinger.y) * h);
      if (ev.type == SDL_FINGERDOWN) {
        int id = NewFingerId();
        s.fingers[ev.tfinger.fingerId] = id;
        InputFeed::TouchBegin(id, p);
      } else {
        auto it = s.fingers.find(ev.tfinger.fingerId);
        // A finger missing from the map, for instance after a focus loss cleared it, is ignored
        // until it goes down again.
        if (it == s.fingers.end()) return true;
        if (ev.type == SDL_FINGERMOTION) {
          InputFeed::TouchMove(it->second, p);
        } else {
          InputFeed::TouchEnd(it->second, p);
          s.fingers.erase(it);
        }
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // Here `which` is a device index, as SDL_GameControllerOpen needs; in the removed event it
      // is an instance id, hence the different comparison there.
      if (!s.pad) s.pad = SDL_GameControllerOpen(ev.cdevice.which);
      InputFeed::GamepadConnected(s.pad != nullptr);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (s.pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(s.pad)) == ev.cdevice.which) {
        SDL_GameControllerClose(s.pad);
        s.pad = nullptr;
        // A pad that is gone sends no more releases, so its buttons and axes are reset here;
        // otherwise they would stay as last reported.
        for (int b = 0; b < static_cast<int>(GamepadButton::Count); ++b)
          InputFeed::GamepadButtonState(static_cast<GamepadButton>(b), false);
        for (int a = 0; a < static_cast<int>(GamepadAxis::Count); ++a)
          InputFeed::GamepadAxisValue(static_cast<GamepadAxis>(a), 0);
      }
      InputFeed::GamepadConnected(s.pad != nullptr);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // The SDL number is cast directly, so GamepadButton must keep SDL's order; numbers from
      // Count up are dropped.
      if (ev.cbutton.button < static_cast<int>(GamepadButton::Count))
        InputFeed::GamepadButtonState(static_cast<GamepadButton>(ev.cbutton.button),
                                      ev.type == SDL_CONTROLLERBUTTONDOWN);
      return true;
    case SDL_CONTROLLERAXISMOTION: {
      float v = ev.caxis.value / 32767.0f;
      // SDL's sticks point y down; the game's axes point up.
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY || ev.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY)
        v = -v;
      if (ev.caxis.axis < static_cast<int>(GamepadAxis::Count))
        InputFeed::GamepadAxisValue(static_cast<GamepadAxis>(ev.caxis.axis), v);
      // The left stick also drives the tilt when there is no accelerometer.
      if (ev.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) FeedKeyTilt();
      return true;
    }
    case SDL_SENSORUPDATE:
      if (s.accel && ev.sensor.which == SDL_SensorGetInstanceID(s.accel)) {
        // SDL reports the force holding the device up (m/s^2); the game reads gravity in g.
        const float* d = ev.sensor.data;
        // A reading of (0, 9.80665, 0) becomes (0, -1, 0).
        InputFeed::Acceleration(
            Vec3(-d[0], -d[1], -d[2]) / static_cast<float>(SDL_STANDARD_GRAVITY));
      }
      return true;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Nothing stays held while another window has the keyboard.
        InputFeed::ReleaseAll();
        // The translation's own state is cleared too, so that later motion or release events don't
        // act on touches already let go.
        s.mouseTouch = false;
        s.fingers.clear();
        s.tiltLeft = s.tiltRight = false;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace rh
