#pragma once
// The immediate-mode GUI: components draw buttons, labels, boxes and pictures from OnGUI, in GUI
// coordinates (pixels, origin at the top left of the screen, y down). Touch and mouse positions
// come from Input with a bottom-left origin, so hit tests use (x, screen height - y).
//
// Button returns true in the frame a touch (the mouse is touch 0) that went down inside the
// button is lifted inside it; one lift presses at most one button in a pass, so a page that a
// button opens, drawn in the same pass, does not take the same tap. A button's text that does
// not fit shrinks until it does (never above the style's size). Hit tests and text layout run
// headless too; drawing needs the window.
//
// OnGUI callbacks run in the frame's order (creation order of the objects, see engine.h), after
// the retained screens under the pass (Canvas::sortingOrder below kOverImmediateMode) and before
// those over it. Drawing follows GUI::depth: a lower depth draws over a higher one, whatever the
// callback order (the loading screen sets a negative depth to cover everything). The depth, like
// GUI::color, holds until changed and is 0 again at every pass start. What each pass drew is in
// GuiDump (gui_dump.h).
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/core/math.h"
#include "runtime/core/registry.h"
#include "runtime/render/texture.h"

namespace rh {

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  bool operator==(const Rect&) const = default;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
  LowerCenter, LowerRight
};
// "UpperLeft" ... "LowerRight"; nullopt for an unknown name.
std::optional<TextAnchor> TextAnchorFromName(const std::string& name);

struct GUIStyle {
  int fontSize = 0;  // pixels; 0 = the default of 14
  Color textColor{1, 1, 1, 1};
  Color background{0, 0, 0, 0};  // fill behind (alpha 0: none)
  Color border{0, 0, 0, 0};
  std::shared_ptr<Texture> texture;  // stretched over the rectangle instead of the fill
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = false;
  float padding = 4;  // pixels between the rectangle's edge and the text
};

// Styles of the three kinds of elements. Skin files (content-relative "skins/x.json"):
//   {"button": {"fontSize": 20, "textColor": [r,g,b,a], "background": [r,g,b,a],
//               "border": [...], "texture": "textures/x.png", "alignment": "MiddleCenter",
//               "wordWrap": true, "padding": 4}, "label": {...}, "box": {...}}
struct GUISkin {
  std::string name = "Default";
  GUIStyle button, label, box;
  GUISkin();
  // Shared by path; a missing or damaged file gives an error line and the default skin.
  static std::shared_ptr<GUISkin> Load(const std::string& contentRelativePath);
  static std::shared_ptr<GUISkin> FromJson(const nlohmann::json& j, const std::string& where);
};

class GUI {
 public:
  // The skin in use (the default skin unless set); reset to the default at every GUI pass start.
  static GUISkin& skin();
  static void SetSkin(std::shared_ptr<GUISkin> s);
  // Tint of everything drawn after it (pictures, text, fills); reset to white every pass.
  static Color color;
  // Drawing layer of everything drawn after it (lower: on top); reset to 0 every pass.
  static int depth;

  static bool Button(const Rect& r, const std::string& text);
  static bool Button(const Rect& r, const std::string& text, const GUIStyle& style);
  static void Label(const Rect& r, const std::string& text);
  static void Label(const Rect& r, const std::string& text, const GUIStyle& style);
  static void Box(const Rect& r, const std::string& text = "");
  static void Box(const Rect& r, const std::string& text, const GUIStyle& style);
  // The picture stretched over the rectangle, tinted by GUI::color, alpha-blended.
  static void DrawTexture(const Rect& r, Texture* texture, bool alphaBlend = true);
  static void DrawTexture(const Rect& r, const std::shared_ptr<Texture>& t, bool alphaBlend = true) {
    DrawTexture(r, t.get(), alphaBlend);
  }

  // Pixel size of a text in a style (headless too; with wrapping when the style wraps and
  // wrapWidth > 0).
  static Vec2 CalcSize(const std::string& text, const GUIStyle& style, float wrapWidth = 0);

  // Texts of the labels, buttons and boxes the last GUI pass drew (GuiDump has the rest).
  static std::vector<std::string> DrawnTexts();
};

// Elements placed one below the other from the top left of the screen, in each GUI pass.
class GUILayout {
 public:
  static void Label(const std::string& text);
  static bool Button(const std::string& text);
};

// Scene fields may name skins by path.
template <>
struct FieldCodec<std::shared_ptr<GUISkin>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<GUISkin>& out, FieldContext&) {
    if (v.is_null()) return out = nullptr, true;
    if (!v.is_string()) return false;
    out = GUISkin::Load(v.get<std::string>());
    return true;
  }
  static nlohmann::json Write(const std::shared_ptr<GUISkin>& s) { return s ? s->name : nullptr; }
};

}  // namespace rh

namespace rh {
template <>
struct FieldCodec<Rect> {
  // [x, y, width, height]
  static bool Read(const nlohmann::json& v, Rect& out, FieldContext&) {
    float f[4];
    if (!detail::ReadFloats(v, f, 4)) return false;
    out = Rect(f[0], f[1], f[2], f[3]);
    return true;
  }
  static nlohmann::json Write(const Rect& r) { return {r.x, r.y, r.width, r.height}; }
};
template <>
struct FieldCodec<TextAnchor> {
  // "MiddleCenter" or 0..8
  static bool Read(const nlohmann::json& v, TextAnchor& out, FieldContext&) {
    if (v.is_number_integer() && v.get<int>() >= 0 && v.get<int>() <= 8) {
      out = static_cast<TextAnchor>(v.get<int>());
      return true;
    }
    auto a = v.is_string() ? TextAnchorFromName(v.get<std::string>()) : std::nullopt;
    if (a) out = *a;
    return a.has_value();
  }
  static nlohmann::json Write(const TextAnchor& a) { return static_cast<int>(a); }
};
}  // namespace rh
