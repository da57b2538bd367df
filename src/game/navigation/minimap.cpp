/*
 * Draws the map picture from the camera's position each frame, in one of two modes that OpenMap
 * switches between. The small map scrolls the texture inside a fixed window, turns it by heading
 * and zooms it by car speed; the open map keeps the texture still and moves the rectangle by
 * touch. The position, turn and zoom kept here are what minimap_points and minimap_gps read to
 * place their overlays.
 */
#include "game/navigation/minimap.h"

#include <cmath>

#include "game/navigation/map_view.h"
#include "game/vehicle/realspeed.h"
#include "game/visuals/cam_car.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/rect_transform.h"
#include "runtime/input/input.h"

namespace rh::game {

// Pan and zoom are reset on closing too, so no view carries over to the next opening.
void minimap::OpenMap() {
  openmap = !openmap;
  openmapsize = 1.5f;
  openmappos = Vec3(175, 0, 0);
}

void minimap::Awake() { pos = transform().position(); }

void minimap::Start() {
  // Outside the texture the picture shows its edge, not the far side of the world.
  if (CanvRawImg && CanvRawImg->texture) CanvRawImg->texture->wrapMode = WrapMode::Clamp;
}

void minimap::Update() {
  // The car may not be there yet, so the sensor is looked for each frame until found; meanwhile
  // the zoom is worked out for speed 0.
  if (!carspeed) {
    CamCar* cam = gameObject()->GetComponent<CamCar>();
    if (!cam) cam = CamCar::Instance.get();
    if (cam && cam->car) carspeed = cam->car->GetComponent<realspeed>();
  }
  pos = transform().position();
  if (!openmap) {
    if (CanvMask) {
      CanvMask->SetAnchors(Vec2(1, 1));
      CanvMask->pivot = Vec2(0.5f);
      CanvMask->SetAnchoredPosition(Vec2(-150, -150));
      CanvMask->sizeDelta = Vec2(300, 300);
    }
    rot = transform().eulerAngles().y;
    if (CanvRectTransf) {
      CanvRectTransf->SetAnchors(Vec2(1, 1));
      CanvRectTransf->SetAnchoredPosition(Vec2(-150, -150));
      CanvRectTransf->transform().SetLocalScale(Vec3(size, size, 1));
      CanvRectTransf->transform().SetLocalEulerAngles(Vec3(0, 0, rot));
    }
    // The shift is a fraction of the texture: 250 m along x from nullpos with sizex 1000 gives
    // 0.25.
    if (CanvRawImg) CanvRawImg->uvRect = Rect((pos.x - nullpos.x) / sizex, (pos.z - nullpos.z) / sizey, 1, 1);
    // Reaches the picture's scale on the next frame, as the rectangle is already set above.
    size = map_view::SmallMapSize(carspeed ? carspeed->Speed : 0);
  } else {
    if (CanvMask) {
      CanvMask->SetAnchors(Vec2(0.5f, 0.5f));
      CanvMask->pivot = Vec2(0.5f);
      CanvMask->SetAnchoredPosition(Vec2(0));
      CanvMask->sizeDelta = Vec2(1920, 1080);
    }
    rot = 0;
    if (CanvRectTransf) {
      CanvRectTransf->SetAnchors(Vec2(0.5f, 0.5f));
      // The pan is in units before zoom, so the starting 175 at zoom 1.5 moves the picture by
      // 262.5.
      CanvRectTransf->SetAnchoredPosition(Vec2(openmappos) * openmapsize);
      CanvRectTransf->transform().SetLocalScale(Vec3(openmapsize, openmapsize, 1));
      CanvRectTransf->transform().SetLocalEulerAngles(Vec3(0));
    }
    if (CanvRawImg) CanvRawImg->uvRect = Rect(0, 0, 1, 1);
    if (Input::touchCount() == 1) {
      Touch t = Input::GetTouch(0);
      if (t.phase == TouchPhase::Moved && t.deltaPosition != Vec2(0))
        openmappos = map_view::Drag(openmappos, t.deltaPosition, touchmovespeed, openmapsize);
    } else if (Input::touchCount() == 2) {
      Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
      float d = glm::distance(a.position, b.position);
      // When a finger has just landed, magn still belongs to an earlier gesture; that frame just
      // records the new distance, so the zoom does not jump.
      if (a.phase != TouchPhase::Began && b.phase != TouchPhase::Began && d != magn)
        openmapsize = map_view::Pinch(openmapsize, magn, d, touchsizespeed);
      magn = d;
    }
  }
  if (!Telemetry::enabled()) return;  // the values are made for the telemetry alone
  Telemetry::Set("minimap.size", size);
  Telemetry::Set("minimap.rot", rot);
  Telemetry::Set("minimap.open", openmap);
  Telemetry::Set("minimap.openmapsize", openmapsize);
  Telemetry::Set("minimap.openmappos", {openmappos.x, openmappos.y, openmappos.z});
}

}  // namespace rh::game
