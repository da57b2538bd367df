/*
 * Keeps one Dear ImGui context and one font, and draws texts, fills, frames and pictures into
 * ImGui's background draw list. StartContext launches the font bake on another thread, and
 * EnsureContext waits for it when a frame or a text measurement first needs the font. Drawing
 * helpers called between BeginFrame and EndFrame get their target from List and do nothing when it
 * is null. Measure, FitSize and Text share the line breaking in Layout, which needs the font but
 * no open frame. All state sits in file-level variables, so the order of calls matters.
 */
#include "runtime/gui/gui_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>

#include "runtime/core/files.h"
#include "runtime/core/log.h"

namespace rh::guidraw {

namespace {
// Null until EnsureContext has taken the baked or the fallback font; it doubles as the "ready"
// mark.
ImFont* gFont = nullptr;
bool gFrame = false;
bool gDrawing = true;
// Dear ImGui's own frame runs in this frame; it is left out while nothing is drawn and its draw
// lists are already empty from an undrawn frame (headless).
bool gImGuiFrame = false;
// True once a whole frame has passed with drawing off; BeginFrame may then skip ImGui's frame
// until drawing is on again.
bool gListsEmpty = false;
// Drawing was already off when the frame began. Without it, a frame that drew something and then
// switched drawing off would be taken for an empty one.
bool gUndrawnFromStart = false;
// Glyphs are baked at this size and scaled for other sizes.
constexpr float kBakeSize = 48.0f;
}  // namespace

namespace {
// The font's glyphs baked into `atlas` (tens of millions of instructions of rasterising): done on a
// thread of its own while the caller goes on; nothing reads the atlas until EnsureContext has
// waited for it.
ImFont* BakeFont(ImFontAtlas* atlas) {
  ImFontConfig cfg;
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  // Latin and Cyrillic: the game speaks English and Russian; plus the numero sign.
  static const ImWchar ranges[] = {0x0020, 0x00FF, 0x0400, 0x052F, 0x2010, 0x205E,
                                   0x2116, 0x2116, 0};
  // ImGui keeps the pointer to the ranges rather than a copy, which is why the array is static.
  // The list is pairs of first and last code point, closed by 0.
  ImFont* font = atlas->AddFontFromFileTTF(RH_GUI_FONT, kBakeSize, &cfg, ranges);
  // The glyphs, for measuring text; the window's drawing asks for the atlas picture itself.
  if (font) atlas->Build();
  return font;
}
// Has to outlive StartContext: the destructor of a future from std::async waits for its task, so a
// local one would make the caller sit through the bake.
std::future<ImFont*> gBaking;
}  // namespace

void StartContext() {
  if (ImGui::GetCurrentContext()) return;
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // With null names ImGui writes no settings or log file of its own into the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // If the font file is absent the future stays invalid, and EnsureContext goes straight to the
  // fallback.
  if (files::Exists(RH_GUI_FONT)) gBaking = std::async(std::launch::async, BakeFont, io.Fonts);
}

void EnsureContext() {
  if (!ImGui::GetCurrentContext()) StartContext();
  if (gFont) return;
  ImGuiIO& io = ImGui::GetIO();
  // get() waits for the thread and leaves the future invalid, so the result is taken once. It is
  // null if the font could not be loaded.
  if (gBaking.valid()) gFont = gBaking.get();
  if (!gFont) {
    Log::Warning(std::string("GUI font ") + RH_GUI_FONT +
                 " not found (install fonts-dejavu-core): Latin-only fallback");
    // The atlas is emptied first so that the fallback starts without leftovers of the failed load.
    io.Fonts->Clear();
    ImFontConfig cfg;
    cfg.SizePixels = 13;
    gFont = io.Fonts->AddFontDefault(&cfg);
    io.Fonts->Build();
  }
}

void BeginFrame(int width, int height, float dt) {
  EnsureContext();
  ImGuiIO& io = ImGui::GetIO();
  // A minimised window can report a size of 0; the display is kept at least 1 by 1.
  io.DisplaySize = ImVec2(static_cast<float>(std::max(1, width)), static_cast<float>(std::max(1, height)));
  // ImGui expects a positive time step, so a zero or negative dt (a paused clock, say) becomes
  // 1/60 s.
  io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
  gFrame = true;
  gUndrawnFromStart = !gDrawing;
  // The first undrawn frame still runs ImGui's frame, because that is what clears the lists of the
  // last drawn one; the undrawn frames after it skip it.
  gImGuiFrame = gDrawing || !gListsEmpty;
  if (gImGuiFrame) ImGui::NewFrame();
}

void EndFrame() {
  if (!gFrame) return;
  if (gImGuiFrame) {
    ImGui::Render();
    gListsEmpty = gUndrawnFromStart && !gDrawing;
  }
  gImGuiFrame = false;
  gFrame = false;
}

ImDrawList* List() {
  // gImGuiFrame is checked as well because drawing may be switched on in the middle of a frame
  // whose NewFrame was skipped; such a frame stays undrawn to its end.
  return gFrame && gDrawing && gImGuiFrame ? ImGui::GetBackgroundDrawList() : nullptr;
}
void SetDrawing(bool on) { gDrawing = on; }
ImFont* Font() {
  EnsureContext();
  return gFont;
}

unsigned Col(const Color& c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f),
                                               std::clamp(c.b, 0.0f, 1.0f), std::clamp(c.a, 0.0f, 1.0f)));
}
Color Mul(const Color& a, const Color& b) { return Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

namespace {
// Takes "#rrggbb" or "#rrggbbaa"; alpha is 255 when left out. "#ff8000" gives 255, 128, 0, 255,
// which is about (1, 0.5, 0, 1). *c is written only on success.
bool ParseHex(const std::string& s, Color* c) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  unsigned v[4] = {0, 0, 0, 255};
  for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
    char buf[3] = {s[1 + i * 2], s[2 + i * 2], 0};
    char* end = nullptr;
    v[i] = static_cast<unsigned>(std::strtoul(buf, &end, 16));
    // Both characters must be consumed: "1g" stops after one, and the whole colour is refused.
    if (end != buf + 2) return false;
  }
  *c = Color(v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f);
  return true;
}
// Names match exactly, in lower case. "green" is the half-bright one and "lime" the full one.
bool NamedColor(const std::string& n, Color* c) {
  static const std::map<std::string, Color> names = {
      {"white", {1, 1, 1, 1}},      {"black", {0, 0, 0, 1}},     {"red", {1, 0, 0, 1}},
      {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},      {"yellow", {1, 0.92f, 0.016f, 1}},
      {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
      {"cyan", {0, 1, 1, 1}},       {"magenta", {1, 0, 1, 1}}, {"lime", {0, 1, 0, 1}}};
  auto it = names.find(n);
  if (it == names.end()) return false;
  *c = it->second;
  return true;
}
}  // namespace

std::vector<Run> ParseRich(const std::string& text) {
  // Starting with one empty run keeps runs.back() valid for text before the first tag.
  std::vector<Run> runs(1);
  std::vector<Color> stack;
  size_t i = 0;
  auto current = [&] {
    Run r;
    if (!stack.empty()) r.color = stack.back(), r.colored = true;
    return r;
  };
  while (i < text.size()) {
    if (text[i] == '<') {
      size_t close = text.find('>', i);
      if (close != std::string::npos) {
        std::string tag = text.substr(i + 1, close - i - 1);
        bool known = true;
        Color c;
        if (tag.rfind("color=", 0) == 0) {
          std::string v = tag.substr(6);
          if (!v.empty() && v.front() == '"' && v.back() == '"' && v.size() >= 2) v = v.substr(1, v.size() - 2);
          if (ParseHex(v, &c) || NamedColor(v, &c)) stack.push_back(c);
          else known = false;
        } else if (tag == "/color") {
          // A closing tag returns to the enclosing colour, so colours nest; a surplus one is
          // dropped without effect.
          if (!stack.empty()) stack.pop_back();
        } else if (tag == "b" || tag == "/b" || tag == "i" || tag == "/i" || tag == "/size" ||
                   tag.rfind("size=", 0) == 0) {
        } else {
          known = false;
        }
        if (known) {
          // Each known tag opens a new run: "a<color=red>b</color>c" becomes "a", a red "b" and an
          // uncoloured "c".
          runs.push_back(current());
          i = close + 1;
          continue;
        }
      }
    }
    // For an unknown tag only the '<' is copied and scanning resumes right behind it, so a valid
    // tag further on is still found: "<x<b>" yields "<x".
    runs.back().text += text[i++];
  }
  // Neighbouring tags leave empty runs behind. Text made of tags alone, or empty text, gives no
  // runs at all.
  std::erase_if(runs, [](const Run& r) { return r.text.empty(); });
  return runs;
}

std::string PlainText(const std::string& text) {
  if (text.find('<') == std::string::npos) return text;  // no tag can start anywhere
  std::string plain;
  for (auto& run : ParseRich(text)) plain += run.text;
  return plain;
}

// Empty text gives one empty line, and a trailing '\n' adds an empty last line, so the line count
// can serve directly as the height.
std::vector<TextLine> Layout(const std::string& text, float size, float wrapWidth) {
  std::vector<TextLine> lines;
  ImFont* f = Font();
  // Word wrapping takes a factor relative to the baked size: text of 24 pixels from a font baked
  // at 48 has a scale of 0.5.
  float scale = size / f->FontSize;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    size_t lineEnd = end > start && text[end - 1] == '\r' ? end - 1 : end;
    const char* b = text.data() + start;
    const char* e = text.data() + lineEnd;
    if (wrapWidth > 0) {
      while (true) {
        // A pixel of slack: a text in a box sized by its own measure must not wrap on rounding.
        const char* wrap = f->CalcWordWrapPositionA(scale, b, e, wrapWidth + 1.0f);
        // Without taking at least one character here, b would never advance and the loop would not
        // end. Bytes of the form 10xxxxxx continue a UTF-8 character, so they stay with it.
        if (wrap == b && b < e) {
          // A single glyph wider than the width: one UTF-8 character on its own line.
          wrap = b + 1;
          while (wrap < e && (static_cast<unsigned char>(*wrap) & 0xC0) == 0x80) ++wrap;
        }
        // A break with no blank on either side of it lies inside a word; FitSize rejects a size
        // that causes one.
        bool split = wrap < e && *wrap != ' ' && *wrap != '\t' && wrap > b && wrap[-1] != ' ' &&
                     wrap[-1] != '\t';
        std::string line(b, wrap);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back({line, f->CalcTextSizeA(size, FLT_MAX, 0, line.c_str()).x, split});
        b = wrap;
        while (b < e && (*b == ' ' || *b == '\t')) ++b;
        if (b >= e) break;
      }
    } else {
      lines.push_back({std::string(b, e), f->CalcTextSizeA(size, FLT_MAX, 0, b, e).x});
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Rich tags count as ordinary characters here; pass the text through PlainText first to leave them
// out. A line is exactly `size` high, as in Text.
Vec2 Measure(const std::string& text, float size, float wrapWidth) {
  auto lines = Layout(text, size, wrapWidth);
  float w = 0;
  for (auto& l : lines) w = std::max(w, l.width);
  return Vec2(w, size * static_cast<float>(lines.size()));
}

float FitSize(const std::string& text, float maxSize, bool wrap, Vec2 box) {
  const std::string plain = PlainText(text);
  // Half a pixel of tolerance absorbs rounding in boxes sized from a measured text.
  auto fits = [&](float size) {
    auto lines = Layout(plain, size, wrap ? box.x : 0);
    if (size * static_cast<float>(lines.size()) > box.y + 0.5f) return false;
    for (auto& l : lines)
      if (l.width > box.x + 0.5f || l.splitWord) return false;
    return true;
  };
  if (maxSize <= 1 || fits(maxSize)) return maxSize;
  // Fitting is monotonic enough in the size for a bisection over whole pixels.
  int lo = 1, hi = static_cast<int>(std::ceil(maxSize)) - 1;
  if (hi < lo) return 1;
  while (lo < hi) {
    // Rounding up guarantees progress: with lo 4 and hi 5, mid is 5, whereas rounding down would
    // give 4 and repeat forever when 4 fits.
    int mid = (lo + hi + 1) / 2;
    if (fits(static_cast<float>(mid))) lo = mid;
    else hi = mid - 1;
  }
  // Size 1 is returned even if the text does not fit at that size.
  return static_cast<float>(lo);
}

void Text(const Rect& r, const std::string& text, float size, TextAnchor align, bool wrap,
          float padding, const Color& color, bool rich) {
  if (text.empty() || size <= 0 || !List()) return;
  std::vector<Run> runs = rich ? ParseRich(text) : std::vector<Run>{Run{text, color, false}};
  std::string plain;
  for (auto& run : runs) plain += run.text;
  bool multiColour = runs.size() > 1;
  Rect in(r.x + padding, r.y + padding, std::max(0.0f, r.width - 2 * padding),
          std::max(0.0f, r.height - 2 * padding));
  // Coloured runs are laid out on their own lines only where the text breaks them.
  auto lines = Layout(plain, size, wrap && !multiColour ? in.width : 0);
  float total = size * static_cast<float>(lines.size());
  // Relies on the order of TextAnchor, three columns per row: MiddleRight is 5, so column 2 and
  // row 1.
  int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
  // Text taller than the box gives a negative remainder, so a centred block overflows equally
  // above and below.
  float y = row == 0 ? in.y : row == 1 ? in.y + (in.height - total) * 0.5f : in.yMax() - total;
  ImDrawList* dl = List();
  if (!dl) return;
  ImFont* f = Font();
  size_t runIndex = 0, runOffset = 0;
  for (auto& line : lines) {
    float x = col == 0 ? in.x : col == 1 ? in.x + (in.width - line.width) * 0.5f : in.xMax() - line.width;
    // Whole-pixel positions keep glyphs from being blurred by a fractional offset.
    ImVec2 pos(std::floor(x), std::floor(y));
    if (!multiColour) {
      dl->AddText(f, size, pos, Col(color), line.text.c_str(), line.text.c_str() + line.text.size());
    } else {
      // Walk the runs over this line's characters.
      size_t left = line.text.size();
      while (left > 0 && runIndex < runs.size()) {
        const Run& run = runs[runIndex];
        // Takes the shorter of what is left of the line and of the run, since a line can span
        // several runs and a run several lines.
        size_t take = std::min(left, run.text.size() - runOffset);
        const char* b = run.text.c_str() + runOffset;
        size_t nlAt = std::string_view(b, take).find('\n');
        if (nlAt != std::string::npos) take = nlAt;
        // A run's colour replaces the RGB, but its alpha is multiplied by the caller's, so fading
        // the text fades coloured parts too.
        Color c = run.colored ? Color(run.color.r, run.color.g, run.color.b, run.color.a * color.a) : color;
        dl->AddText(f, size, pos, Col(c), b, b + take);
        pos.x += f->CalcTextSizeA(size, FLT_MAX, 0, b, b + take).x;
        left -= take;
        runOffset += take;
        if (runOffset >= run.text.size()) ++runIndex, runOffset = 0;
        if (nlAt != std::string::npos) break;
      }
      // Skip the line break in the runs.
      if (runIndex < runs.size() && runOffset < runs[runIndex].text.size() &&
          runs[runIndex].text[runOffset] == '\n')
        ++runOffset;
      // A run that ended with the line break is used up, so the next line starts at the following
      // run.
      if (runIndex < runs.size() && runOffset >= runs[runIndex].text.size()) ++runIndex, runOffset = 0;
    }
    y += size;
  }
}

void Fill(const Rect& r, const Color& c, float rounding) {
  if (auto* dl = List(); dl && c.a > 0)
    dl->AddRectFilled(ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), Col(c), rounding);
}
void Frame(const Rect& r, const Color& c, float rounding) {
  if (auto* dl = List(); dl && c.a > 0)
    dl->AddRect(ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), Col(c), rounding, 0, 2.0f);
}
void Image(const Rect& r, Texture* t, Vec2 uv0, Vec2 uv1, const Color& tint) {
  auto* dl = List();
  if (!dl || !t) return;
  if (t->destroyed()) t = Texture::White().get();  // a picture freed while still in use
  ImTextureID id = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t->GpuHandle()));
  dl->AddImage(id, ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), ImVec2(uv0.x, uv0.y),
               ImVec2(uv1.x, uv1.y), Col(tint));
}

// The new rectangle is intersected with the current one, so nested clips can only narrow. Each
// push needs its PopClip with the same drawing state, because both do nothing while List is null.
void PushClip(const Rect& r) {
  if (auto* dl = List()) dl->PushClipRect(ImVec2(r.x, r.y), ImVec2(r.xMax(), r.yMax()), true);
}
void PopClip() {
  if (auto* dl = List()) dl->PopClipRect();
}

int VertexCount() {
  auto* dl = List();
  return dl ? dl->VtxBuffer.Size : 0;
}
// Take VertexCount before drawing an element and pass it as `start` afterwards, within the same
// frame. Only vertex positions move; clip rectangles already pushed stay as they are.
void TransformSince(int start, const Mat3& m) {
  auto* dl = List();
  if (!dl) return;
  for (int i = start; i < dl->VtxBuffer.Size; ++i) {
    ImVec2& p = dl->VtxBuffer[i].pos;
    Vec3 q = m * Vec3(p.x, p.y, 1);
    p = ImVec2(q.x, q.y);
  }
}

}  // namespace rh::guidraw
