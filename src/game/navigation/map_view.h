#pragma once
// The arithmetic of the minimap picture, shared by the map, its icons and the GPS markers.
//
// The map texture covers sizex x sizey metres centred on the world point nullpos (x and z); the
// picture is mapsize (600) canvas units square, world x to the right and world z upwards. On the
// small map overlays are anchored at the picture's top-right corner and placed relative to the
// map centre (`offset` is the corner-to-centre offset, (-300, -300)); on the open map they are
// anchored at the picture's centre.
#include "runtime/core/math.h"

namespace rh::game::map_view {

struct frame {
  Vec3 centre{0};     // the map centre (the camera's world position)
  Vec3 nullpos{0};    // world point at the texture's centre
  float sizex = 1, sizey = 1;  // metres covered by the texture
  float mapsize = 600;         // picture size, canvas units
};

// Open map: canvas offset of world point p from the picture's centre.
Vec2 OpenOffset(const frame& f, const Vec3& p);
// Small map: position of p from the picture's top-right corner, relative to the map centre.
Vec2 SmallOffset(const frame& f, const Vec3& p, const Vec3& offset);
// Small map zoom at a speedometer reading: 6 standing, 3 at 100, the same both ways.
float SmallMapSize(float speed);
// Screen angle of a route leg from a to b (degrees, plain arctangent, 0 for a zero-length leg)
// and its marker's x scale (6 x its length as a fraction of the map).
float LegAngle(const frame& f, const Vec3& a, const Vec3& b);
float LegScale(const frame& f, const Vec3& a, const Vec3& b);
// One drag step of the open map's pan (picture units), kept within -250 .. 250.
Vec3 Drag(Vec3 pan, Vec2 fingerDelta, float touchmovespeed, float openmapsize);
// One pinch step of the open map's zoom, kept within 1.5 .. 15.
float Pinch(float openmapsize, float magn, float distance, float touchsizespeed);

inline constexpr float kMaxPan = 250;
inline constexpr float kMinOpenSize = 1.5f, kMaxOpenSize = 15;

}  // namespace rh::game::map_view
