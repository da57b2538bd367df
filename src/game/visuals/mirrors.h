#pragma once
// The rear-view mirrors of a car template: its "camL" and "camR" objects (the mirror glasses,
// turned to look back) become cameras that render, when their `zarkala` asks, into a picture of
// their own shown on their glass. Safe to call again on the same template.
namespace rh {
class GameObject;
}

namespace rh::game {

inline constexpr int kMirrorWidth = 256, kMirrorHeight = 192;

void AttachMirrors(GameObject* carRoot);

}  // namespace rh::game
