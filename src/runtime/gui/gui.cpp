/*
 * Implements the immediate-mode GUI calls: each one records an element for the current pass and,
 * when there is a draw list, queues a closure that draws it later at the current depth. Buttons
 * also ask the pass about presses, and the layout variants measure their text first and let the
 * pass hand out a rectangle. Colour and depth are shared statics read at the moment of the call,
 * so set them before the element they are meant for. Skins come from JSON on top of built-in
 * defaults and are cached by path.
 */
#include "runtime/gui/gui.h"

#include <map>
#include <set>

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/gui/gui_draw.h"
#include "runtime/gui/gui_dump.h"
#include "runtime/gui/gui_pass.h"
#include "runtime/input/input.h"
#include "runtime/render/screen.h"

namespace rh {

Color GUI::color{1, 1, 1, 1};
int GUI::depth = 0;

std::optional<TextAnchor> TextAnchorFromName(const std::string& n) {
  static const char* names[] = {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft",
                                "MiddleCenter", "MiddleRight", "LowerLeft", "LowerCenter",
                                "LowerRight"};
  // The index is cast straight to the enum, so the table must keep the enum's order. Matching is
  // case-sensitive.
  for (int i = 0; i < 9; ++i)
    if (n == names[i]) return static_cast<TextAnchor>(i);
  return std::nullopt;
}

// These values also fill in for whatever a skin file leaves out, since FromJson starts from a
// fresh GUISkin.
GUISkin::GUISkin() {
  button.alignment = TextAnchor::MiddleCenter;
  button.background = Color(0.16f, 0.17f, 0.2f, 0.85f);
  button.border = Color(0.75f, 0.78f, 0.85f, 0.9f);
  button.wordWrap = true;
  box.alignment = TextAnchor::UpperCenter;
  box.background = Color(0.05f, 0.05f, 0.07f, 0.7f);
  box.wordWrap = true;
  label.wordWrap = true;
}

namespace {

std::map<std::string, std::shared_ptr<GUISkin>>& SkinCache() {
  static std::map<std::string, std::shared_ptr<GUISkin>> c;
  return c;
}

// Keys are read one by one, so a bad value costs only its own setting and the rest of the style
// still applies. A wrongly typed texture, wordWrap or padding is skipped without a warning.
void ReadStyle(const nlohmann::json& j, GUIStyle* s, const std::string& where) {
  if (!j.is_object()) {
    Log::Warning(where + ": a style must be an object; default kept");
    return;
  }
  auto color = [&](const char* key, Color* out) {
    if (!j.contains(key)) return;
    const auto& v = j[key];
    if (v.is_array() && (v.size() == 3 || v.size() == 4) &&
        std::all_of(v.begin(), v.end(), [](const nlohmann::json& x) { return x.is_number(); })) {
      *out = Color(v[0], v[1], v[2], v.size() == 4 ? v[3].get<float>() : 1.0f);
    } else {
      Log::Warning(where + ": \"" + key + "\" is not [r, g, b, a]; ignored");
    }
  };
  if (j.contains("fontSize")) {
    // 0 is accepted and means the default size, which SizeOf turns into 14.
    if (j["fontSize"].is_number_integer() && j["fontSize"].get<int>() >= 0) s->fontSize = j["fontSize"];
    else Log::Warning(where + ": \"fontSize\" must be a whole number >= 0; ignored");
  }
  color("textColor", &s->textColor);
  color("background", &s->background);
  color("border", &s->border);
  if (j.contains("texture") && j["texture"].is_string()) s->texture = Texture::Load(j["texture"]);
  if (j.contains("alignment")) {
    auto a = j["alignment"].is_string() ? TextAnchorFromName(j["alignment"]) : std::nullopt;
    if (a) s->alignment = *a;
    else Log::Warning(where + ": unknown \"alignment\"; ignored");
  }
  if (j.contains("wordWrap") && j["wordWrap"].is_boolean()) s->wordWrap = j["wordWrap"];
  if (j.contains("padding") && j["padding"].is_number()) s->padding = j["padding"];
}

// Default font size of a style.
float SizeOf(const GUIStyle& s) { return static_cast<float>(s.fontSize > 0 ? s.fontSize : 14); }

// Records the element and queues its drawing at the current depth.
void DrawStyled(const char* kind, const Rect& r, const std::string& text, const GUIStyle& s,
                bool active, bool fit) {
  float size = SizeOf(s);
  float drawn = size;
  if (fit && !text.empty()) {
    // Padding comes off both sides: a 100 wide rectangle with padding 4 leaves 92 for the text to
    // fit.
    Rect in(r.x + s.padding, r.y + s.padding, r.width - 2 * s.padding, r.height - 2 * s.padding);
    drawn = guidraw::FitSize(text, size, s.wordWrap, Vec2(in.width, in.height));
  }
  GuiElement& e = guipass::Add();
  e.kind = kind;
  e.rect = r;
  e.text = text;
  // Recording both the drawn and the requested size shows whether the text was shrunk; an element
  // without text records 0 for both.
  e.fontSize = text.empty() ? 0 : drawn;
  e.maxFontSize = text.empty() ? 0 : size;
  e.depth = GUI::depth;
  if (!guidraw::List()) return;  // undrawn (headless): nothing to queue
  Color tint = GUI::color;
  // The closure runs after this call has returned, so it copies the text, style and tint instead
  // of referring to the caller's.
  guipass::Defer(GUI::depth, [r, text, s, active, tint, drawn] {
    if (s.texture) {
      guidraw::Image(r, s.texture.get(), Vec2(0, 1), Vec2(1, 0), tint);
    } else {
      Color bg = s.background;
      // Lightens a held button: the default background (0.16, 0.17, 0.2) becomes (0.36, 0.37,
      // 0.45). A textured style takes the other branch and looks the same when held.
      if (active) bg = Color(bg.r + 0.2f, bg.g + 0.2f, bg.b + 0.25f, bg.a);
      guidraw::Fill(r, guidraw::Mul(bg, tint), 4);
      guidraw::Frame(r, guidraw::Mul(s.border, tint), 4);
    }
    if (!text.empty()) {
      // Text that is larger than the rectangle is cut at its edge and does not spill over
      // neighbours.
      guidraw::PushClip(r);
      guidraw::Text(r, text, drawn, s.alignment, s.wordWrap, s.padding,
                    guidraw::Mul(s.textColor, tint), true);
      guidraw::PopClip();
    }
  });
}

}  // namespace

// The result is never null: a document that is not an object gives the default skin, and missing
// sections keep their defaults.
std::shared_ptr<GUISkin> GUISkin::FromJson(const nlohmann::json& j, const std::string& where) {
  auto skin = std::make_shared<GUISkin>();
  if (!j.is_object()) {
    Log::Error(where + ": a skin must be a JSON object; default skin used");
    return skin;
  }
  if (j.contains("button")) ReadStyle(j["button"], &skin->button, where + ": button");
  if (j.contains("label")) ReadStyle(j["label"], &skin->label, where + ": label");
  if (j.contains("box")) ReadStyle(j["box"], &skin->box, where + ": box");
  return skin;
}

std::shared_ptr<GUISkin> GUISkin::Load(const std::string& rel) {
  auto& cache = SkinCache();
  // Callers asking for the same path share one skin object, so a change made through one pointer
  // is seen by them all.
  if (auto it = cache.find(rel); it != cache.end()) return it->second;
  std::shared_ptr<GUISkin> skin;
  files::JsonFileError why;
  if (auto j = files::ReadJson(Paths::ContentFile(rel), &why)) skin = FromJson(*j, rel);
  else if (why == files::JsonFileError::Invalid) Log::Error(rel + ": skin is not valid JSON; default skin used");
  else Log::Error("Skin not found: " + rel + "; default skin used");
  if (!skin) skin = std::make_shared<GUISkin>();
  // "skins/Main.json" gives the name "Main". Without a slash, npos + 1 wraps to 0 and the whole
  // path is used.
  std::string base = rel.substr(rel.find_last_of('/') + 1);
  skin->name = base.substr(0, base.find_last_of('.'));
  // A default skin standing in for a failed load is cached too, so the error is logged once and
  // the file is not tried again.
  return cache[rel] = skin;
}

GUISkin& GUI::skin() { return guipass::Skin(); }
void GUI::SetSkin(std::shared_ptr<GUISkin> s) { guipass::SetSkin(std::move(s)); }

bool GUI::Button(const Rect& r, const std::string& text) { return Button(r, text, skin().button); }
bool GUI::Button(const Rect& r, const std::string& text, const GUIStyle& style) {
  bool pressed = guipass::Press(r);
  // Buttons are the only styled elements that shrink their text to fit; labels and boxes keep the
  // full size and are clipped.
  DrawStyled("button", r, text, style, guipass::Held(r), true);
  return pressed;
}
void GUI::Label(const Rect& r, const std::string& text) { Label(r, text, skin().label); }
void GUI::Label(const Rect& r, const std::string& text, const GUIStyle& style) {
  DrawStyled("label", r, text, style, false, false);
}
void GUI::Box(const Rect& r, const std::string& text) { Box(r, text, skin().box); }
void GUI::Box(const Rect& r, const std::string& text, const GUIStyle& style) {
  DrawStyled("box", r, text, style, false, false);
}
void GUI::DrawTexture(const Rect& r, Texture* t, bool alphaBlend) {
  if (!t) return;
  Color tint = color;
  // Without blending, only the alpha of the tint is overridden; its colour still applies.
  if (!alphaBlend) tint.a = 1;
  GuiElement e;
  e.kind = "texture";
  e.rect = r;
  e.text = t->name();
  e.image = t->contentPath();
  e.depth = depth;
  guipass::Record(std::move(e));
  if (!guidraw::List()) return;
  // The picture may go before the pass ends; the draw keeps it alive until then.
  std::shared_ptr<Texture> keep = t->weak_from_this().lock();
  // keep is empty when no shared_ptr owns the texture, and then the caller must hold it until the
  // queued draw has run.
  guipass::Defer(depth, [r, t, keep, tint] { guidraw::Image(r, t, Vec2(0, 1), Vec2(1, 0), tint); });
}

Vec2 GUI::CalcSize(const std::string& text, const GUIStyle& style, float wrapWidth) {
  const std::string plain = guidraw::PlainText(text);
  // The wrap width includes the padding: 100 with padding 4 wraps at 92, and the padding is added
  // back to the result. A width of 0 measures without wrapping.
  Vec2 s = guidraw::Measure(plain, SizeOf(style),
                            style.wordWrap && wrapWidth > 0 ? wrapWidth - 2 * style.padding : 0);
  return s + Vec2(2 * style.padding);
}

std::vector<std::string> GUI::DrawnTexts() {
  std::vector<std::string> out;
  for (const GuiElement& e : GuiDump::LastPass())
    if (e.object.empty() && e.kind != "texture" && !e.text.empty()) out.push_back(e.text);
  return out;
}

void GUILayout::Label(const std::string& text) {
  const GUIStyle& s = GUI::skin().label;
  // Measured with the same style that draws it, so the rectangle handed out matches the text and
  // its padding.
  Vec2 size = GUI::CalcSize(text, s);
  GUI::Label(guipass::NextLayoutRect(size), text, s);
}
bool GUILayout::Button(const std::string& text) {
  const GUIStyle& s = GUI::skin().button;
  // The extra 8 by 4 units leave room around the caption beyond the style's padding.
  Vec2 size = GUI::CalcSize(text, s) + Vec2(8, 4);
  return GUI::Button(guipass::NextLayoutRect(size), text, s);
}

}  // namespace rh
