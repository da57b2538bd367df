/*
 * Collects keyboard, touch, mouse, gamepad, tilt and text input and presents it as a state that
 * stays fixed for a whole frame. The InputFeed functions only write to the queue and the pending
 * fields of one shared State; the Input getters read only its visible fields. Commit joins the two
 * halves: it hands the pending changes to the recorder if one is set, clears last frame's edges,
 * replays the queue in arrival order and then copies the pending values across. It has to run once
 * per frame before game code reads input, or presses stay invisible and old edges are reported
 * again.
 */
#include "runtime/input/input.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>
#include <variant>

namespace rh {

namespace {

// Indexed by the numeric value of Key, so the order must match the enum exactly. The assert below
// catches a missing or extra name, but not two swapped ones.
constexpr const char* kKeyNames[] = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
    "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9", "Space", "Return", "Escape", "Backspace",
    "Tab", "Delete", "Insert", "Home", "End", "PageUp", "PageDown", "UpArrow", "DownArrow",
    "LeftArrow", "RightArrow", "LeftShift", "RightShift", "LeftControl", "RightControl",
    "LeftAlt", "RightAlt", "LeftBracket", "RightBracket", "Comma", "Period", "Minus", "Equals",
    "Slash", "Backslash", "Semicolon", "Quote", "BackQuote", "F1", "F2", "F3", "F4", "F5", "F6",
    "F7", "F8", "F9", "F10", "F11", "F12", "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4",
    "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9", "KeypadEnter", "KeypadPlus",
    "KeypadMinus"};
static_assert(std::size(kKeyNames) == static_cast<size_t>(Key::Count));

constexpr int kKeys = static_cast<int>(Key::Count);
constexpr int kPadButtons = static_cast<int>(GamepadButton::Count);
constexpr int kPadAxes = static_cast<int>(GamepadAxis::Count);

// Discrete changes share one queue so that their relative order survives, for example a mouse move
// before the press that follows it.
struct KeyEv { Key key; bool down; };
// The kind also indexes kTouchEvents, so both must change together. The position of a cancel is
// not used when it is applied.
struct TouchEv { int id; Vec2 pos; int kind; };  // 0 begin, 1 move, 2 end, 3 cancel
struct MouseEv { int button; bool down; };
struct MoveEv { Vec2 pos; };
struct PadEv { int button; bool down; };
using Event = std::variant<KeyEv, TouchEv, MouseEv, MoveEv, PadEv>;

// Edge arrays (down, up) hold for one frame, while held arrays persist until a release event
// arrives.
struct State {
  // Visible state of this frame.
  std::array<bool, kKeys> held{}, down{}, up{};
  std::vector<Touch> touches;
  std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
  Vec2 mouse{0};
  Vec2 scroll{0};
  Vec3 accel{0};
  bool pad = false;
  std::array<bool, kPadButtons> padHeld{}, padDown{};
  std::array<float, kPadAxes> padAxis{};
  std::string text;

  // Queued for the next frame.
  std::vector<Event> queue;
  Vec2 pendingScroll{0};
  std::string pendingText;
  Vec3 pendingAccel{0};
  // Kept apart so that disconnecting one pad does not hide the other; the visible flag is their
  // OR.
  bool pendingPad = false, virtualPad = false;
  std::array<float, kPadAxes> pendingAxis{};
  // Ends of touches that began in the same input frame; they end one frame later.
  std::vector<TouchEv> deferredEnds;
};

// Built on first use, so a call made during static initialisation of another source file still
// finds a constructed state.
State& S() {
  static State s;
  return s;
}

// Lives outside State, so InputFeed::Reset leaves an installed recorder in place.
std::function<void(nlohmann::ordered_json)>& Recorder() {
  static std::function<void(nlohmann::ordered_json)> r;
  return r;
}

const char* const kPadButtonNames[] = {"A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick",
                                       "RightStick", "LeftShoulder", "RightShoulder", "DpadUp",
                                       "DpadDown", "DpadLeft", "DpadRight"};
const char* const kPadAxisNames[] = {"LeftX", "LeftY", "RightX", "RightY", "LeftTrigger",
                                     "RightTrigger"};
const char* const kTouchEvents[] = {"began", "moved", "ended", "canceled"};
static_assert(std::size(kPadButtonNames) == static_cast<size_t>(GamepadButton::Count));
static_assert(std::size(kPadAxisNames) == static_cast<size_t>(GamepadAxis::Count));

// The queued changes of one Commit as input-script events (the recorder's view of a frame).
void RecordCommit(const State& s) {
  auto& sink = Recorder();
  using J = nlohmann::ordered_json;
  for (const Event& ev : s.queue) {
    if (auto* k = std::get_if<KeyEv>(&ev)) {
      sink(J{{"key", KeyName(k->key)}, {"down", k->down}});
    } else if (auto* t = std::get_if<TouchEv>(&ev)) {
      sink(J{{"touch_event", kTouchEvents[t->kind]}, {"finger", t->id}, {"at", {t->pos.x, t->pos.y}}});
    } else if (auto* m = std::get_if<MouseEv>(&ev)) {
      sink(J{{"mouse", m->button}, {"down", m->down}});
    } else if (auto* mv = std::get_if<MoveEv>(&ev)) {
      sink(J{{"mouse_at", {mv->pos.x, mv->pos.y}}});
    } else if (auto* p = std::get_if<PadEv>(&ev)) {
      sink(J{{"button", kPadButtonNames[p->button]}, {"down", p->down}});
    }
  }
  // Scroll and text are summed over the frame, so they come after the queued events whatever their
  // arrival time.
  if (s.pendingScroll != Vec2(0)) sink(J{{"scroll", {s.pendingScroll.x, s.pendingScroll.y}}});
  if (!s.pendingText.empty()) sink(J{{"text", s.pendingText}});
  if (s.pendingAccel != s.accel) sink(J{{"tilt", {s.pendingAccel.x, s.pendingAccel.y, s.pendingAccel.z}}});
  bool pad = s.pendingPad || s.virtualPad;
  if (pad != s.pad) sink(J{{"gamepad", pad}});
  for (int a = 0; a < kPadAxes; ++a)
    if (s.pendingAxis[a] != s.padAxis[a])
      sink(J{{"axis", kPadAxisNames[a]}, {"value", s.pendingAxis[a]}});
}

Touch* FindTouch(int id) {
  for (auto& t : S().touches)
    if (t.fingerId == id) return &t;
  return nullptr;
}

// Applies one touch event to the visible list, which holds at most one entry per finger id. An end
// that cannot be shown yet goes into the deferred list, which Commit stores for the next frame.
void ApplyTouch(const TouchEv& e, std::vector<TouchEv>& deferred) {
  State& s = S();
  Touch* t = FindTouch(e.id);
  switch (e.kind) {
    case 0:
      if (t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled) {
        // A finger that never reported its end: treat the new press as a fresh touch.
        t->position = e.pos;
        t->deltaPosition = Vec2(0);
        t->phase = TouchPhase::Began;
      } else if (t) {
        *t = Touch{e.id, e.pos, Vec2(0), TouchPhase::Began};
      } else {
        s.touches.push_back(Touch{e.id, e.pos, Vec2(0), TouchPhase::Began});
      }
      break;
    case 1:
      if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) break;
      // Moves accumulate within a frame: going from x 10 to 14 and then to 20 gives a delta of 4 +
      // 6 = 10, not just the last step.
      t->deltaPosition += e.pos - t->position;
      t->position = e.pos;
      // A new touch stays Began even if it moved in the same frame, otherwise code waiting for
      // Began would miss it.
      if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      break;
    case 2:
    case 3:
      if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) break;
      if (t->phase == TouchPhase::Began) {
        // Keep the began frame so taps are seen; the end shows next frame.
        if (e.kind == 2) {
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
        }
        // By the next Commit the phase is Stationary, so the same event then passes this branch
        // and ends the touch, with a delta of zero because the position is already up to date.
        deferred.push_back(e);
        break;
      }
      if (e.kind == 2) {
        t->deltaPosition += e.pos - t->position;
        t->position = e.pos;
      }
      t->phase = e.kind == 2 ? TouchPhase::Ended : TouchPhase::Canceled;
      break;
  }
}

}  // namespace

const char* KeyName(Key key) {
  int i = static_cast<int>(key);
  return i >= 0 && i < kKeys ? kKeyNames[i] : "None";
}

Key KeyFromName(std::string_view name) {
  auto eq = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  // Starts at 1 because "None" gives Key::None anyway through the final return.
  for (int i = 1; i < kKeys; ++i)
    if (eq(name, kKeyNames[i])) return static_cast<Key>(i);
  // A few common spellings.
  if (eq(name, "Enter")) return Key::Return;
  if (eq(name, "Esc")) return Key::Escape;
  if (eq(name, "[")) return Key::LeftBracket;
  if (eq(name, "]")) return Key::RightBracket;
  // Relies on Alpha0 to Alpha9 being consecutive in the enum: "7" becomes Alpha0 + 7, which is
  // Alpha7.
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
    return static_cast<Key>(static_cast<int>(Key::Alpha0) + (name[0] - '0'));
  return Key::None;
}

const char* GamepadButtonName(GamepadButton b) {
  int i = static_cast<int>(b);
  return i >= 0 && i < kPadButtons ? kPadButtonNames[i] : "";
}
// Unlike KeyFromName, this comparison is case-sensitive: "dpadup" gives Count.
GamepadButton GamepadButtonFromName(std::string_view name) {
  for (int i = 0; i < kPadButtons; ++i)
    if (name == kPadButtonNames[i]) return static_cast<GamepadButton>(i);
  return GamepadButton::Count;
}
const char* GamepadAxisName(GamepadAxis a) {
  int i = static_cast<int>(a);
  return i >= 0 && i < kPadAxes ? kPadAxisNames[i] : "";
}
GamepadAxis GamepadAxisFromName(std::string_view name) {
  for (int i = 0; i < kPadAxes; ++i)
    if (name == kPadAxisNames[i]) return static_cast<GamepadAxis>(i);
  return GamepadAxis::Count;
}

// Maps None and out-of-range values to 0, which callers treat as "no key", so index 0 of the key
// arrays is never reported as held.
static int KeyIndex(Key k) {
  int i = static_cast<int>(k);
  return i > 0 && i < kKeys ? i : 0;
}

bool Input::GetKey(Key k) { return KeyIndex(k) && S().held[KeyIndex(k)]; }
bool Input::GetKeyDown(Key k) { return KeyIndex(k) && S().down[KeyIndex(k)]; }
bool Input::GetKeyUp(Key k) { return KeyIndex(k) && S().up[KeyIndex(k)]; }
// Counts mouse buttons as keys, but not touches or gamepad buttons.
bool Input::anyKey() {
  auto& s = S();
  return std::any_of(s.held.begin(), s.held.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseHeld.begin(), s.mouseHeld.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() {
  auto& s = S();
  return std::any_of(s.down.begin(), s.down.end(), [](bool b) { return b; }) ||
         std::any_of(s.mouseDown.begin(), s.mouseDown.end(), [](bool b) { return b; });
}

int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int i) {
  auto& t = S().touches;
  return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : Touch{};
}
// Refers to the live list, which the next Commit edits in place; copy it to keep a frame's
// touches.
const std::vector<Touch>& Input::touches() { return S().touches; }

bool Input::GetMouseButton(int b) { return b >= 0 && b < 3 && S().mouseHeld[b]; }
bool Input::GetMouseButtonDown(int b) { return b >= 0 && b < 3 && S().mouseDown[b]; }
bool Input::GetMouseButtonUp(int b) { return b >= 0 && b < 3 && S().mouseUp[b]; }
Vec2 Input::mousePosition() { return S().mouse; }
Vec2 Input::mouseScrollDelta() { return S().scroll; }

// Keys and stick are added before clamping, so D with the stick at 0.5 gives 1.5, cut to 1, and A
// with D cancel out. The wheel value is not clamped: three notches give 0.3. An unknown name gives
// 0.
float Input::GetAxis(std::string_view name) {
  auto key = [](Key k) { return Input::GetKey(k) ? 1.0f : 0.0f; };
  if (name == "Horizontal")
    return std::clamp(key(Key::D) + key(Key::RightArrow) - key(Key::A) - key(Key::LeftArrow) +
                          GetGamepadAxis(GamepadAxis::LeftX),
                      -1.0f, 1.0f);
  if (name == "Vertical")
    return std::clamp(key(Key::W) + key(Key::UpArrow) - key(Key::S) - key(Key::DownArrow) +
                          GetGamepadAxis(GamepadAxis::LeftY),
                      -1.0f, 1.0f);
  if (name == "Mouse ScrollWheel") return S().scroll.y * 0.1f;
  return 0;
}

Vec3 Input::acceleration() { return S().accel; }
bool Input::gamepadConnected() { return S().pad; }
bool Input::GetGamepadButton(GamepadButton b) {
  int i = static_cast<int>(b);
  return i >= 0 && i < kPadButtons && S().padHeld[i];
}
bool Input::GetGamepadButtonDown(GamepadButton b) {
  int i = static_cast<int>(b);
  return i >= 0 && i < kPadButtons && S().padDown[i];
}
float Input::GetGamepadAxis(GamepadAxis a) {
  int i = static_cast<int>(a);
  return i >= 0 && i < kPadAxes ? S().padAxis[i] : 0.0f;
}
const std::string& Input::inputString() { return S().text; }

namespace InputFeed {

void KeyDown(Key k) {
  if (KeyIndex(k)) S().queue.push_back(KeyEv{k, true});
}
void KeyUp(Key k) {
  if (KeyIndex(k)) S().queue.push_back(KeyEv{k, false});
}
void TouchBegin(int id, Vec2 p) { S().queue.push_back(TouchEv{id, p, 0}); }
void TouchMove(int id, Vec2 p) { S().queue.push_back(TouchEv{id, p, 1}); }
void TouchEnd(int id, Vec2 p) { S().queue.push_back(TouchEv{id, p, 2}); }
void TouchCancel(int id) { S().queue.push_back(TouchEv{id, Vec2(0), 3}); }
void MouseButton(int b, bool down) {
  // Commit indexes the button arrays without a check, so bad numbers have to be dropped here.
  if (b >= 0 && b < 3) S().queue.push_back(MouseEv{b, down});
}
void MouseMove(Vec2 p) { S().queue.push_back(MoveEv{p}); }
void Scroll(Vec2 n) { S().pendingScroll += n; }
void Acceleration(Vec3 g) { S().pendingAccel = g; }
void GamepadConnected(bool c) { S().pendingPad = c; }
void VirtualGamepad(bool c) { S().virtualPad = c; }
void SetRecorder(std::function<void(nlohmann::ordered_json)> sink) { Recorder() = std::move(sink); }
void GamepadButtonState(GamepadButton b, bool down) {
  int i = static_cast<int>(b);
  if (i >= 0 && i < kPadButtons) S().queue.push_back(PadEv{i, down});
}
void GamepadAxisValue(GamepadAxis a, float v) {
  int i = static_cast<int>(a);
  // The value persists across frames until the next call, unlike scroll and text, which Commit
  // empties.
  if (i >= 0 && i < kPadAxes) S().pendingAxis[i] = std::clamp(v, -1.0f, 1.0f);
}
void Text(std::string_view utf8) { S().pendingText.append(utf8); }

// Queues releases for what is visibly held, so they take effect, and reach the recorder, at the
// next Commit. Touches are cancelled rather than ended.
void ReleaseAll() {
  State& s = S();
  for (int i = 1; i < kKeys; ++i)
    if (s.held[i]) s.queue.push_back(KeyEv{static_cast<Key>(i), false});
  for (int b = 0; b < 3; ++b)
    if (s.mouseHeld[b]) s.queue.push_back(MouseEv{b, false});
  for (auto& t : s.touches) s.queue.push_back(TouchEv{t.fingerId, t.position, 3});
  for (int b = 0; b < kPadButtons; ++b)
    if (s.padHeld[b]) s.queue.push_back(PadEv{b, false});
}

void Commit() {
  State& s = S();
  if (Recorder()) RecordCommit(s);
  s.down.fill(false);
  s.up.fill(false);
  s.mouseDown.fill(false);
  s.mouseUp.fill(false);
  s.padDown.fill(false);
  // Ended touches were reported last frame; the rest stand still until an event moves them.
  std::erase_if(s.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (auto& t : s.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0);
  }
  std::vector<TouchEv> deferred;
  // Last frame's postponed ends go first, before new events. They are applied after the phases
  // were reset to Stationary; while still Began they would be postponed again.
  for (auto& e : std::exchange(s.deferredEnds, {})) ApplyTouch(e, deferred);
  for (auto& ev : std::exchange(s.queue, {})) {
    if (auto* k = std::get_if<KeyEv>(&ev)) {
      int i = KeyIndex(k->key);
      // Comparing with the held state filters out repeated down events. A press and release within
      // one frame sets both edges and leaves held false, so GetKeyDown sees a quick tap that
      // GetKey misses.
      if (k->down && !s.held[i]) s.down[i] = true;
      if (!k->down && s.held[i]) s.up[i] = true;
      s.held[i] = k->down;
    } else if (auto* t = std::get_if<TouchEv>(&ev)) {
      ApplyTouch(*t, deferred);
    } else if (auto* m = std::get_if<MouseEv>(&ev)) {
      if (m->down && !s.mouseHeld[m->button]) s.mouseDown[m->button] = true;
      if (!m->down && s.mouseHeld[m->button]) s.mouseUp[m->button] = true;
      s.mouseHeld[m->button] = m->down;
    } else if (auto* mv = std::get_if<MoveEv>(&ev)) {
      s.mouse = mv->pos;
    } else if (auto* p = std::get_if<PadEv>(&ev)) {
      if (p->down && !s.padHeld[p->button]) s.padDown[p->button] = true;
      s.padHeld[p->button] = p->down;
    }
  }
  s.deferredEnds = std::move(deferred);
  // Scroll and text belong to a single frame and are emptied here, while tilt, pad and axes are
  // levels that stay pending and are copied again each time.
  s.scroll = std::exchange(s.pendingScroll, Vec2(0));
  s.text = std::exchange(s.pendingText, {});
  s.accel = s.pendingAccel;
  s.pad = s.pendingPad || s.virtualPad;
  s.padAxis = s.pendingAxis;
}

void Reset() { S() = State{}; }

}  // namespace InputFeed

}  // namespace rh
