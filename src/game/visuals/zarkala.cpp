/*
 * Renders a mirror's camera by hand once every few frames, with shadows off and a LOD bias of its
 * own. Start takes the camera over, LateUpdate counts the frames and RenderMirror draws.
 */
#include "game/visuals/zarkala.h"

#ifdef RH_VISUALS_CAMCAR
#include "game/visuals/cam_car.h"
#endif

#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/render_settings.h"

namespace rh::game {

void zarkala::Start() {
  thiscam = gameObject()->GetComponent<Camera>();
  // Kept disabled so that it does not also render by itself each frame.
  if (thiscam) thiscam->SetEnabled(false);
}

void zarkala::LateUpdate() {
  // A count of 0 renders every frame.
  if (++nowcount > count) {
    RenderMirror();
    nowcount = 0;
  }
#ifdef RH_VISUALS_CAMCAR
  // The player's mirrors, by name, for the telemetry.
  if (CamCar::Instance && CamCar::Instance->car) {
    const Transform* car = &CamCar::Instance->car->transform();
    // Climbs the parents, as only mirrors somewhere below the followed car are reported.
    for (const Transform* t = &transform(); t; t = t->parent()) {
      if (t != car) continue;
      Telemetry::Set("mirror." + gameObject()->name(), renders);
      break;
    }
  }
#endif
}

void zarkala::RenderMirror() {
  if (!thiscam) return;
  // These settings are global; unless they are put back, the main view would lose its shadows too.
  shad = QualitySettings::shadows();
  lod = QualitySettings::lodBias();
  QualitySettings::SetShadows(false);
  QualitySettings::SetLodBias(kMirrorLodBias);
  thiscam->Render();
  QualitySettings::SetShadows(shad);
  QualitySettings::SetLodBias(lod);
  ++renders;
}

}  // namespace rh::game
