#include "runtime/gui/gui_pass.h"

#include <map>
#include <set>

#include "runtime/input/input.h"
#include "runtime/render/screen.h"

namespace rh::guipass {

namespace {
struct Pass {
  std::shared_ptr<GUISkin> skin;
  std::map<int, Vec2> downAt;  // finger -> where it went down (GUI coordinates)
  std::set<int> consumed;      // lifts already used by a button this frame
  float layoutY = 0;
  std::vector<std::string> texts;
};
Pass& P() {
  static Pass p;
  return p;
}
std::shared_ptr<GUISkin> DefaultSkin() {
  static auto s = std::make_shared<GUISkin>();
  return s;
}
}  // namespace

Vec2 ToGui(Vec2 p) { return Vec2(p.x, static_cast<float>(Screen::height()) - p.y); }

void Begin() {
  Pass& p = P();
  p.skin = DefaultSkin();
  GUI::color = Color(1, 1, 1, 1);
  p.consumed.clear();
  p.layoutY = 0;
  p.texts.clear();
  for (const Touch& t : Input::touches())
    if (t.phase == TouchPhase::Began) p.downAt[t.fingerId] = ToGui(t.position);
}

void End() {
  Pass& p = P();
  // Forget fingers that are gone.
  for (auto it = p.downAt.begin(); it != p.downAt.end();) {
    bool live = false;
    for (const Touch& t : Input::touches())
      if (t.fingerId == it->first && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
        live = true;
    it = live ? std::next(it) : p.downAt.erase(it);
  }
}

GUISkin& Skin() { return P().skin ? *P().skin : *DefaultSkin(); }
void SetSkin(std::shared_ptr<GUISkin> s) { P().skin = s ? std::move(s) : DefaultSkin(); }

bool Press(const Rect& r) {
  Pass& p = P();
  for (const Touch& t : Input::touches()) {
    if (t.phase != TouchPhase::Ended || p.consumed.count(t.fingerId)) continue;
    auto down = p.downAt.find(t.fingerId);
    if (down == p.downAt.end() || !r.Contains(down->second) || !r.Contains(ToGui(t.position)))
      continue;
    p.consumed.insert(t.fingerId);
    return true;
  }
  return false;
}

bool Held(const Rect& r) {
  Pass& p = P();
  for (const Touch& t : Input::touches()) {
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
    auto down = p.downAt.find(t.fingerId);
    if (down != p.downAt.end() && r.Contains(down->second) && r.Contains(ToGui(t.position)))
      return true;
  }
  return false;
}

Rect NextLayoutRect(Vec2 size) {
  Pass& p = P();
  Rect r(0, p.layoutY, size.x, size.y);
  p.layoutY += size.y;
  return r;
}

void NoteText(const std::string& t) { P().texts.push_back(t); }
const std::vector<std::string>& Texts() { return P().texts; }

}  // namespace rh::guipass
