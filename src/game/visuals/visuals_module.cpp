/*
 * Connects the visuals components to the engine. Registration ties each type and its settable
 * fields to text names. InstallVisuals does that first, then adds one system that reports render
 * settings, and in builds with skid effects goes over the existing car templates to fit wheel
 * effects and mirrors.
 */
#include "game/visuals/visuals_module.h"

#include "game/visuals/cam_orbit.h"
#include "game/visuals/car_color.h"
#include "game/visuals/mirrors.h"
#include "game/visuals/random_color.h"
#include "game/visuals/zarkala.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/engine.h"
#include "runtime/core/registry.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/asset_fields.h"
#ifdef RH_VISUALS_CAMCAR
#include "game/visuals/cam_car.h"
#endif
#ifdef RH_VISUALS_SKID
#include <string>

#include "game/vehicle/car_templates.h"
#include "game/vehicle/vehicle_module.h"
#include "game/visuals/skid.h"
#include "runtime/core/scene.h"
#endif

namespace rh::game {

// The quoted names are the link to scene data: a C++ member can be renamed freely, while a changed
// string no longer matches scenes that use the old one.
void RegisterVisualsComponents() {
  ComponentRegistry::Register<CarColor>("CarColor")
      .Field("col1", &CarColor::col1)
      .Field("col2", &CarColor::col2)
      .Field("savecol", &CarColor::savecol)
      .Field("mat1", &CarColor::mat1)
      .Field("mat2", &CarColor::mat2)
      .Field("textur", &CarColor::textur)
      .Field("customSkin", &CarColor::customSkin);
  ComponentRegistry::Register<camorbit>("camorbit")
      .Field("target", &camorbit::target)
      .Field("distance", &camorbit::distance)
      .Field("xSpeed", &camorbit::xSpeed)
      .Field("ySpeed", &camorbit::ySpeed)
      .Field("yMinLimit", &camorbit::yMinLimit)
      .Field("yMaxLimit", &camorbit::yMaxLimit)
      .Field("MaxDist", &camorbit::MaxDist)
      .Field("MinDist", &camorbit::MinDist)
      .Field("speedPlavn", &camorbit::speedPlavn);
  // An empty `col` can still arrive from a scene; random_color::Start meets it with a warning.
  ComponentRegistry::Register<random_color>("random_color")
      .Field("body", &random_color::body)
      .Field("col", &random_color::col);
  // Only the interval is a setting; the running counter and the saved render settings are working
  // state of the component.
  ComponentRegistry::Register<zarkala>("zarkala").Field("count", &zarkala::count);
#ifdef RH_VISUALS_CAMCAR
  // Registered only when RH_VISUALS_CAMCAR is defined, the same switch that brings in its header.
  ComponentRegistry::Register<CamCar>("CamCar")
      .Field("car", &CamCar::car)
      .Field("target", &CamCar::target)
      .Field("distanceByCarManual", &CamCar::distanceByCarManual)
      .Field("distanceByCarAuto", &CamCar::distanceByCarAuto)
      .Field("DefaultFOV", &CamCar::DefaultFOV)
      .Field("lastzadcam", &CamCar::lastzadcam)
      .Field("LowPassFilterFactor", &CamCar::LowPassFilterFactor)
      .Field("x", &CamCar::x)
      .Field("y", &CamCar::y)
      .Field("x2", &CamCar::x2)
      .Field("y2", &CamCar::y2)
      .Field("speedPlavnAuto", &CamCar::speedPlavnAuto)
      .Field("speedPlavnManual", &CamCar::speedPlavnManual);
#endif
#ifdef RH_VISUALS_SKID

  // The name "skidMaterial" leads to the list of paths, not to the member of that name, which
  // holds loaded materials and is filled from the paths in skid::Start. Speeds, surface, contact
  // and skid state are left out because Update works them out.
  ComponentRegistry::Register<skid>("skid")
      .Field("skidAtF", &skid::skidAtF)
      .Field("skidAtS", &skid::skidAtS)
      .Field("sound", &skid::sound)
      .Field("particle3", &skid::particle3)
      .Field("particle2", &skid::particle2)
      .Field("particle1", &skid::particle1)
      .Field("particle0", &skid::particle0)
      .Field("whsound3", &skid::whsound3)
      .Field("whsound2", &skid::whsound2)
      .Field("whsound1", &skid::whsound1)
      .Field("whsound0", &skid::whsound0)
      .Field("markWidth", &skid::markWidth)
      .Field("center_smezchenie", &skid::center_smezchenie)
      .Field("skidMaterial", &skid::skidMaterialPaths);
#endif
}

namespace {
// The render settings the mirrors switch around their renders, as the frame ends with them.
class RenderSettingsReport : public EngineSystem {
 public:
  // By now the mirrors should have put the settings back, so a mirror render that failed to
  // restore them would show up in these two values.
  void EndFrame() override {
    Telemetry::Set("render.shadows", QualitySettings::shadows());
    Telemetry::Set("render.lodBias", QualitySettings::lodBias());
  }
};
}  // namespace

bool InstallVisuals(const AppOptions& options) {
  (void)options;
  RegisterVisualsComponents();
  // Static because the engine is handed a pointer to it, so it has to outlive this call. Its fixed
  // address also serves to recognise it below.
  static RenderSettingsReport report;
  bool present = false;
  // Searches the engine's own list instead of keeping a flag, so a second install adds no
  // duplicate, while an engine whose list was emptied gets the system again.
  for (EngineSystem* s : Engine::systems()) present = present || s == &report;
  if (!present) Engine::AddSystem(&report);
#ifdef RH_VISUALS_SKID
  // Car templates built before the skid type existed get their wheel effects now.
  for (int i = 0; i < kCarCount; ++i) {
    const std::string name = "car" + std::to_string(i);
    // Templates are looked up as "car0", "car1" and so on; a number without a template is passed
    // over.
    if (Templates::Has(name)) AttachWheelEffects(Templates::Get(name));
  }
  // Live rear-view mirrors on every player car.
  for (int i = 0; i < kCarCount; ++i) {
    const std::string name = "car" + std::to_string(i);
    // Changes the template itself. Glasses fitted by an earlier install are skipped inside
    // AttachMirrors.
    if (Templates::Has(name)) AttachMirrors(Templates::Get(name));
  }
#endif
  return true;
}

}  // namespace rh::game
