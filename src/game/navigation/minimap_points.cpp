/*
 * Start makes one icon per point of interest, and Update places them and the player's arrow using
 * the minimap's current position, turn and zoom. Entry k of pos, numbicon and objicons belongs to
 * the same point.
 */
#include "game/navigation/minimap_points.h"

#include <string>

#include "game/navigation/map_view.h"
#include "game/navigation/minimap.h"
#include "game/navigation/overlay.h"
#include "game/visuals/cam_car.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/gui/rect_transform.h"

namespace rh::game {

void minimap_points::Start() {
  // Every point gets a slot first, so a point without a valid icon leaves a gap and the later ones
  // keep their index.
  objicons.assign(pos.size(), nullptr);
  for (size_t k = 0; k < pos.size(); ++k) {
    int icon = k < numbicon.size() ? numbicon[k] : -1;
    if (icon < 0 || static_cast<size_t>(icon) >= Icons.size() || !Icons[static_cast<size_t>(icon)]) {
      Log::Warning("minimap_points: point " + std::to_string(k) + " names icon " + std::to_string(icon) +
                   ", which does not exist; it gets none");
      continue;
    }
    GameObject* made = GameObject::Instantiate(Icons[static_cast<size_t>(icon)].get(), father ? &father->transform() : nullptr);
    made->SetActive(true);
    objicons[k] = made->GetComponent<RectTransform>();
  }
  if (!Cam) Cam = gameObject()->GetComponent<CamCar>();
}

void minimap_points::Update() {
  if (!baseskript) return;
  const minimap& m = *baseskript;
  const bool open = m.openmap;
  const float z = open ? m.openmapsize : m.size;
  map_view::frame f{m.pos, m.nullpos, m.sizex, m.sizey, mapsize};
  // The icons inherit the picture's zoom, which this cancels: at zoom 3 a scale of 1/3 shows as 1.
  const Vec3 scale = iconsize / z;
  for (size_t k = 0; k < objicons.size() && k < pos.size(); ++k) {
    if (!objicons[k] || !pos[k]) continue;
    Vec3 p = pos[k]->transform().position();
    PlaceOverlay(*objicons[k], open, open ? map_view::OpenOffset(f, p) : Vec2(map_view::SmallOffset(f, p, nullpos)), 0, scale);
  }
  // On the small map the arrow sits at the window's centre and shows the car's heading relative to
  // the camera's: rot 90 and yaw 80 give 10 degrees, equal headings give 0. On the open map the
  // picture is unturned, so the yaw alone counts.
  if (player_icon) {
    GameObject* car = Cam ? Cam->car.get() : nullptr;
    float yaw = car ? car->transform().eulerAngles().y : 0;
    if (open)
      PlaceOverlay(*player_icon, true, map_view::OpenOffset(f, m.pos), -yaw, scale);
    else
      PlaceOverlay(*player_icon, false, Vec2(nullpos), m.rot - yaw, scale);
  }
}

}  // namespace rh::game
