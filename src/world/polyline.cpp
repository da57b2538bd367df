/*
 * Measures, resamples, offsets and queries centre lines. Distances along a line are horizontal
 * throughout, so a value from Length2D or Nearest can be passed to PointAt or Trim, while heights
 * are interpolated. Short lines and repeated points have defined results instead of divisions by
 * zero.
 */
#include "world/polyline.h"

#include <algorithm>
#include <cmath>

namespace rh::world {

namespace {
float Dist2D(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.z - a.z); }
// A vector with almost no horizontal length becomes forward (0, 0, 1), so repeated points cannot
// produce NaN.
Vec3 Flat(const Vec3& v) {
  float l = std::hypot(v.x, v.z);
  return l > 1e-6f ? Vec3(v.x / l, 0, v.z / l) : Vec3(0, 0, 1);
}
}  // namespace

float Length2D(const Polyline& line) {
  float l = 0;
  for (size_t i = 1; i < line.size(); ++i) l += Dist2D(line[i - 1], line[i]);
  return l;
}

// With fewer than three points there is nothing to curve, so the line is only split. At the ends
// the missing neighbour is replaced by the end point itself.
Polyline SmoothThrough(const Polyline& pts, float step) {
  if (pts.size() < 3) return Densify(pts, step);
  Polyline out;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec3& p0 = pts[i == 0 ? 0 : i - 1];
    const Vec3& p1 = pts[i];
    const Vec3& p2 = pts[i + 1];
    const Vec3& p3 = pts[std::min(i + 2, pts.size() - 1)];
    int n = std::max(1, static_cast<int>(std::ceil(Dist2D(p1, p2) / step)));
    // k stops short of n because t = 1 is the next piece's first point; the last point is added
    // after the loop.
    for (int k = 0; k < n; ++k) {
      float t = static_cast<float>(k) / static_cast<float>(n);
      float t2 = t * t, t3 = t2 * t;
      out.push_back(0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                            (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3));
    }
  }
  out.push_back(pts.back());
  return out;
}

Polyline Densify(const Polyline& pts, float step) {
  Polyline out;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    int n = std::max(1, static_cast<int>(std::ceil(Dist2D(pts[i], pts[i + 1]) / step)));
    for (int k = 0; k < n; ++k) out.push_back(glm::mix(pts[i], pts[i + 1], static_cast<float>(k) / static_cast<float>(n)));
  }
  if (!pts.empty()) out.push_back(pts.back());
  return out;
}

// Gives an empty line when to <= from. Ends outside the line are clamped by PointAt.
Polyline Trim(const Polyline& line, float from, float to) {
  Polyline out;
  if (line.size() < 2 || to <= from) return out;
  out.push_back(PointAt(line, from));
  float s = 0;
  for (size_t i = 1; i < line.size(); ++i) {
    s += Dist2D(line[i - 1], line[i]);
    // The small margin keeps a vertex lying at a cut from appearing twice.
    if (s > from + 1e-3f && s < to - 1e-3f) out.push_back(line[i]);
  }
  out.push_back(PointAt(line, to));
  return out;
}

Vec3 DirectionAt(const Polyline& line, size_t i) {
  if (line.size() < 2) return Vec3(0, 0, 1);
  if (i == 0) return Flat(line[1] - line[0]);
  if (i + 1 >= line.size()) return Flat(line.back() - line[line.size() - 2]);
  // Both directions are normalised first, so a long piece does not outweigh a short one.
  return Flat(Flat(line[i] - line[i - 1]) + Flat(line[i + 1] - line[i]));
}

Polyline Offset(const Polyline& line, float offset) {
  Polyline out;
  for (size_t i = 0; i < line.size(); ++i) {
    Vec3 d = DirectionAt(line, i);
    // Keep the offset width at bends: divide by the cosine of the half angle.
    float scale = 1.0f;
    if (i > 0 && i + 1 < line.size()) {
      float c = glm::dot(d, Flat(line[i + 1] - line[i]));
      // At a 90 degree bend c is about 0.71 and the scale 1.41; the floor of 0.5 stops sharp bends
      // from exceeding twice the offset.
      scale = 1.0f / std::max(0.5f, c);
    }
    out.push_back(line[i] + RightOf(d) * (offset * scale));
  }
  return out;
}

Polyline Reversed(const Polyline& line) { return Polyline(line.rbegin(), line.rend()); }

float YawOf(const Vec3& dir) {
  float y = std::atan2(dir.x, dir.z) * kRad2Deg;
  // Maps the angle to 0 to 360 degrees: direction (-1, 0, 0) gives -90, so 270.
  return y < 0 ? y + 360.0f : y;
}

// With fewer than two points the distance stays at 1e30. On a tie the earlier piece wins.
NearestPoint Nearest(const Polyline& line, const Vec3& p) {
  NearestPoint best;
  float s = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    Vec3 a = line[i], b = line[i + 1];
    float dx = b.x - a.x, dz = b.z - a.z;
    float len2 = dx * dx + dz * dz;
    float len = std::sqrt(len2);
    float t = len2 > 1e-9f ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    Vec3 q = glm::mix(a, b, t);
    float d = std::hypot(p.x - q.x, p.z - q.z);
    if (d < best.distance) {
      best.distance = d;
      best.along = s + t * len;
      best.point = q;
      best.direction = Flat(b - a);
      Vec3 r = RightOf(best.direction);
      // Beyond an end of the line this can be 0 although distance is not, for instance straight
      // ahead of the last point.
      best.lateral = (p.x - q.x) * r.x + (p.z - q.z) * r.z;
    }
    s += len;
  }
  return best;
}

Vec3 PointAt(const Polyline& line, float along, Vec3* direction) {
  if (line.empty()) return Vec3(0);
  if (line.size() == 1) return line[0];
  float s = 0;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    float len = Dist2D(line[i], line[i + 1]);
    // The last piece takes whatever is left, and the clamp then holds the result at the line's
    // end.
    if (along <= s + len || i + 2 == line.size()) {
      float t = len > 1e-6f ? std::clamp((along - s) / len, 0.0f, 1.0f) : 0.0f;
      if (direction) *direction = Flat(line[i + 1] - line[i]);
      return glm::mix(line[i], line[i + 1], t);
    }
    s += len;
  }
  return line.back();
}

// Even-odd test by counting edge crossings; y of a Vec2 is world z. Comparing with > on both ends
// skips level edges, which also avoids dividing by zero.
bool InsidePolygon(const std::vector<Vec2>& poly, Vec2 p) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Vec2& a = poly[i];
    const Vec2& b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

}  // namespace rh::world
