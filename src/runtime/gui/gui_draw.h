#pragma once
// GUI-internal: the Dear ImGui context, the font and the drawing helpers shared by the
// immediate-mode pass and the retained screens. Everything here works headless (the font is
// loaded and measured; the draw list simply is never sent to a GPU).
#include <string>
#include <vector>

#include "runtime/core/math.h"
#include "runtime/gui/gui.h"

struct ImDrawList;
struct ImFont;

namespace rh::guidraw {

// Creates the context once per process and starts baking the font beside the caller (the
// scene loads meanwhile).
void StartContext();
// The context with its font ready (waits for the baking the first time).
void EnsureContext();
// Starts and ends the frame's draw list (the GUI system calls them).
void BeginFrame(int width, int height, float dt);
// Ends the frame; returns the draw data to render (nullptr headless).
void EndFrame();
// The frame's draw list; null outside a frame or while drawing is off (SetDrawing).
ImDrawList* List();
void SetDrawing(bool on);
ImFont* Font();

unsigned Col(const Color& c);
Color Mul(const Color& a, const Color& b);

// One run of text with its colour (rich text splits into several).
struct Run {
  std::string text;
  Color color;
  bool colored = false;
};
// Parses <color=#rrggbb[aa]>, <color=name>, <b>, <i>, <size=n> (b, i and size are dropped; the
// text stays). Malformed tags stay as text.
std::vector<Run> ParseRich(const std::string& text);
// The text with its rich tags dropped (the text itself when it has none).
std::string PlainText(const std::string& text);

struct TextLine {
  std::string text;
  float width;
  bool splitWord = false;  // wrapping had to break inside a word (it is too wide for a line)
};
// Splits into lines at '\n' ("\r\n" too) and, if wrapWidth > 0, at word boundaries.
std::vector<TextLine> Layout(const std::string& text, float size, float wrapWidth);
Vec2 Measure(const std::string& text, float size, float wrapWidth);
// The largest whole pixel size, at most maxSize (and at least 1), at which the text (rich tags
// dropped) fits the box: every line as wide as the box or narrower, the lines no taller, and,
// when wrapping, no word broken. maxSize itself when it fits.
float FitSize(const std::string& text, float maxSize, bool wrap, Vec2 box);

// Draws text inside `r` (pixels, y down) with the style's alignment, wrap and padding.
void Text(const Rect& r, const std::string& text, float size, TextAnchor align, bool wrap,
          float padding, const Color& color, bool rich);
void Fill(const Rect& r, const Color& c, float rounding = 0);
void Frame(const Rect& r, const Color& c, float rounding = 0);
void Image(const Rect& r, Texture* t, Vec2 uv0, Vec2 uv1, const Color& tint);

// Clip rectangle stack (screen pixels).
void PushClip(const Rect& r);
void PopClip();

// Vertices added since `start` are moved by the 2D affine map (for rotated and scaled
// retained elements).
int VertexCount();
void TransformSince(int start, const Mat3& m);

}  // namespace rh::guidraw
