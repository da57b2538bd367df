#pragma once
// Icons of the points of interest (warehouse windows, fuel stations, repair shops) and the
// player's arrow on the minimap. The icons are made once from their templates on the first
// frame; each frame they are placed on the picture, upright and of a constant size on the screen.
#include <cstdint>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class RectTransform;
}

namespace rh::game {

class minimap;
class CamCar;

class minimap_points : public Behaviour<minimap_points> {
 public:
  Ref<minimap> baseskript;
  Ref<GameObject> father;                 // parent of the icons
  std::vector<Ref<GameObject>> Icons;     // icon templates, one per kind
  std::vector<Ref<GameObject>> pos;       // the points of interest
  std::vector<int16_t> numbicon;          // template index of each point
  std::vector<Ref<RectTransform>> objicons;  // the icons made, one per point
  Vec3 nullpos{-300, -300, 0};            // small map: picture corner to centre
  float mapsize = 600;                    // picture size, canvas units
  Vec3 iconsize{1, 1, 1};                 // icon scale before the zoom is taken out
  Ref<RectTransform> player_icon;         // the player's arrow
  Ref<CamCar> Cam;                        // chase camera on the minimap's object

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "minimap_points"; }
};

}  // namespace rh::game
