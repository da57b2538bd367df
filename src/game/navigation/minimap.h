#pragma once
// The minimap on the chase camera's object. Small map (the default): a 300 x 300 window in the
// top-right corner, the map picture turned with the camera's heading and zoomed out as the car
// gets faster (scale 600 / (|speed| + 100)). Open map (OpenMap, from the pause menu): the
// whole picture over the screen, unrotated, dragged with one finger and pinched with two.
//
// The picture is 600 canvas units square and shows the texture that covers sizex x sizey metres
// around the world point nullpos; icons, route segments and the target marker are its
// descendants (minimap_points, minimap_gps). Telemetry each frame: "minimap.size", "minimap.rot"
// (degrees), "minimap.open", "minimap.openmapsize", "minimap.openmappos".
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class RawImage;
class RectTransform;
}  // namespace rh

namespace rh::game {

class realspeed;

class minimap : public Behaviour<minimap> {
 public:
  // --- fields ---
  Ref<RawImage> CanvRawImg;          // the map picture
  Ref<RectTransform> CanvRectTransf;  // its rectangle
  Ref<RectTransform> CanvMask;        // the clipping window around it
  float size = 6;                    // zoom of the small map
  float openmapsize = 1;             // zoom of the open map
  Vec3 openmappos{0};                // pan of the open map, picture units before zoom
  float touchmovespeed = 1;          // drag factor
  float touchsizespeed = 0.01f;      // pinch factor
  float magn = 0;                    // finger distance of the last two-finger frame, pixels
  Vec3 pos{0};                       // the map centre: this object's world position
  float rot = 0;                     // heading of the small map, degrees 0..360; 0 when open
  Vec3 nullpos{0};                   // world point at the texture's centre (x, z)
  float sizex = 1, sizey = 1;        // metres covered by the texture along x and z
  bool openmap = false;              // full screen
  Ref<realspeed> carspeed;           // the player's speed sensor, found when the car is there

  // --- operations ---
  // Toggles the open map; the open map starts at zoom 1.5, pan (175, 0, 0).
  void OpenMap();

  // --- callbacks ---
  void Awake() override;
  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "minimap"; }
};

}  // namespace rh::game
