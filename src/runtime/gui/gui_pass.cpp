/*
 * Keeps the state of one immediate-mode GUI pass in a single static struct and answers the
 * controls' questions about touches, layout and skin. Begin resets the per-pass parts and notes
 * where new fingers went down; controls then test rectangles, record elements and queue drawing;
 * FlushDeferred draws the queue and End publishes the finished element list. GuiDump reads that
 * published list, so during a pass it still shows the one before.
 */
#include "runtime/gui/gui_pass.h"

#include <algorithm>
#include <map>
#include <set>
#include <cmath>

#include "runtime/input/input.h"
#include "runtime/render/screen.h"

namespace rh::guipass {

namespace {
struct Deferred {
  int depth;
  std::function<void()> draw;
};
struct Pass {
  std::shared_ptr<GUISkin> skin;
  std::map<int, Vec2> downAt;  // finger -> where it went down (GUI coordinates)
  std::set<int> consumed;      // lifts already used by a button this frame
  std::set<int> claimed;       // fingers the screens over the pass took
  float layoutY = 0;
  std::vector<GuiElement> elements, last;
  std::vector<Deferred> deferred;
  std::function<void(const std::vector<GuiElement>&)> listener;
};
Pass& P() {
  static Pass p;
  return p;
}
std::shared_ptr<GUISkin> DefaultSkin() {
  static auto s = std::make_shared<GUISkin>();
  return s;
}
bool Live(int finger) {
  for (const Touch& t : Input::touches())
    if (t.fingerId == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
      return true;
  return false;
}
}  // namespace

Vec2 ToGui(Vec2 p) { return Vec2(p.x, static_cast<float>(Screen::height()) - p.y); }

// Claims must be made before this runs: a claimed finger gets no downAt entry, and without one
// Press and Held ignore it.
void Begin() {
  Pass& p = P();
  p.skin = DefaultSkin();
  GUI::color = Color(1, 1, 1, 1);
  GUI::depth = 0;
  p.consumed.clear();
  p.layoutY = 0;
  p.elements.clear();
  p.deferred.clear();
  for (const Touch& t : Input::touches())
    if (t.phase == TouchPhase::Began && !p.claimed.count(t.fingerId))
      p.downAt[t.fingerId] = ToGui(t.position);
}

// Forgetting lifted fingers waits until here because Press needs the down point in the very frame
// the touch ends.
void End() {
  Pass& p = P();
  // Forget fingers that are gone.
  std::erase_if(p.downAt, [](const auto& kv) { return !Live(kv.first); });
  std::erase_if(p.claimed, [](int f) { return !Live(f); });
  // The next pass fills the old list again: its room is kept.
  std::swap(p.last, p.elements);
  p.elements.clear();
  if (p.listener) p.listener(p.last);
}

GUISkin& Skin() { return P().skin ? *P().skin : *DefaultSkin(); }
void SetSkin(std::shared_ptr<GUISkin> s) { P().skin = s ? std::move(s) : DefaultSkin(); }

// Of overlapping rectangles the first to ask gets the lift. With r = (10, 10, 100, 40), down at
// (20, 20) and up at (200, 20) gives false.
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

// Stacks rectangles downwards from the top left: sizes (100, 30) and (80, 20) give y = 0 and y =
// 30, leaving layoutY at 50.
Rect NextLayoutRect(Vec2 size) {
  Pass& p = P();
  Rect r(0, p.layoutY, size.x, size.y);
  p.layoutY += size.y;
  return r;
}

void Record(GuiElement&& e) { P().elements.push_back(std::move(e)); }
GuiElement& Add() { return P().elements.emplace_back(); }

void Defer(int depth, std::function<void()> draw) {
  P().deferred.push_back({depth, std::move(draw)});
}

void FlushDeferred() {
  // Moved out first, so a draw that calls Defer cannot grow the list being walked.
  auto list = std::move(P().deferred);
  P().deferred.clear();
  // Stable, so equal depths keep their queueing order: depths 0, 5, 0 draw as 5, first 0, second
  // 0.
  std::stable_sort(list.begin(), list.end(),
                   [](const Deferred& a, const Deferred& b) { return a.depth > b.depth; });
  for (auto& d : list) d.draw();
}

void Claim(int fingerId) { P().claimed.insert(fingerId); }

// ProcessInput asks this before the frame's own pass, so the rectangles are those of the pass
// before; an empty object name marks an immediate-mode element.
bool OverImmediateButton(Vec2 q) {
  for (const GuiElement& e : P().last)
    if (e.kind == "button" && e.object.empty() && e.rect.Contains(q)) return true;
  return false;
}

}  // namespace rh::guipass

namespace rh {

const std::vector<GuiElement>& GuiDump::LastPass() { return guipass::P().last; }

// Gives the first match in recording order; an empty kind matches any kind. The pointer goes stale
// when End replaces the list.
const GuiElement* GuiDump::Find(const std::string& name, const std::string& kind) {
  for (const GuiElement& e : LastPass())
    if ((kind.empty() || e.kind == kind) && (e.text == name || e.object == name)) return &e;
  return nullptr;
}

nlohmann::ordered_json GuiDump::ToJson(const std::vector<GuiElement>& elements) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  auto round = [](float v) { return std::round(v * 100) / 100; };
  for (const GuiElement& e : elements) {
    nlohmann::ordered_json j;
    j["kind"] = e.kind;
    if (!e.object.empty()) j["object"] = e.object;
    j["rect"] = {round(e.rect.x), round(e.rect.y), round(e.rect.width), round(e.rect.height)};
    bool retainedControl = !e.object.empty() && (e.kind == "button" || e.kind == "input");
    if (!e.text.empty() || e.kind == "input") j["text"] = e.text;
    if (!e.image.empty()) j["image"] = e.image;
    if (e.fontSize > 0) j["fontSize"] = round(e.fontSize);
    // Written only when the set size exceeds the drawn one: 24 against 18 is, 18.005 against 18 is
    // not.
    if (e.maxFontSize > e.fontSize + 0.01f) j["maxFontSize"] = round(e.maxFontSize);
    if (retainedControl) j["interactable"] = e.interactable;
    if (e.kind == "input") j["focused"] = e.focused;
    if (e.depth != 0) j["depth"] = e.depth;
    list.push_back(std::move(j));
  }
  return list;
}

void GuiDump::SetPassListener(std::function<void(const std::vector<GuiElement>&)> fn) {
  guipass::P().listener = std::move(fn);
}

}  // namespace rh
