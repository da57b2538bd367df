#include "runtime/input/input_script.h"

#include <algorithm>

#include "runtime/core/engine.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/input/input.h"

namespace rh {

namespace {

enum class Kind { Hold, Press, Touch, Tap, Tilt, Scroll, Text, Button, Quit };

struct Item {
  double t = 0;
  double duration = 0;
  Kind kind = Kind::Quit;
  Key key = Key::None;
  GamepadButton button = GamepadButton::A;
  Vec3 value{0};  // touch start (x, y), tilt, scroll (y)
  Vec2 to{0};
  bool drag = false;
  int finger = -1;  // chosen when the touch begins unless the script names one
  std::string text;  // typed text, or the element of a tap
};

struct Active {
  Item item;
  int finger = 0;
  bool releaseNextFrame = false;
};

struct Script {
  bool running = false;
  std::vector<Item> items;  // sorted by t, not yet started
  size_t next = 0;
  std::vector<Active> active;
};

ElementLocator& Locator() {
  static ElementLocator l;
  return l;
}

Script& Sc() {
  static Script s;
  return s;
}

bool ReadVec(const nlohmann::json& v, int n, Vec3* out) {
  if (!v.is_array() || static_cast<int>(v.size()) != n) return false;
  for (int i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    (*out)[i] = v[i].get<float>();
  }
  return true;
}

std::optional<GamepadButton> ButtonFromName(const std::string& n) {
  static const char* names[] = {"A", "B", "X", "Y", "Back", "Guide", "Start", "LeftStick",
                                "RightStick", "LeftShoulder", "RightShoulder", "DpadUp",
                                "DpadDown", "DpadLeft", "DpadRight"};
  for (int i = 0; i < static_cast<int>(GamepadButton::Count); ++i)
    if (n == names[i]) return static_cast<GamepadButton>(i);
  return std::nullopt;
}

// Parses one event; on an error fills `err`.
bool ParseItem(const nlohmann::json& e, Item* it, std::string* err) {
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
  static const char* actions[] = {"hold", "press", "touch", "tap", "tilt", "scroll", "text",
                                  "button", "quit"};
  int found = 0;
  for (const char* a : actions) found += e.contains(a) ? 1 : 0;
  if (found != 1)
    return (*err = "an event needs exactly one of hold, press, touch, tap, tilt, scroll, text, "
                   "button, quit",
            false);
  auto keyOf = [&](const char* field) {
    if (!e[field].is_string()) return (*err = std::string("\"") + field + "\" needs a key name", false);
    it->key = KeyFromName(e[field].get<std::string>());
    if (it->key == Key::None)
      return (*err = "unknown key \"" + e[field].get<std::string>() + "\"", false);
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
    if (!e["scroll"].is_number()) return (*err = "\"scroll\" needs a number of notches", false);
    it->value.y = e["scroll"].get<float>();
    return true;
  }
  if (e.contains("text")) {
    it->kind = Kind::Text;
    if (!e["text"].is_string()) return (*err = "\"text\" needs a string", false);
    it->text = e["text"].get<std::string>();
    return true;
  }
  if (e.contains("button")) {
    it->kind = Kind::Button;
    auto b = e["button"].is_string() ? ButtonFromName(e["button"].get<std::string>())
                                     : std::nullopt;
    if (!b) return (*err = "unknown gamepad button " + e["button"].dump(), false);
    it->button = *b;
    return true;
  }
  it->kind = Kind::Quit;
  if (!e["quit"].is_boolean()) return (*err = "\"quit\" needs true", false);
  if (!e["quit"].get<bool>()) it->kind = Kind::Text;  // "quit": false does nothing
  return true;
}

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

bool StartInputScriptJson(const nlohmann::json& doc, const std::string& where) {
  if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) {
    Log::Error(where + ": input script needs {\"events\": [...]}");
    return false;
  }
  std::vector<Item> items;
  for (size_t i = 0; i < doc["events"].size(); ++i) {
    Item it;
    std::string err;
    if (!ParseItem(doc["events"][i], &it, &err)) {
      Log::Error(where + ": events[" + std::to_string(i) + "]: " + err);
      return false;
    }
    items.push_back(std::move(it));
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.t < b.t; });
  StopInputScript();
  Script& s = Sc();
  s.items = std::move(items);
  s.next = 0;
  s.running = true;
  return true;
}

bool StartInputScript(const std::string& path) {
  files::JsonFileError why;
  auto doc = files::ReadJson(path, &why);
  if (why == files::JsonFileError::Unreadable) Log::Error("Cannot read the input script " + path);
  if (why == files::JsonFileError::Invalid) Log::Error(path + ": input script is not valid JSON");
  return doc && StartInputScriptJson(*doc, path);
}

void SetElementLocator(ElementLocator locator) { Locator() = std::move(locator); }

void StopInputScript() {
  Script& s = Sc();
  // Nothing stays held by a script that stops.
  for (auto& a : s.active) {
    if (a.item.kind == Kind::Hold || a.item.kind == Kind::Press) InputFeed::KeyUp(a.item.key);
    if (a.item.kind == Kind::Button) InputFeed::GamepadButtonState(a.item.button, false);
    if (a.item.kind == Kind::Touch || a.item.kind == Kind::Tap) InputFeed::TouchCancel(a.finger);
  }
  s = Script{};
}

bool InputScriptRunning() { return Sc().running; }

void AdvanceInputScript(double now) {
  Script& s = Sc();
  if (!s.running) return;
  // Presses from the last frame come up now.
  std::erase_if(s.active, [](Active& a) {
    if (!a.releaseNextFrame) return false;
    InputFeed::KeyUp(a.item.key);
    return true;
  });
  for (; s.next < s.items.size() && s.items[s.next].t <= now + 1e-9; ++s.next) {
    const Item& it = s.items[s.next];
    Active a{it, 0, false};
    switch (it.kind) {
      case Kind::Hold:
        InputFeed::KeyDown(it.key);
        s.active.push_back(a);
        break;
      case Kind::Press:
        InputFeed::KeyDown(it.key);
        a.releaseNextFrame = true;
        s.active.push_back(a);
        break;
      case Kind::Touch:
        a.finger = it.finger >= 0 ? it.finger : FreeFinger();
        InputFeed::TouchBegin(a.finger, TouchAt(it, it.t));
        s.active.push_back(a);
        break;
      case Kind::Tap: {
        std::optional<Vec2> at = Locator() ? Locator()(it.text) : std::nullopt;
        if (!at) {
          Log::Warning("Input script: tap on \"" + it.text + "\": no such element on the screen");
          break;
        }
        a.finger = it.finger >= 0 ? it.finger : FreeFinger();
        a.item.value = Vec3(*at, 0);
        InputFeed::TouchBegin(a.finger, *at);
        s.active.push_back(a);
        break;
      }
      case Kind::Button:
        InputFeed::GamepadButtonState(it.button, true);
        s.active.push_back(a);
        break;
      case Kind::Tilt:
        InputFeed::Acceleration(it.value);
        break;
      case Kind::Scroll:
        InputFeed::Scroll(Vec2(0, it.value.y));
        break;
      case Kind::Text:
        InputFeed::Text(it.text);
        break;
      case Kind::Quit:
        Engine::Quit();
        break;
    }
  }
  std::erase_if(s.active, [now](Active& a) {
    if (a.releaseNextFrame) return false;
    const Item& it = a.item;
    bool over = now >= it.t + it.duration - 1e-9;
    if (it.kind == Kind::Touch || it.kind == Kind::Tap) {
      Vec2 p = TouchAt(it, now);
      if (over) InputFeed::TouchEnd(a.finger, p);
      else if (it.drag) InputFeed::TouchMove(a.finger, p);
    } else if (over) {
      if (it.kind == Kind::Hold) InputFeed::KeyUp(it.key);
      if (it.kind == Kind::Button) InputFeed::GamepadButtonState(it.button, false);
    }
    return over;
  });
  if (s.next >= s.items.size() && s.active.empty()) s.running = false;
}

}  // namespace rh
