/*
 * Applies one overlay's anchor, position, turn and scale; the rotation is absolute but the scale
 * is local, so the picture's zoom still multiplies it.
 */
#include "game/navigation/overlay.h"

#include "runtime/core/game_object.h"
#include "runtime/gui/rect_transform.h"

namespace rh::game {

void PlaceOverlay(RectTransform& rt, bool openMap, Vec2 at, float worldAngle, const Vec3& scale) {
  rt.SetAnchors(openMap ? Vec2(0.5f, 0.5f) : Vec2(1, 1));
  rt.SetAnchoredPosition(at);
  Transform& t = rt.transform();
  t.SetRotation(EulerToQuat(Vec3(0, 0, worldAngle)));
  t.SetLocalScale(scale);
}

}  // namespace rh::game
