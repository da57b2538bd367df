#pragma once
// Placing an overlay (icon, arrow, route segment, target) on the minimap picture.
#include "runtime/core/math.h"

namespace rh {
class RectTransform;
}

namespace rh::game {

// Anchored at the picture's top-right corner on the small map, at its centre on the open map;
// `worldAngle` degrees about the screen normal (counter-clockwise) whatever the picture's turn.
void PlaceOverlay(RectTransform& rt, bool openMap, Vec2 at, float worldAngle, const Vec3& scale);

}  // namespace rh::game
