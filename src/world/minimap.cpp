/*
 * Draws a top-down picture of the finished world and stores it with a JSON description of the area
 * it covers. Ground is coloured pixel by pixel from the terrain grid, then areas, buildings, roads
 * and junctions are painted over it in that order, so later layers hide earlier ones. A small
 * painter converts world metres to pixels for these overlays. The terrain must exist before the
 * call, as it is dereferenced at once.
 */
#include "world/minimap.h"

#include <algorithm>
#include <cmath>

#include "world/image.h"
#include "world/polyline.h"

namespace rh::world {

namespace {

// An empty name, for which BuildNature makes no ground mesh, still gets a pale grey here; names
// not listed fall through to the last green.
Color SurfaceColor(const std::string& s) {
  if (s == "sand") return Color(0.86f, 0.8f, 0.6f);
  if (s == "grass") return Color(0.44f, 0.64f, 0.33f);
  if (s == "city01Grass") return Color(0.52f, 0.7f, 0.42f);
  if (s.empty()) return Color(0.78f, 0.78f, 0.76f);
  return Color(0.56f, 0.64f, 0.38f);
}

// Holds a reference to the image, which must outlive it. One scale, taken from the width, serves
// both axes, so the picture has to be square.
class Painter {
 public:
  Painter(Image& img, Vec2 min, float size) : img_(img), min_(min), size_(size) {}
  float PixelsPerMetre() const { return static_cast<float>(img_.width()) / size_; }
  // z is flipped because rows count downwards. With 2048 m on 1024 pixels, the northern edge is
  // row 0 and a point 2048 m south of it is row 1024, one past the last.
  Vec2 ToPixel(float x, float z) const {
    return Vec2((x - min_.x) * PixelsPerMetre(), (min_.y + size_ - z) * PixelsPerMetre());
  }
  void Rect(Vec2 lo, Vec2 hi, const Color& c) {
    // The flip makes hi.y the top row. Rounding outwards keeps thin strips visible: 10.2 to 10.4
    // fills pixel 10.
    Vec2 a = ToPixel(lo.x, hi.y), b = ToPixel(hi.x, lo.y);
    img_.FillRect(static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), static_cast<int>(std::ceil(b.x)),
                  static_cast<int>(std::ceil(b.y)), c);
  }
  void Polygon(const std::vector<Vec2>& worldPts, const Color& c) {
    std::vector<Vec2> px;
    // With no points the bounds stay inverted and the loops below never run.
    Vec2 lo(1e9f), hi(-1e9f);
    for (const Vec2& p : worldPts) {
      px.push_back(ToPixel(p.x, p.y));
      lo = glm::min(lo, px.back());
      hi = glm::max(hi, px.back());
    }
    for (int y = static_cast<int>(lo.y); y <= static_cast<int>(hi.y); ++y)
      for (int x = static_cast<int>(lo.x); x <= static_cast<int>(hi.x); ++x)
        if (InsidePolygon(px, Vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))) img_.Set(x, y, c);
  }
  void Line(const Polyline& line, float radiusPx, const Color& c) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      Vec2 a = ToPixel(line[i].x, line[i].z), b = ToPixel(line[i + 1].x, line[i + 1].z);
      // Discs sit at most about half a pixel apart: a 3-pixel segment takes 6 steps. At least one
      // step avoids dividing by zero when two points coincide.
      int steps = std::max(1, static_cast<int>(glm::length(b - a) * 2));
      for (int k = 0; k <= steps; ++k) Disc(glm::mix(a, b, static_cast<float>(k) / static_cast<float>(steps)), radiusPx, c);
    }
  }
  // Solid up to r, then fading over one more pixel: at r + 0.25 the alpha is 0.75. Overlapping
  // discs of a line blend the same edge pixel repeatedly, so its rim is firmer than a single
  // disc's.
  void Disc(Vec2 p, float r, const Color& c) {
    for (int y = static_cast<int>(p.y - r - 1); y <= static_cast<int>(p.y + r + 1); ++y)
      for (int x = static_cast<int>(p.x - r - 1); x <= static_cast<int>(p.x + r + 1); ++x) {
        float d = std::hypot(static_cast<float>(x) + 0.5f - p.x, static_cast<float>(y) + 0.5f - p.y);
        if (d <= r) img_.Set(x, y, c);
        else if (d <= r + 1) img_.Blend(x, y, c, r + 1 - d);
      }
  }

 private:
  Image& img_;
  Vec2 min_;
  float size_;
};

}  // namespace

void AddMinimap(const World& w, Content& out) {
  const Terrain& t = *w.terrain;
  const int N = kMinimapPixels;
  Image img(N, N);
  Painter paint(img, t.min(), t.size());
  const Vec3 light = glm::normalize(Vec3(-0.5f, 1.0f, 0.6f));
  for (int py = 0; py < N; ++py)
    for (int px = 0; px < N; ++px) {
      // Samples the pixel's centre, with z running the same way as in ToPixel so that ground and
      // overlays line up.
      float x = t.min().x + (static_cast<float>(px) + 0.5f) / static_cast<float>(N) * t.size();
      float z = t.min().y + t.size() - (static_cast<float>(py) + 0.5f) / static_cast<float>(N) * t.size();
      int i = std::clamp(static_cast<int>((x - t.min().x) / t.cell()), 0, t.cells() - 1);
      int j = std::clamp(static_cast<int>((z - t.min().y) / t.cell()), 0, t.cells() - 1);
      Color c = t.UnderWater(i, j) ? Color(0.36f, 0.56f, 0.76f) : SurfaceColor(t.Surface(i, j));
      // Flat ground gives 0.75 + 0.35 * 0.79, about 1.03, and so nearly keeps its own colour,
      // while slopes turned from the light darken down to 0.6.
      float shade = std::clamp(0.75f + 0.35f * glm::dot(t.NormalAt(i, j), light), 0.6f, 1.1f);
      img.Set(px, py, Color(c.r * shade, c.g * shade, c.b * shade));
    }
  for (const auto& [lo, hi] : w.pavedAreas) paint.Rect(lo, hi, Color(0.8f, 0.8f, 0.78f));
  for (const auto& [lo, hi] : w.parkAreas) paint.Rect(lo, hi, Color(0.55f, 0.74f, 0.46f));
  for (const auto& [lo, hi] : w.yardAreas) paint.Rect(lo, hi, Color(0.7f, 0.7f, 0.68f));
  for (const Footprint& b : w.buildings) {
    // Same yaw axes and corner order as MeshBuilder::AddBox, so the outline matches a box turned
    // by the same angle.
    float c = std::cos(b.yaw * kDeg2Rad), s = std::sin(b.yaw * kDeg2Rad);
    Vec2 ax(c, -s), az(s, c), o(b.base.x, b.base.z);
    Vec2 hx = ax * (b.size.x * 0.5f), hz = az * (b.size.z * 0.5f);
    paint.Polygon({o - hx - hz, o - hx + hz, o + hx + hz, o + hx - hz}, Color(0.6f, 0.52f, 0.47f));
  }
  float ppm = paint.PixelsPerMetre();
  // All borders go down before any road surface; in a single pass a later road's border would cut
  // across an earlier road. The 1.6-pixel minimum keeps narrow roads visible.
  for (const Road& r : w.net.roads) {
    float half = std::max(1.6f, r.width * 0.5f * ppm);
    if (r.kind != "street") paint.Line(r.centre, half + 1.2f, Color(0.85f, 0.68f, 0.3f));
  }
  for (const Road& r : w.net.roads) paint.Line(r.centre, std::max(1.6f, r.width * 0.5f * ppm), Color(0.3f, 0.3f, 0.33f));
  // Covers the border ends and gaps where roads meet, so it has to come last.
  for (const Junction& j : w.net.junctions)
    paint.Disc(paint.ToPixel(j.position.x, j.position.z), std::max(1.6f, j.size * ppm), Color(0.3f, 0.3f, 0.33f));
  out.Put("textures/minimap.png", img.Png());

  ojson info;
  info["texture"] = "textures/minimap.png";
  info["pixels"] = N;
  Vec2 centre = t.min() + Vec2(t.size() * 0.5f);
  info["nullpos"] = J(Vec3(centre.x, 0, centre.y));
  info["sizex"] = Round3(t.size());
  info["sizey"] = Round3(t.size());
  info["min"] = J(t.min());
  info["max"] = J(t.min() + Vec2(t.size()));
  out.PutJson("world/minimap.json", info);
}

}  // namespace rh::world
