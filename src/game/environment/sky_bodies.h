#pragma once
// How high a sky body stands, seen from its parent (the sky pivot that follows the camera): the
// angle in degrees between the body's offset from the parent and the world up direction (0 when
// the offset is degenerate). Without a parent the offset is taken from the world origin.
#include "runtime/core/math.h"

namespace rh {
class Transform;
}

namespace rh::game {

float AngleFromZenith(const Transform& body);
inline float ElevationOf(const Transform& body) { return 90 - AngleFromZenith(body); }

}  // namespace rh::game
