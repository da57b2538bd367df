/*
 * Stateless conversions from world metres to canvas units and from finger movement to pan and
 * zoom.
 */
#include "game/navigation/map_view.h"

#include <algorithm>
#include <cmath>

namespace rh::game::map_view {

// With 2000 m across a 600-unit picture, a point 500 m along x from nullpos lands at x 150.
Vec2 OpenOffset(const frame& f, const Vec3& p) {
  return Vec2((p.x - f.nullpos.x) * f.mapsize / f.sizex, (p.z - f.nullpos.z) * f.mapsize / f.sizey);
}

Vec2 SmallOffset(const frame& f, const Vec3& p, const Vec3& offset) {
  return Vec2((p.x - f.centre.x) * f.mapsize / f.sizex + offset.x, (p.z - f.centre.z) * f.mapsize / f.sizey + offset.y);
}

float SmallMapSize(float speed) { return 600.0f / (std::fabs(speed) + 100.0f); }

float LegAngle(const frame& f, const Vec3& a, const Vec3& b) {
  float F = (b.z - a.z) / f.sizey, G = (b.x - a.x) / f.sizex;
  if (F == 0 && G == 0) return 0;  // a leg between two nodes at one spot has no direction
  // A leg with G of 0 gives an infinite quotient, hence 90 or -90 degrees.
  return std::atan(F / G) / kDeg2Rad;
}

float LegScale(const frame& f, const Vec3& a, const Vec3& b) {
  float F = (b.z - a.z) / f.sizey, G = (b.x - a.x) / f.sizex;
  return 6.0f * std::sqrt(G * G + F * F);
}

Vec3 Drag(Vec3 pan, Vec2 fingerDelta, float touchmovespeed, float openmapsize) {
  // The pan is multiplied by the zoom when drawn, so dividing here keeps the picture under the
  // finger: 10 units at zoom 5 add 2.
  pan.x += fingerDelta.x * touchmovespeed / openmapsize;
  pan.y += fingerDelta.y * touchmovespeed / openmapsize;
  pan.x = std::clamp(pan.x, -kMaxPan, kMaxPan);
  pan.y = std::clamp(pan.y, -kMaxPan, kMaxPan);
  return pan;
}

float Pinch(float openmapsize, float magn, float distance, float touchsizespeed) {
  // Spreading fingers enlarge: from 100 to 110 apart at factor 0.01, zoom 2 becomes 2.2.
  openmapsize -= (magn - distance) * touchsizespeed * openmapsize;
  return std::clamp(openmapsize, kMinOpenSize, kMaxOpenSize);
}

}  // namespace rh::game::map_view
