#pragma once
// What the player does this frame: keys, touches, mouse, scroll wheel, accelerometer, gamepad and
// typed text. Read anywhere on the main thread; the values change only at the start of a frame
// (the input system's BeginFrame), so every component of one frame sees the same state.
//
// Screen positions (touches, mouse) are pixels with the origin at the bottom left of the screen;
// the immediate-mode GUI has its origin at the top left, so GUI code tests (x, screen height - y).
// On desktop the left mouse button is touch 0.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/core/math.h"

namespace rh {

enum class Key : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Space, Return, Escape, Backspace, Tab, Delete, Insert, Home, End, PageUp, PageDown,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  LeftBracket, RightBracket, Comma, Period, Minus, Equals, Slash, Backslash, Semicolon, Quote,
  BackQuote,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadEnter, KeypadPlus, KeypadMinus,
  Count
};

// Readable names: "W", "Alpha1", "Space", "Escape", "UpArrow", "LeftShift", "LeftBracket", "F1"...
const char* KeyName(Key key);
// Key::None for an unknown name (case-insensitive).
Key KeyFromName(std::string_view name);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0};       // pixels, bottom-left origin
  Vec2 deltaPosition{0};  // pixels moved since the last frame
  TouchPhase phase = TouchPhase::Began;
};

enum class GamepadButton {
  A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
  DpadUp, DpadDown, DpadLeft, DpadRight, Count
};
// Sticks -1..1 (y up positive), triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
// Names as the enumerators are spelled ("A", "DpadUp", "RightTrigger"); Count for an unknown name.
const char* GamepadButtonName(GamepadButton b);
GamepadButton GamepadButtonFromName(std::string_view name);
const char* GamepadAxisName(GamepadAxis a);
GamepadAxis GamepadAxisFromName(std::string_view name);

class Input {
 public:
  // Held this frame / went down this frame / went up this frame.
  static bool GetKey(Key key);
  static bool GetKeyDown(Key key);
  static bool GetKeyUp(Key key);
  static bool anyKey();
  static bool anyKeyDown();

  // Touches in the order their fingers went down. An ended touch is reported for one frame.
  static int touchCount();
  static Touch GetTouch(int index);  // a default Touch for an index out of range
  static const std::vector<Touch>& touches();

  // Mouse buttons 0 left, 1 right, 2 middle.
  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  static Vec2 mousePosition();  // pixels, bottom-left origin
  // Wheel notches this frame (y up positive).
  static Vec2 mouseScrollDelta();
  // Named axes: "Horizontal" and "Vertical" (arrow keys and A/D, W/S, -1..1),
  // "Mouse ScrollWheel" (0.1 per wheel notch).
  static float GetAxis(std::string_view name);

  // In units of g; (0, 0, 0) when no sensor and no stand-in is in use.
  static Vec3 acceleration();

  static bool gamepadConnected();
  static bool GetGamepadButton(GamepadButton b);
  static bool GetGamepadButtonDown(GamepadButton b);
  static float GetGamepadAxis(GamepadAxis a);

  // Text typed this frame (UTF-8).
  static const std::string& inputString();
};

// Feeds the input layer. The SDL events, the input script and the tests all come through here.
// Changes queue up and become visible at the next frame's start (Commit, called by the input
// system's BeginFrame), so a component never sees input change halfway through a frame.
namespace InputFeed {
void KeyDown(Key key);
void KeyUp(Key key);
// Position in pixels, bottom-left origin. A touch that begins and ends before the next frame is
// still reported as began for one frame and ended in the next.
void TouchBegin(int fingerId, Vec2 position);
void TouchMove(int fingerId, Vec2 position);
void TouchEnd(int fingerId, Vec2 position);
void TouchCancel(int fingerId);
void MouseButton(int button, bool down);
void MouseMove(Vec2 position);
void Scroll(Vec2 notches);
void Acceleration(Vec3 g);
void GamepadConnected(bool connected);
// A gamepad that the input script drives; the game sees a pad while either one is connected.
void VirtualGamepad(bool connected);
void GamepadButtonState(GamepadButton b, bool down);
void GamepadAxisValue(GamepadAxis a, float value);
void Text(std::string_view utf8);
// Releases every key, button and touch (focus lost).
void ReleaseAll();

// Recording: every change that Commit applies is handed to `sink` as one event of the input-script
// format without its "t" (see input_script.h), in the order applied. An empty function stops.
void SetRecorder(std::function<void(nlohmann::ordered_json)> sink);

// Applies the queued changes and starts a new input frame.
void Commit();
// Back to nothing held and nothing queued.
void Reset();
}  // namespace InputFeed

}  // namespace rh
