/*
 * Paints RGBA pictures in memory, one byte a channel, and encodes them as PNG. Noise is computed
 * from an integer hash and has no running state, so it depends only on position and seed. Drawing
 * goes through Set, which clips to the picture and clamps colours to 0..1. Text is rendered from a
 * font file that is loaded once and kept, and a missing font costs the lettering but not the
 * picture.
 */
#include "world/image.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include <stb_image_write.h>
#include <stb_truetype.h>

#include "runtime/core/files.h"
#include "runtime/core/log.h"

namespace rh::world {

namespace {
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The lead byte tells how many bytes follow and which of its bits count: D0 97 gives 0x10, then
// 0x10 << 6 | 0x17 = 0x417. A sequence cut off by the end of the string yields what was read so
// far.
std::vector<uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    ++i;
    for (int k = 0; k < extra && i < s.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    out.push_back(cp);
  }
  return out;
}

struct Font {
  std::string bytes;
  stbtt_fontinfo info{};
  bool ok = false;
};

// A failed load is cached too, so the warning appears once per path. The Font sits behind a
// pointer and must not be copied or moved, because `info` refers to its bytes.
const Font& LoadFont(const std::string& path) {
  // Fonts stay loaded for the generator's run; the font info points into the stored bytes.
  static std::map<std::string, std::unique_ptr<Font>> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return *it->second;
  auto f = std::make_unique<Font>();
  if (auto b = files::ReadAll(path)) {
    f->bytes = std::move(*b);
    f->ok = stbtt_InitFont(&f->info, reinterpret_cast<const unsigned char*>(f->bytes.data()), 0) != 0;
  }
  if (!f->ok) Log::Warning("World generator: font " + path + " is missing; pictures are drawn without text");
  return *cache.emplace(path, std::move(f)).first->second;
}
}  // namespace

// Mixes in unsigned arithmetic, where overflow wraps by definition. The low 24 bits divided by
// 2^24 fit a float exactly, so the result is at least 0 and always below 1.
float Hash01(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) / 16777216.0f;
}

// Blends the hashes of the four surrounding grid points. `period` must be above 0; the noise
// repeats after that many cells.
float ValueNoise(float x, float y, int period, uint32_t seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(xi), fy = y - static_cast<float>(yi);
  // The second remainder brings negative cells into range: with period 8, -1 becomes 7.
  auto wrap = [period](int v) { return ((v % period) + period) % period; };
  float a = Hash01(wrap(xi), wrap(yi), seed), b = Hash01(wrap(xi + 1), wrap(yi), seed);
  float c = Hash01(wrap(xi), wrap(yi + 1), seed), d = Hash01(wrap(xi + 1), wrap(yi + 1), seed);
  // Eases the fraction so that the slope is zero at grid points and no creases show between cells.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fy);
}

// Each octave has half the strength and double the detail. The period doubles along with the
// coordinates, so the sum still repeats where the first octave does. Dividing by the total
// strength keeps it in 0..1, so at least one octave is needed.
float Fractal(float x, float y, int period, int octaves, uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * ValueNoise(x, y, period, seed + static_cast<uint32_t>(o) * 101u);
    norm += amp;
    amp *= 0.5f;
    x *= 2;
    y *= 2;
    period *= 2;
  }
  return sum / norm;
}

Image::Image(int w, int h, Color fill) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) Set(x, y, fill);
}

// Unlike Set, this does no bounds check: the caller must stay inside the picture.
Color Image::Get(int x, int y) const {
  const uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

void Image::Set(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

void Image::Blend(int x, int y, const Color& c, float alpha) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  Color o = Get(x, y);
  // The target takes the larger of the two opacities, so blending a translucent colour never makes
  // a pixel more transparent.
  Set(x, y, Color::Lerp(o, Color(c.r, c.g, c.b, std::max(o.a, c.a)), std::clamp(alpha, 0.0f, 1.0f)));
}

void Image::FillRect(int x0, int y0, int x1, int y1, const Color& c) {
  for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x) Set(x, y, c);
}

void Image::AddNoise(float amount, int cellPixels, uint32_t seed) {
  int period = std::max(1, w_ / std::max(1, cellPixels));
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float n = Fractal(static_cast<float>(x) / static_cast<float>(cellPixels),
                        static_cast<float>(y) / static_cast<float>(cellPixels), period, 3, seed);
      // Brightness varies around 1 by half of `amount` each way: 0.35 gives factors from 0.825 to
      // 1.175.
      float f = 1 + amount * (n - 0.5f);
      Color c = Get(x, y);
      Set(x, y, Color(c.r * f, c.g * f, c.b * f, c.a));
    }
}

// Adds up the same advances as DrawText, without kerning, so text centred by this width lands
// where expected. Returns 0 without a font.
float Image::TextWidth(const std::string& utf8, float pixelHeight, const std::string& fontPath) const {
  const Font& f = LoadFont(fontPath);
  if (!f.ok) return 0;
  float scale = stbtt_ScaleForPixelHeight(&f.info, pixelHeight), x = 0;
  for (uint32_t cp : DecodeUtf8(utf8)) {
    int adv = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(cp), &adv, &lsb);
    x += static_cast<float>(adv) * scale;
  }
  return x;
}

// `y` is the baseline, not the top of the letters. Returns false, with `advance` untouched, when
// the font is not usable.
bool Image::DrawText(const std::string& utf8, float x, float y, float pixelHeight, const Color& c,
                     const std::string& fontPath, float* advance) {
  const Font& f = LoadFont(fontPath);
  if (!f.ok) return false;
  float scale = stbtt_ScaleForPixelHeight(&f.info, pixelHeight), pen = x;
  for (uint32_t cp : DecodeUtf8(utf8)) {
    int adv = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetCodepointHMetrics(&f.info, static_cast<int>(cp), &adv, &lsb);
    stbtt_GetCodepointBitmapBox(&f.info, static_cast<int>(cp), scale, scale, &x0, &y0, &x1, &y1);
    int gw = x1 - x0, gh = y1 - y0;
    // A space has an empty box: nothing to draw, but the pen still moves on.
    if (gw > 0 && gh > 0) {
      std::vector<unsigned char> glyph(static_cast<size_t>(gw) * gh);
      stbtt_MakeCodepointBitmap(&f.info, glyph.data(), gw, gh, gw, scale, scale, static_cast<int>(cp));
      // Only the drawing position is rounded; the pen keeps its fraction, so rounding errors do
      // not add up along the line.
      int ox = static_cast<int>(std::lround(pen)) + x0, oy = static_cast<int>(std::lround(y)) + y0;
      for (int gy = 0; gy < gh; ++gy)
        for (int gx = 0; gx < gw; ++gx)
          Blend(ox + gx, oy + gy, c, glyph[static_cast<size_t>(gy) * gw + gx] / 255.0f);
    }
    pen += static_cast<float>(adv) * scale;
  }
  if (advance) *advance = pen - x;
  return true;
}

std::string Image::Png() const {
  std::string out;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) { static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size); },
      &out, w_, h_, 4, px_.data(), w_ * 4);
  return out;
}

// Averages the stored bytes and ignores alpha, returning an opaque colour. A picture without
// pixels counts as white, which avoids dividing by zero.
Color Image::MeanColour() const {
  double sum[3] = {0, 0, 0};
  const size_t n = px_.size() / 4;
  if (n == 0) return Color(1, 1, 1, 1);
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 3; ++k) sum[k] += px_[i * 4 + k];
  return Color(static_cast<float>(sum[0] / n / 255), static_cast<float>(sum[1] / n / 255),
               static_cast<float>(sum[2] / n / 255), 1);
}

}  // namespace rh::world
