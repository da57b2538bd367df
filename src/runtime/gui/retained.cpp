#include "runtime/gui/retained.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/gui/canvas.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/gui_draw.h"
#include "runtime/gui/gui_dump.h"
#include "runtime/gui/gui_pass.h"
#include "runtime/gui/rect_transform.h"
#include "runtime/gui/widgets.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/render/screen.h"

namespace rh {

// --- Canvas and RectTransform ---

float Canvas::scaleFactor() const {
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  float w = std::log2(Screen::width() / referenceResolution.x);
  float h = std::log2(Screen::height() / referenceResolution.y);
  return std::pow(2.0f, w + (h - w) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

bool RectTransform::ContainsScreenPoint(Vec2 p) const {
  if (std::abs(glm::determinant(toScreen_)) < 1e-9f) return false;
  Vec3 l = glm::inverse(toScreen_) * Vec3(p, 1);
  Rect r = rect();
  return l.x >= r.x && l.x <= r.xMax() && l.y >= r.y && l.y <= r.yMax();
}

// The inputs are plain floats without padding: equal bytes are equal inputs (a sign of zero or a
// NaN included, which a float comparison would blur).
static_assert(sizeof(RectTransform::LayoutInputs) == 29 * sizeof(float));
bool RectTransform::LaidOutFrom(const LayoutInputs& in) const {
  return laidOut_ && std::memcmp(&laidOutFrom_, &in, sizeof in) == 0;
}

void RectTransform::GetScreenCorners(Vec2 out[4]) const {
  Rect r = rect();
  Vec2 c[4] = {{r.x, r.y}, {r.x, r.yMax()}, {r.xMax(), r.yMax()}, {r.xMax(), r.y}};
  for (int i = 0; i < 4; ++i) out[i] = Vec2(toScreen_ * Vec3(c[i], 1));
}

// --- events ---

namespace {
std::map<std::pair<std::string, std::string>, UiMethods::Method>& Methods() {
  static std::map<std::pair<std::string, std::string>, UiMethods::Method> m;
  return m;
}
}  // namespace

void UiMethods::Register(const std::string& type, const std::string& method,
                         std::function<void(Component&)> fn) {
  Methods()[{type, method}] = [f = std::move(fn)](Component& c, const std::string&) { f(c); };
}
void UiMethods::RegisterWithText(const std::string& type, const std::string& method, Method fn) {
  Methods()[{type, method}] = std::move(fn);
}
const UiMethods::Method* UiMethods::Find(const std::string& type, const std::string& method) {
  auto it = Methods().find({type, method});
  return it == Methods().end() ? nullptr : &it->second;
}

void UiEvent::Invoke(const std::string& arg) const {
  for (const UiCall& c : calls) {
    GameObject* go = c.target.get();
    Component* comp = go ? FindComponentByTypeName(go, c.type) : nullptr;
    const UiMethods::Method* m = UiMethods::Find(c.type, c.method);
    if (!comp || !m) {
      Log::Warning("UI event: no " + c.type + "." + c.method + " on " +
                   (go ? go->name() : std::string("a missing object")));
      continue;
    }
    (*m)(*comp, arg);
  }
  auto listeners = listeners_;  // a listener may change the list
  for (auto& l : listeners) l(arg);
}

bool FieldCodec<UiEvent>::Read(const nlohmann::json& v, UiEvent& out, FieldContext& ctx) {
  if (!v.is_array()) return false;
  out.calls.clear();
  out.calls.resize(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    const auto& e = v[i];
    if (!e.is_object() || !e.contains("type") || !e["type"].is_string() || !e.contains("method") ||
        !e["method"].is_string()) {
      ctx.Warn("event " + std::to_string(i) + " needs \"type\" and \"method\"");
      continue;
    }
    out.calls[i].type = e["type"];
    out.calls[i].method = e["method"];
    nlohmann::json target = e.contains("target") ? e["target"] : nlohmann::json(".");
    Ref<GameObject>* slot = &out.calls[i].target;
    FieldContext* c = &ctx;
    ctx.Defer([slot, target, c] {
      GameObject* go = c->ResolveObject(target);
      if (!go) c->Warn("event target " + target.dump() + " names no object");
      *slot = go;
    });
  }
  return true;
}

// --- widgets ---

void Button::Click() {
  if (interactable && isActiveAndEnabled()) onClick.Invoke();
}

namespace {
// Characters of UTF-8 text.
size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
std::string Utf8Prefix(const std::string& s, size_t chars) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == chars) return s.substr(0, i);
      ++n;
    }
  }
  return s;
}
void PopUtf8(std::string& s) {
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) break;
  }
}
}  // namespace

std::string InputField::Filter(const std::string& t) const {
  std::string out;
  if (contentType == IntegerNumber || contentType == DecimalNumber) {
    bool dot = false;
    for (char c : t) {
      if (std::isdigit(static_cast<unsigned char>(c))) out += c;
      else if (c == '-' && out.empty()) out += c;
      else if (c == '.' && contentType == DecimalNumber && !dot) out += c, dot = true;
    }
  } else {
    for (char c : t)
      if (c != '\n' && c != '\r') out += c;
  }
  if (characterLimit > 0 && Utf8Length(out) > static_cast<size_t>(characterLimit))
    out = Utf8Prefix(out, characterLimit);
  return out;
}

void InputField::SetText(const std::string& t) {
  std::string f = Filter(t);
  if (f == text) return;
  text = f;
  onValueChanged.Invoke(text);
}

void InputField::Focus() {
  if (interactable) focused_ = true;
}
void InputField::EndEdit() {
  if (!focused_) return;
  focused_ = false;
  onEndEdit.Invoke(text);
}

void InputField::TakeTyping() {
  if (!focused_) return;
  std::string t = text;
  if (Input::GetKeyDown(Key::Backspace)) PopUtf8(t);
  t += Input::inputString();
  SetText(t);
  if (Input::GetKeyDown(Key::Return) || Input::GetKeyDown(Key::KeypadEnter)) EndEdit();
}

void InputField::LateUpdate() {
  if (Text* tc = textComponent.get()) {
    bool caret = focused_ && std::fmod(Time::RealSinceStart(), 1.0) < 0.5;
    tc->text = text + (caret ? "|" : "");
  }
  if (GameObject* ph = placeholder.get()) {
    bool show = text.empty() && !focused_;
    if (ph->activeSelf() != show) ph->SetActive(show);
  }
}

void ScrollRect::ScrollBy(Vec2 delta) {
  RectTransform* c = content.get();
  auto* view = gameObject()->GetComponent<RectTransform>();
  if (!c || !view) return;
  if (!horizontal) delta.x = 0;
  if (!vertical) delta.y = 0;
  Vec2 p = c->anchoredPosition + delta;
  // Keep the content covering the view: it moves at most by how much larger it is.
  Vec2 extra = glm::max(c->size() - view->size(), Vec2(0));
  // Content anchored at the top moves up (y > 0) to show what is below.
  p.x = std::clamp(p.x, -extra.x, 0.0f);
  p.y = std::clamp(p.y, 0.0f, extra.y);
  c->SetAnchoredPosition(p);
}

// --- layout, drawing, input ---

namespace retained {

namespace {

Mat3 Translate(Vec2 t) {
  Mat3 m(1);
  m[2] = Vec3(t, 1);
  return m;
}
Mat3 Scale(Vec2 s) {
  Mat3 m(1);
  m[0][0] = s.x;
  m[1][1] = s.y;
  return m;
}

// a * b with glm's sums in glm's order, so bit for bit its result, but inlined: the layout's
// products have constant ones and zeros that the compiler may then fold where that is exact.
[[gnu::always_inline]] inline Mat3 Mul(const Mat3& a, const Mat3& b) {
  Mat3 r;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) r[j][i] = a[0][i] * b[j][0] + a[1][i] * b[j][1] + a[2][i] * b[j][2];
  return r;
}

// 2D part of the Transform's local rotation and scale.
Mat3 LocalRotScale(const Transform& t) {
  Vec3 x = t.localRotation() * kRight;
  // Unturned, the angle is +0 exactly: its cosine 1 and sine +0 need no library call.
  const bool unturned = x.y == 0 && !std::signbit(x.y) && x.x > 0;
  float a = unturned ? 0.0f : std::atan2(x.y, x.x);
  float c = unturned ? 1.0f : std::cos(a), sn = unturned ? 0.0f : std::sin(a);
  Mat3 r(1);
  r[0] = Vec3(c, sn, 0);
  r[1] = Vec3(-sn, c, 0);
  Vec3 s = t.localScale();
  return Mul(r, Scale(Vec2(s.x, s.y)));
}

struct Node {
  GameObject* go;
  RectTransform* rt;
  int depth;
};

// Canvases with no canvas above them, in drawing order: world-space ones, then screen ones by
// sorting order.
// Found once per frame (input, layout and both draw passes share them), and again when a canvas
// or an object above one comes, goes or moves within the frame.
const std::vector<Canvas*>& RootCanvases() {
  static std::vector<Canvas*> roots;
  static int64_t frame = -1;
  static uint64_t epoch = 0;
  if (frame == Time::FrameCount() && epoch == ComponentLists::epoch()) return roots;
  roots.clear();
  for (Canvas* c : ComponentLists::Live<Canvas>()) {
    if (!c->enabled()) continue;
    Transform* p = c->transform().parent();
    if (!p || !p->gameObject()->GetComponentInParent<Canvas>()) roots.push_back(c);
  }
  std::stable_sort(roots.begin(), roots.end(), [](Canvas* a, Canvas* b) {
    bool wa = a->renderMode == Canvas::WorldSpace, wb = b->renderMode == Canvas::WorldSpace;
    if (wa != wb) return wa;
    return a->sortingOrder < b->sortingOrder;
  });
  frame = Time::FrameCount();
  epoch = ComponentLists::epoch();
  return roots;
}

// World-space canvases behind the camera (or with no camera) at the last layout.
std::vector<const Canvas*>& HiddenCanvases() {
  static std::vector<const Canvas*> h;
  return h;
}
bool Hidden(const Canvas* c) {
  auto& h = HiddenCanvases();
  return std::find(h.begin(), h.end(), c) != h.end();
}

void LayoutChildren(GameObject* parent, Vec2 psize, Vec2 ppivot, const Mat3& pm) {
  for (Transform* ct : parent->transform().children()) {
    GameObject* go = ct->gameObject();
    if (!go->activeSelf()) continue;
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) {
      // A plain object passes its parent's rectangle through.
      LayoutChildren(go, psize, ppivot, pm);
      continue;
    }
    const Vec3 scale = ct->localScale();
    const RectTransform::LayoutInputs in{psize,         ppivot,        pm,
                                         rt->anchorMin, rt->anchorMax, rt->pivot,
                                         rt->anchoredPosition,         rt->sizeDelta,
                                         ct->localRotation(),          Vec2(scale.x, scale.y)};
    if (!rt->LaidOutFrom(in)) {
      Vec2 pmin = -ppivot * psize;
      Vec2 amin = pmin + rt->anchorMin * psize, amax = pmin + rt->anchorMax * psize;
      Vec2 size = glm::max(amax - amin + rt->sizeDelta, Vec2(0));
      Vec2 at = amin + (amax - amin) * rt->pivot + rt->anchoredPosition;
      rt->SetLayout(size, Mul(Mul(pm, Translate(at)), LocalRotScale(*ct)), in);
    }
    LayoutChildren(go, rt->size(), rt->pivot, rt->localToScreen());
  }
}

// Canvas units of a world-space canvas to screen pixels: the perspective view of the canvas,
// taken as flat at its centre (name tags and signs are small next to their distance).
std::optional<Mat3> WorldCanvasToScreen(const Canvas& c, Vec2 size) {
  Camera* cam = Camera::main();
  if (!cam) return std::nullopt;
  const Transform& t = c.transform();
  Vec3 o = cam->WorldToScreenPoint(t.TransformPoint(Vec3(0)));
  if (o.z <= cam->nearClipPlane) return std::nullopt;
  float hx = std::max(size.x, 1.0f) * 0.5f, hy = std::max(size.y, 1.0f) * 0.5f;
  Vec3 ex = (cam->WorldToScreenPoint(t.TransformPoint(Vec3(hx, 0, 0))) -
             cam->WorldToScreenPoint(t.TransformPoint(Vec3(-hx, 0, 0)))) / (2 * hx);
  Vec3 ey = (cam->WorldToScreenPoint(t.TransformPoint(Vec3(0, hy, 0))) -
             cam->WorldToScreenPoint(t.TransformPoint(Vec3(0, -hy, 0)))) / (2 * hy);
  Mat3 m(1);
  m[0] = Vec3(ex.x, ex.y, 0);
  m[1] = Vec3(ey.x, ey.y, 0);
  m[2] = Vec3(o.x, o.y, 1);
  return m;
}

// Maps y-down box units (0..w, 0..h) of an element to GUI pixels (y down).
Mat3 BoxToGui(const RectTransform& rt) {
  Vec2 s = rt.size();
  Mat3 box(1);
  box[0] = Vec3(1, 0, 0);
  box[1] = Vec3(0, -1, 0);
  box[2] = Vec3(-rt.pivot.x * s.x, (1 - rt.pivot.y) * s.y, 1);
  Mat3 flip(1);
  flip[1][1] = -1;
  flip[2] = Vec3(0, static_cast<float>(Screen::height()), 1);
  return flip * rt.localToScreen() * box;
}

Rect ScreenBoundsGui(const RectTransform& rt) {
  Vec2 c[4];
  rt.GetScreenCorners(c);
  Vec2 mn = c[0], mx = c[0];
  for (auto& p : c) mn = glm::min(mn, p), mx = glm::max(mx, p);
  float h = static_cast<float>(Screen::height());
  return Rect(mn.x, h - mx.y, mx.x - mn.x, mx.y - mn.y);
}

Rect Intersect(const Rect& a, const Rect& b) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// Screen pixels per canvas unit of an element (its rotation left out).
float PixelScale(const RectTransform& rt) {
  const Mat3& m = rt.localToScreen();
  return std::sqrt(std::abs(m[0][0] * m[1][1] - m[0][1] * m[1][0]));
}

// Draws an element and its children; what shows inside `clip` (GUI pixels) goes into the dump.
void DrawTree(GameObject* go, const Rect& clip) {
  // The first of each kind, as GetComponent finds them, in one look at the components.
  RectTransform* rt = nullptr;
  Mask* mask = nullptr;
  Button* button = nullptr;
  InputField* field = nullptr;
  for (auto& c : go->components()) {
    Component* p = c.get();
    if (!rt) rt = As<RectTransform>(p);
    if (!mask) mask = As<Mask>(p);
    if (!button) button = As<Button>(p);
    if (!field) field = As<InputField>(p);
  }
  Rect inner = clip;
  if (rt) {
    // Where the element lies on the screen, worked out when something needs it.
    Rect bounds;
    bool placed = false, visible = false;
    auto place = [&] {
      if (!placed) {
        bounds = ScreenBoundsGui(*rt);
        Rect seen = Intersect(bounds, clip);
        visible = seen.width > 0 && seen.height > 0;
        placed = true;
      }
      return visible;
    };
    Rect box(0, 0, rt->size().x, rt->size().y);
    // Undrawn (headless), the graphics only feed the dump.
    const bool drawing = guidraw::List() != nullptr;
    for (auto& c : go->components()) {
      auto* g = As<Graphic>(c.get());
      if (!g || !g->enabled()) continue;
      auto* text = As<Text>(c.get());
      if (text && !text->text.empty() && place()) {
        float px = PixelScale(*rt);
        GuiElement e;
        e.kind = "text";
        e.object = go->name();
        e.rect = bounds;
        e.text = text->text;
        e.fontSize = text->DrawnSize(box) * px;
        e.maxFontSize = static_cast<float>(text->fontSize) * px;
        guipass::Record(std::move(e));
      }
      if (!drawing || (mask && !mask->showMaskGraphic)) continue;
      int start = guidraw::VertexCount();
      g->Draw(box, Color(1, 1, 1, 1));
      guidraw::TransformSince(start, BoxToGui(*rt));
    }
    auto control = [&](const char* kind, bool interactable) {
      GuiElement e;
      e.kind = kind;
      e.object = go->name();
      e.rect = bounds;
      e.interactable = interactable;
      return e;
    };
    if (button && button->enabled() && place())
      guipass::Record(control("button", button->interactable));
    if (field && field->enabled() && place()) {
      GuiElement e = control("input", field->interactable);
      e.text = field->text;
      e.focused = field->isFocused();
      guipass::Record(std::move(e));
    }
    if (mask && mask->enabled()) {
      place();
      inner = Intersect(clip, bounds);
    }
  }
  bool clipping = rt && mask && mask->enabled();
  if (clipping) guidraw::PushClip(inner);
  for (Transform* ct : go->transform().children())
    if (ct->gameObject()->activeSelf()) DrawTree(ct->gameObject(), inner);
  if (clipping) guidraw::PopClip();
}

// Elements under a screen point, topmost first (drawing order reversed), honouring masks.
void CollectHits(GameObject* go, Vec2 p, std::vector<GameObject*>& out) {
  auto* rt = go->GetComponent<RectTransform>();
  if (rt) {
    if (auto* m = go->GetComponent<Mask>(); m && m->enabled() && !rt->ContainsScreenPoint(p))
      return;
    for (auto& c : go->components())
      if (auto* g = As<Graphic>(c.get());
          g && g->enabled() && g->raycastTarget && rt->ContainsScreenPoint(p)) {
        out.push_back(go);
        break;
      }
  }
  for (Transform* ct : go->transform().children())
    if (ct->gameObject()->activeSelf()) CollectHits(ct->gameObject(), p, out);
}

// The topmost element under a screen point (pixels, bottom-left origin), and whether it lies on
// a screen over the immediate-mode pass. An immediate-mode button in between hides the screens
// under the pass.
struct Hit {
  GameObject* go = nullptr;
  bool overPass = false;
};
Hit HitAt(Vec2 p) {
  auto canvases = RootCanvases();
  auto topIn = [&](bool over) -> GameObject* {
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
      if ((*it)->overImmediateMode() != over || Hidden(*it)) continue;
      std::vector<GameObject*> hits;
      CollectHits((*it)->gameObject(), p, hits);
      if (!hits.empty()) return hits.back();
    }
    return nullptr;
  };
  if (GameObject* go = topIn(true)) return {go, true};
  if (guipass::OverImmediateButton(guipass::ToGui(p))) return {};
  return {topIn(false), false};
}

template <class T>
T* InParents(GameObject* go) {
  for (Transform* t = go ? &go->transform() : nullptr; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>(); c && c->enabled()) return c;
  return nullptr;
}

struct Press {
  Ref<Button> button;
  Ref<InputField> field;
  Ref<ScrollRect> scroll;
  Vec2 start{0};
  bool dragging = false;
};
std::map<int, Press>& Presses() {
  static std::map<int, Press> p;
  return p;
}
Ref<InputField>& Focused() {
  static Ref<InputField> f;
  return f;
}

}  // namespace

void Layout() {
  HiddenCanvases().clear();
  for (Canvas* c : RootCanvases()) {
    auto* rt = c->gameObject()->GetComponent<RectTransform>();
    Vec2 size;
    Mat3 m;
    if (c->renderMode == Canvas::WorldSpace) {
      size = rt ? rt->sizeDelta : Vec2(100);
      auto toScreen = WorldCanvasToScreen(*c, size);
      if (!toScreen) {
        HiddenCanvases().push_back(c);
        continue;
      }
      m = *toScreen;
    } else {
      float k = c->scaleFactor();
      Vec2 screen(Screen::width(), Screen::height());
      size = screen / k;
      m = Translate(screen * 0.5f) * Scale(Vec2(k));
    }
    if (rt) {
      rt->pivot = Vec2(0.5f);
      rt->SetLayout(size, m);
    }
    LayoutChildren(c->gameObject(), size, Vec2(0.5f), m);
  }
}

void ProcessInput() {
  Layout();
  auto& presses = Presses();
  for (const Touch& t : Input::touches()) {
    if (t.phase == TouchPhase::Began) {
      Press p;
      p.start = t.position;
      Hit h = HitAt(t.position);
      if (h.overPass) guipass::Claim(t.fingerId);
      GameObject* hit = h.go;
      p.button = InParents<Button>(hit);
      p.field = InParents<InputField>(hit);
      p.scroll = InParents<ScrollRect>(hit);
      if (Button* b = p.button.get(); b && b->interactable) b->SetPressed(true);
      // A touch anywhere but the focused field ends its editing.
      if (InputField* f = Focused().get(); f && f != p.field.get()) f->EndEdit();
      presses[t.fingerId] = p;
      continue;
    }
    auto it = presses.find(t.fingerId);
    if (it == presses.end()) continue;
    Press& p = it->second;
    if (ScrollRect* s = p.scroll.get()) {
      if (!p.dragging && glm::length(t.position - p.start) > 10) p.dragging = true;
      if (p.dragging && t.deltaPosition != Vec2(0)) {
        float k = 1;
        if (auto* c = s->gameObject()->GetComponentInParent<Canvas>()) k = c->scaleFactor();
        s->ScrollBy(t.deltaPosition / k);
      }
    }
    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
      Button* b = p.button.get();
      if (b) b->SetPressed(false);
      if (t.phase == TouchPhase::Ended && !p.dragging) {
        GameObject* hit = HitAt(t.position).go;
        if (b && InParents<Button>(hit) == b && b->interactable && b->isActiveAndEnabled())
          b->onClick.Invoke();
        if (InputField* f = p.field.get(); f && InParents<InputField>(hit) == f && f->interactable) {
          f->Focus();
          Focused() = f;
        }
      }
      presses.erase(it);
    }
  }
  if (Vec2 wheel = Input::mouseScrollDelta(); wheel != Vec2(0)) {
    Vec2 m = Input::mousePosition();
    if (ScrollRect* s = InParents<ScrollRect>(HitAt(m).go))
      s->ScrollBy(Vec2(-wheel.x, -wheel.y) * s->scrollSensitivity);
  }
  if (InputField* f = Focused().get()) {
    if (!f->isActiveAndEnabled()) f->EndEdit();
    f->TakeTyping();
    if (!f->isFocused()) Focused() = nullptr;
  }
}

void Draw(bool overPass) {
  if (!overPass) Layout();
  Rect screen(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  for (Canvas* c : RootCanvases())
    if (c->overImmediateMode() == overPass && !Hidden(c)) DrawTree(c->gameObject(), screen);
}

std::optional<Vec2> Locate(const std::string& name) {
  Layout();
  RectTransform* best = nullptr;
  for (RectTransform* rt : GameObject::FindObjectsOfType<RectTransform>()) {
    GameObject* go = rt->gameObject();
    if (go->name() != name) continue;
    Canvas* c = go->GetComponentInParent<Canvas>();
    if (!c || !c->enabled() || Hidden(c)) continue;
    // Transform roots of a world canvas without a canvas above them are fine; prefer controls.
    bool control = go->GetComponent<Button>() || go->GetComponent<InputField>();
    if (!best || (control && !(best->gameObject()->GetComponent<Button>() ||
                               best->gameObject()->GetComponent<InputField>())))
      best = rt;
  }
  if (best) {
    Rect r = best->rect();
    Vec3 p = best->localToScreen() * Vec3(r.x + r.width * 0.5f, r.y + r.height * 0.5f, 1);
    return Vec2(p.x, p.y);
  }
  // Then the immediate-mode pass: a button with that text, else a labelled box (the on-screen
  // driving controls are boxes that read the touches themselves).
  const GuiElement* hit = nullptr;
  for (const GuiElement& e : GuiDump::LastPass()) {
    if (!e.object.empty() || e.text != name) continue;
    if (e.kind == "button") {
      hit = &e;
      break;
    }
    if (e.kind == "box" && !hit) hit = &e;
  }
  if (hit)
    return Vec2(hit->rect.x + hit->rect.width * 0.5f,
                static_cast<float>(Screen::height()) - (hit->rect.y + hit->rect.height * 0.5f));
  return std::nullopt;
}

void Reset() {
  Presses().clear();
  Focused() = nullptr;
}

}  // namespace retained

// --- graphics ---

float Text::DrawnSize(const Rect& box) const {
  float size = static_cast<float>(fontSize);
  if (!bestFit || text.empty()) return size;
  return guidraw::FitSize(text, size, wordWrap, Vec2(box.width, box.height));
}

void Text::Draw(const Rect& box, const Color& tint) {
  guidraw::Text(box, text, DrawnSize(box), alignment, wordWrap, 0, guidraw::Mul(color, tint),
                richText);
}

void Image::Draw(const Rect& box, const Color& tint) {
  Color c = guidraw::Mul(color, tint);
  if (sprite) guidraw::Image(box, sprite.get(), Vec2(0, 1), Vec2(1, 0), c);
  else guidraw::Fill(box, c);
}

void RawImage::Draw(const Rect& box, const Color& tint) {
  if (!texture) {
    guidraw::Fill(box, guidraw::Mul(color, tint));
    return;
  }
  // The box's top left shows the rectangle's top left (v grows upwards).
  guidraw::Image(box, texture.get(), Vec2(uvRect.x, uvRect.y + uvRect.height),
                 Vec2(uvRect.x + uvRect.width, uvRect.y), guidraw::Mul(color, tint));
}

}  // namespace rh
