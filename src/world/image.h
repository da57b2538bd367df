#pragma once
// RGBA pictures drawn by code (textures, the minimap, the loading pictures) and written as PNG.
// Noise is a hash of the pixel lattice and a seed, so the same call draws the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/math.h"

namespace rh::world {

class Image {
 public:
  Image(int w, int h, Color fill = Color(0, 0, 0, 1));
  int width() const { return w_; }
  int height() const { return h_; }
  Color Get(int x, int y) const;
  void Set(int x, int y, const Color& c);
  // Mixes c over the pixel by `alpha` (0..1); pixels outside are ignored.
  void Blend(int x, int y, const Color& c, float alpha);
  void FillRect(int x0, int y0, int x1, int y1, const Color& c);  // [x0, x1) x [y0, y1)
  // Multiplies every pixel's colour by (1 + amount * (noise - 0.5)), tileable noise.
  void AddNoise(float amount, int cellPixels, uint32_t seed);
  // Draws UTF-8 text with its baseline at (x, y) in a TrueType font; false if the font is
  // missing (nothing drawn). Returns the width drawn in `advance` when given.
  bool DrawText(const std::string& utf8, float x, float y, float pixelHeight, const Color& c,
                const std::string& fontPath, float* advance = nullptr);
  float TextWidth(const std::string& utf8, float pixelHeight, const std::string& fontPath) const;

  std::string Png() const;
  // Mean of every pixel's red, green and blue as stored (alpha 1): what a reader of the PNG
  // works out from the decoded picture, to the last bit.
  Color MeanColour() const;

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// Lattice hash in [0, 1).
float Hash01(int x, int y, uint32_t seed);
// Smooth tileable value noise in [0, 1): `period` lattice cells across the picture.
float ValueNoise(float x, float y, int period, uint32_t seed);
// Sum of octaves of ValueNoise, normalised to [0, 1).
float Fractal(float x, float y, int period, int octaves, uint32_t seed);

}  // namespace rh::world
