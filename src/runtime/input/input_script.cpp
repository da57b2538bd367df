/*
 * Plays a JSON timeline into InputFeed. StartInputScriptJson checks the whole document, sorts its
 * events by time and puts them into the single Script behind Sc(). AdvanceInputScript, called with
 * the current time each frame, starts the events that are due and keeps those that last in the
 * active list until they are released. StopInputScript lets go of whatever is still held and
 * clears the state. A recording plays through the same path, with single changes in place of timed
 * actions.
 */
#include "runtime/input/input_script.h"

#include <algorithm>
#include <set>
#include <utility>

#include "runtime/core/engine.h"
#include "runtime/core/files.h"
#include "runtime/core/text_format.h"
#include "runtime/core/log.h"
#include "runtime/input/input.h"

namespace rh {

namespace {

enum class Kind {
  Hold, Press, Touch, Tap, Tilt, Scroll, Text, Button, Axis, Quit,
  // One change each, as a recording holds them.
  KeyChange, TouchChange, MouseButton, MouseMove, Gamepad, ButtonChange
};

// One parsed event. Which fields count depends on kind; the others keep their defaults.
struct Item {
  double t = 0;
  double duration = 0;
  Kind kind = Kind::Quit;
  Key key = Key::None;
  GamepadButton button = GamepadButton::A;
  GamepadAxis axis = GamepadAxis::LeftX;
  Vec3 value{0};  // touch start (x, y), tilt, scroll (x, y), axis value (x)
  bool down = false;  // key, mouse and button changes; gamepad connected
  int phase = 0;      // touch changes: 0 began, 1 moved, 2 ended, 3 canceled
  int mouse = 0;
  // End point of a drag, used only when drag is set.
  Vec2 to{0};
  bool drag = false;
  int finger = -1;  // chosen when the touch begins unless the script names one
  std::string text;  // typed text, or the element of a tap
};

// An event that has started and still holds something. It has its own copy of the item, because a
// tap writes the position it found into it.
struct Active {
  Item item;
  int finger = 0;
  // Set for a press, and for a hold or button that would otherwise end in the frame it began; the
  // next AdvanceInputScript call releases it first.
  bool releaseNextFrame = false;
  bool fresh = true;  // started in this frame
};

struct Script {
  bool running = false;
  std::vector<Item> items;  // sorted by t, not yet started
  // Index of the first item not yet started. Items before it stay in the list, which
  // StopInputScript relies on.
  size_t next = 0;
  std::vector<Active> active;
  std::vector<float> frames;  // recorded frame times (seconds), one per frame
  std::optional<std::pair<int, int>> screen;
};

// Kept outside Script, so that stopping or starting a script doesn't remove the installed locator.
ElementLocator& Locator() {
  static ElementLocator l;
  return l;
}

Script& Sc() {
  static Script s;
  return s;
}

// Needs exactly n numbers. With n = 2, z keeps its old value; on failure `out` may be partly
// written, so callers reject the event.
bool ReadVec(const nlohmann::json& v, int n, Vec3* out) {
  if (!v.is_array() || static_cast<int>(v.size()) != n) return false;
  for (int i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    (*out)[i] = v[i].get<float>();
  }
  return true;
}

bool ReadDown(const nlohmann::json& e, Item* it, std::string* err) {
  if (!e["down"].is_boolean()) return (*err = "\"down\" needs true or false", false);
  it->down = e["down"].get<bool>();
  return true;
}

// Parses one event; on an error fills `err`.
bool ParseItem(const nlohmann::json& e, Item* it, std::string* err) {
  // The comma expression used for errors here sets the message and yields false in a single
  // return.
  if (!e.is_object()) return (*err = "an event must be an object", false);
  if (!e.contains("t") || !e["t"].is_number() || e["t"].get<double>() < 0)
    return (*err = "\"t\" must be a number of seconds >= 0", false);
  it->t = e["t"].get<double>();
  if (e.contains("for")) {
    if (!e["for"].is_number() || e["for"].get<double>() < 0)
      return (*err = "\"for\" must be a number of seconds >= 0", false);
    it->duration = e["for"].get<double>();
  }
  if (e.contains("finger")) {
    if (!e["finger"].is_number_integer() || e["finger"].get<int>() < 0)
      return (*err = "\"finger\" must be a whole number >= 0", false);
    it->finger = e["finger"].get<int>();
  }
  static const char* actions[] = {"hold",   "press", "touch", "tap",         "tilt",
                                  "scroll", "text",  "button", "axis",       "quit",
                                  "key",    "touch_event",  "mouse", "mouse_at", "gamepad"};
  // Exactly one action per event: {"hold": "W", "press": "W"} finds 2 and is refused, and an event
  // with no action finds 0. The tests below can therefore run in any order, and what is left at
  // the end must be quit.
  int found = 0;
  for (const char* a : actions) found += e.contains(a) ? 1 : 0;
  if (found != 1)
    return (*err = "an event needs exactly one of hold, press, touch, tap, tilt, scroll, text, "
                   "button, axis, quit, key, touch_event, mouse, mouse_at, gamepad",
            false);
  auto keyOf = [&](const char* field) {
    if (!e[field].is_string()) return (*err = std::string("\"") + field + "\" needs a key name", false);
    it->key = KeyFromName(e[field].get<std::string>());
    if (it->key == Key::None)
      return (*err = "unknown key " + text::Quote(e[field].get<std::string>()), false);
    return true;
  };
  if (e.contains("hold")) {
    it->kind = Kind::Hold;
    if (!e.contains("for")) return (*err = "\"hold\" needs \"for\"", false);
    return keyOf("hold");
  }
  if (e.contains("press")) {
    it->kind = Kind::Press;
    return keyOf("press");
  }
  if (e.contains("touch")) {
    it->kind = Kind::Touch;
    if (!ReadVec(e["touch"], 2, &it->value))
      return (*err = "\"touch\" needs [x, y] in pixels", false);
    if (e.contains("to")) {
      Vec3 to(0);
      if (!ReadVec(e["to"], 2, &to)) return (*err = "\"to\" needs [x, y] in pixels", false);
      it->to = Vec2(to);
      it->drag = true;
    }
    return true;
  }
  if (e.contains("tap")) {
    it->kind = Kind::Tap;
    if (!e["tap"].is_string() || e["tap"].get<std::string>().empty())
      return (*err = "\"tap\" needs the name of an element", false);
    it->text = e["tap"].get<std::string>();
    return true;
  }
  if (e.contains("tilt")) {
    it->kind = Kind::Tilt;
    if (!ReadVec(e["tilt"], 3, &it->value)) return (*err = "\"tilt\" needs [x, y, z]", false);
    return true;
  }
  if (e.contains("scroll")) {
    it->kind = Kind::Scroll;
    // A plain number scrolls vertically: 1 becomes (0, 1).
    if (e["scroll"].is_number()) it->value.y = e["scroll"].get<float>();
    else if (!ReadVec(e["scroll"], 2, &it->value))
      return (*err = "\"scroll\" needs a number of notches or [x, y]", false);
    return true;
  }
  if (e.contains("text")) {
    it->kind = Kind::Text;
    if (!e["text"].is_string()) return (*err = "\"text\" needs a string", false);
    it->text = e["text"].get<std::string>();
    return true;
  }
  if (e.contains("button")) {
    // "down" tells the two forms apart: with it, a single recorded change; without it, a push that
    // the script releases itself.
    it->kind = e.contains("down") ? Kind::ButtonChange : Kind::Button;
    // Count stands for "no such button", so a value that isn't a string fails in the same way as
    // an unknown name.
    it->button = e["button"].is_string() ? GamepadButtonFromName(e["button"].get<std::string>())
                                         : GamepadButton::Count;
    if (it->button == GamepadButton::Count)
      return (*err = "unknown gamepad button " +
                      (e["button"].is_string() ? text::Quote(e["button"].get<std::string>()) : e["button"].dump()),
                    false);
    return it->kind == Kind::Button || ReadDown(e, it, err);
  }
  if (e.contains("axis")) {
    it->kind = Kind::Axis;
    it->axis = e["axis"].is_string() ? GamepadAxisFromName(e["axis"].get<std::string>())
                                     : GamepadAxis::Count;
    if (it->axis == GamepadAxis::Count)
      return (*err = "unknown gamepad axis " +
                      (e["axis"].is_string() ? text::Quote(e["axis"].get<std::string>()) : e["axis"].dump()),
                    false);
    if (!e.contains("value") || !e["value"].is_number())
      return (*err = "\"axis\" needs a \"value\" from -1 to 1", false);
    // Values out of range are limited, not refused: 1.5 plays as 1.
    it->value.x = std::clamp(e["value"].get<float>(), -1.0f, 1.0f);
    return true;
  }
  if (e.contains("key")) {
    it->kind = Kind::KeyChange;
    return keyOf("key") && ReadDown(e, it, err);
  }
  if (e.contains("touch_event")) {
    it->kind = Kind::TouchChange;
    static const char* phases[] = {"began", "moved", "ended", "canceled"};
    it->phase = -1;
    for (int i = 0; i < 4; ++i)
      if (e["touch_event"] == phases[i]) it->phase = i;
    if (it->phase < 0)
      return (*err = "\"touch_event\" needs began, moved, ended or canceled", false);
    if (it->finger < 0) return (*err = "\"touch_event\" needs \"finger\"", false);
    // A missing "at" becomes a null value, which ReadVec refuses, so it gets the same error as a
    // malformed one. This holds for canceled too, although playing it doesn't use the position.
    if (!ReadVec(e.value("at", nlohmann::json()), 2, &it->value))
      return (*err = "\"touch_event\" needs \"at\": [x, y] in pixels", false);
    return true;
  }
  if (e.contains("mouse")) {
    it->kind = Kind::MouseButton;
    if (!e["mouse"].is_number_integer() || e["mouse"].get<int>() < 0 || e["mouse"].get<int>() > 2)
      return (*err = "\"mouse\" needs a button 0, 1 or 2", false);
    it->mouse = e["mouse"].get<int>();
    return ReadDown(e, it, err);
  }
  if (e.contains("mouse_at")) {
    it->kind = Kind::MouseMove;
    if (!ReadVec(e["mouse_at"], 2, &it->value))
      return (*err = "\"mouse_at\" needs [x, y] in pixels", false);
    return true;
  }
  if (e.contains("gamepad")) {
    it->kind = Kind::Gamepad;
    if (!e["gamepad"].is_boolean()) return (*err = "\"gamepad\" needs true or false", false);
    it->down = e["gamepad"].get<bool>();
    return true;
  }
  it->kind = Kind::Quit;
  if (!e["quit"].is_boolean()) return (*err = "\"quit\" needs true", false);
  if (!e["quit"].get<bool>()) it->kind = Kind::Text;  // "quit": false does nothing
  return true;
}

// Gives the lowest id that no running touch or tap uses. The caller must add its touch to the
// active list before the next call, or two touches starting in one frame would share an id.
int FreeFinger() {
  // Script touches start at 1 so that they never collide with the mouse's touch 0.
  for (int id = 1;; ++id) {
    bool used = false;
    for (auto& a : Sc().active)
      if ((a.item.kind == Kind::Touch || a.item.kind == Kind::Tap) && a.finger == id) used = true;
    if (!used) return id;
  }
}

Vec2 TouchAt(const Item& it, double now) {
  Vec2 from(it.value.x, it.value.y);
  if (!it.drag || it.duration <= 0) return from;
  float f = static_cast<float>(std::clamp((now - it.t) / it.duration, 0.0, 1.0));
  return from + (it.to - from) * f;
}

}  // namespace

// Everything is parsed into locals first, so a bad document returns false and leaves a script that
// is already running untouched.
bool StartInputScriptJson(const nlohmann::json& doc, const std::string& where) {
  if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
    Log::Error(where + ": input script needs {\"events\": [...]}");
    return false;
  }
  std::vector<Item> items;
  bool pad = false, padChanges = false;
  for (size_t i = 0; i < doc["events"].size(); ++i) {
    Item it;
    std::string err;
    const nlohmann::json& e = doc["events"][i];
    if (!ParseItem(e, &it, &err)) {
      Log::Error(where + ": events[" + std::to_string(i) + "]: " + err);
      return false;
    }
    pad = pad || it.kind == Kind::Button || it.kind == Kind::Axis;
    padChanges = padChanges || it.kind == Kind::Gamepad;
    // A misspelt field would otherwise change the timeline without a word.
    static const std::set<std::string, std::less<>> known = {
        "t", "for", "finger", "to", "hold", "press", "touch", "tap", "tilt", "scroll", "text",
        "button", "quit", "axis", "value", "down", "key", "touch_event", "at", "mouse",
        "mouse_at", "gamepad"};
    for (auto f = e.begin(); f != e.end(); ++f)
      if (!known.count(f.key()))
        Log::Warning(where + ": events[" + std::to_string(i) + "]: unknown field " +
                     text::Quote(f.key()) + " ignored");
    items.push_back(std::move(it));
  }
  std::vector<float> frames;
  if (doc.contains("frames")) {
    const auto& f = doc["frames"];
    bool ok = f.is_array();
    // `ok` is tested before the size and the elements, so a value that isn't a list is never
    // indexed.
    for (size_t i = 0; ok && i < f.size(); ++i)
      ok = f[i].is_number() && f[i].get<double>() >= 0 && f[i].get<double>() <= 1;
    if (!ok) {
      Log::Error(where + ": \"frames\" needs a list of frame times from 0 to 1 s");
      return false;
    }
    for (const auto& v : f) frames.push_back(v.get<float>());
  }
  std::optional<std::pair<int, int>> screen;
  if (doc.contains("screen")) {
    const auto& v = doc["screen"];
    if (!v.is_array() || v.size() != 2 || !v[0].is_number_integer() || !v[1].is_number_integer() ||
        v[0].get<int>() < 1 || v[1].get<int>() < 1 || v[0].get<int>() > 16384 ||
        v[1].get<int>() > 16384) {
      Log::Error(where + ": \"screen\" needs [width, height] in pixels");
      return false;
    }
    screen = std::make_pair(v[0].get<int>(), v[1].get<int>());
  }
  // The stable sort keeps events with equal times in file order, so a recorded key down and up in
  // the same frame don't swap.
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.t < b.t; });
  // Must come before the new state is set, since it clears Script, and before the virtual pad is
  // connected, since it may disconnect it.
  StopInputScript();
  Script& s = Sc();
  s.items = std::move(items);
  s.next = 0;
  s.running = true;
  s.frames = std::move(frames);
  s.screen = screen;
  // Gamepad events come from a pad of their own, connected while the script runs (a recording
  // says itself when its pad comes and goes).
  if (pad && !padChanges) InputFeed::VirtualGamepad(true);
  return true;
}

// Logs why a file could not be read or parsed; errors in its content are logged by
// StartInputScriptJson, with the path as the name.
bool StartInputScript(const std::string& path) {
  files::JsonFileError why;
  auto doc = files::ReadJson(path, &why);
  if (why == files::JsonFileError::Unreadable) Log::Error("Cannot read the input script " + path);
  if (why == files::JsonFileError::Invalid) Log::Error(path + ": input script is not valid JSON");
  return doc && StartInputScriptJson(*doc, path);
}

void SetElementLocator(ElementLocator locator) { Locator() = std::move(locator); }

namespace {
// Lets go of what an active event holds.
void Release(const Active& a, Vec2 at) {
  switch (a.item.kind) {
    case Kind::Hold:
    case Kind::Press: InputFeed::KeyUp(a.item.key); break;
    case Kind::Button: InputFeed::GamepadButtonState(a.item.button, false); break;
    case Kind::Axis: InputFeed::GamepadAxisValue(a.item.axis, 0); break;
    case Kind::Touch:
    case Kind::Tap: InputFeed::TouchEnd(a.finger, at); break;
    default: break;
  }
}
}  // namespace

void StopInputScript() {
  Script& s = Sc();
  // Nothing stays held by a script that stops.
  for (auto& a : s.active) {
    // A touch cut short is canceled, not ended, because its gesture never finished.
    if (a.item.kind == Kind::Touch || a.item.kind == Kind::Tap) InputFeed::TouchCancel(a.finger);
    else Release(a, Vec2(0));
  }
  // `running` is already false once the timeline has played out, but the items are still there, so
  // the virtual pad is disconnected in that case too.
  if (s.running || !s.items.empty()) InputFeed::VirtualGamepad(false);
  s = Script{};
}

bool InputScriptRunning() { return Sc().running; }

// Points into the script's own state, so the list empties when the script is stopped or replaced.
// It outlives the last event, because playing out clears only `running`.
const std::vector<float>* InputScriptFrameTimes() {
  return Sc().frames.empty() ? nullptr : &Sc().frames;
}

std::optional<std::pair<int, int>> InputScriptScreen() { return Sc().screen; }

// Works in three steps: release what was left over from the last frame, start what is due, then
// move or end what is active.
void AdvanceInputScript(double now) {
  Script& s = Sc();
  if (!s.running) return;
  // A key or gamepad button changes at most once a frame, so that two presses that fall into one
  // long frame (the first frames, a slow machine) are both seen: the later one waits a frame.
  std::set<int> keys, buttons;
  // Presses from the last frame come up now.
  std::erase_if(s.active, [&](Active& a) {
    if (!a.releaseNextFrame) return false;
    Release(a, TouchAt(a.item, now));
    // Only hold, press and button events set releaseNextFrame, so anything that isn't a button is
    // a key. Noting it here keeps the same key from going down again in the frame that releases
    // it.
    if (a.item.kind == Kind::Button) buttons.insert(static_cast<int>(a.item.button));
    else keys.insert(static_cast<int>(a.item.key));
    return true;
  });
  // The small tolerance lets an event count as due when rounding leaves `now` a hair short of its
  // time.
  for (; s.next < s.items.size() && s.items[s.next].t <= now + 1e-9; ++s.next) {
    const Item& it = s.items[s.next];
    // Stops the whole loop instead of skipping one event, so later events can't overtake this one.
    // With W pressed at 1.00 and 1.05 and frames at 1.1, 1.2 and 1.3, W goes down at 1.1, up at
    // 1.2 and down again at 1.3.
    if ((it.kind == Kind::Hold || it.kind == Kind::Press) && keys.count(static_cast<int>(it.key)))
      break;
    if (it.kind == Kind::Button && buttons.count(static_cast<int>(it.button))) break;
    Active a{it, 0, false};
    switch (it.kind) {
      case Kind::Hold:
        InputFeed::KeyDown(it.key);
        keys.insert(static_cast<int>(it.key));
        s.active.push_back(a);
        break;
      case Kind::Press:
        InputFeed::KeyDown(it.key);
        keys.insert(static_cast<int>(it.key));
        a.releaseNextFrame = true;
        s.active.push_back(a);
        break;
      case Kind::Touch:
        a.finger = it.finger >= 0 ? it.finger : FreeFinger();
        // Begins at the start point even if the frame is late; the last step below then moves a
        // drag to where it should be by now.
        InputFeed::TouchBegin(a.finger, TouchAt(it, it.t));
        s.active.push_back(a);
        break;
      case Kind::Tap: {
        // The element is looked up when the tap is due, not when the script loads, so it may
        // appear during the run.
        std::optional<Vec2> at = Locator() ? Locator()(it.text) : std::nullopt;
        if (!at) {
          Log::Warning("Input script: tap on \"" + it.text + "\": no such element on the screen");
          break;
        }
        a.finger = it.finger >= 0 ? it.finger : FreeFinger();
        // TouchAt reads this later, so the finger stays where the element was found even if the
        // element moves.
        a.item.value = Vec3(*at, 0);
        InputFeed::TouchBegin(a.finger, *at);
        s.active.push_back(a);
        break;
      }
      case Kind::Button:
        InputFeed::GamepadButtonState(it.button, true);
        buttons.insert(static_cast<int>(it.button));
        s.active.push_back(a);
        break;
      case Kind::Axis:
        InputFeed::GamepadAxisValue(it.axis, it.value.x);
        // Without "for" the axis keeps its value until something else sets it; with "for" it goes
        // back to 0 at the end.
        if (it.duration > 0) s.active.push_back(a);
        break;
      case Kind::Tilt:
        InputFeed::Acceleration(it.value);
        break;
      case Kind::Scroll:
        InputFeed::Scroll(Vec2(it.value.x, it.value.y));
        break;
      case Kind::Text:
        InputFeed::Text(it.text);
        break;
      case Kind::Quit:
        Engine::Quit();
        break;
      case Kind::KeyChange:
        it.down ? InputFeed::KeyDown(it.key) : InputFeed::KeyUp(it.key);
        break;
      case Kind::TouchChange: {
        Vec2 p(it.value.x, it.value.y);
        if (it.phase == 0) InputFeed::TouchBegin(it.finger, p);
        else if (it.phase == 1) InputFeed::TouchMove(it.finger, p);
        else if (it.phase == 2) InputFeed::TouchEnd(it.finger, p);
        else InputFeed::TouchCancel(it.finger);
        break;
      }
      case Kind::MouseButton:
        InputFeed::MouseButton(it.mouse, it.down);
        break;
      case Kind::MouseMove:
        InputFeed::MouseMove(Vec2(it.value.x, it.value.y));
        break;
      case Kind::Gamepad:
        InputFeed::VirtualGamepad(it.down);
        break;
      case Kind::ButtonChange:
        InputFeed::GamepadButtonState(it.button, it.down);
        break;
    }
  }
  std::erase_if(s.active, [now](Active& a) {
    const bool fresh = std::exchange(a.fresh, false);
    // Without this a press, which has no duration by default, would come up in the very frame it
    // went down.
    if (a.releaseNextFrame) return false;
    const Item& it = a.item;
    // The end counts from the event's own time, not from the frame that started it: a hold at 1.0
    // for 0.5 that starts in a frame at 1.2 still ends in the first frame from 1.5 on.
    bool over = now >= it.t + it.duration - 1e-9;
    if (it.kind == Kind::Touch || it.kind == Kind::Tap) {
      Vec2 p = TouchAt(it, now);
      // The fraction is limited to 1, so a drag ends exactly on its target even when the frame
      // comes late.
      if (over) InputFeed::TouchEnd(a.finger, p);
      else if (it.drag) InputFeed::TouchMove(a.finger, p);
      return over;
    }
    if (!over) return false;
    // A key or button held for less than a frame is held for one.
    if (fresh && (it.kind == Kind::Hold || it.kind == Kind::Button)) {
      a.releaseNextFrame = true;
      return false;
    }
    // The position doesn't matter here, because touches and taps have already returned above.
    Release(a, Vec2(0));
    return true;
  });
  // The script counts as running until the last held event is released, not just until the last
  // one has started.
  if (s.next >= s.items.size() && s.active.empty()) s.running = false;
}

}  // namespace rh
