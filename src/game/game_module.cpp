#include "game/game_module.h"

// Each subsystem folder offers "game/<folder>/<folder>_module.h" with Install<Folder>().
#if __has_include("game/state/state_module.h")
#include "game/state/selected_car.h"
#include "game/state/state_module.h"
#define RH_HAVE_STATE 1
#endif
#if __has_include("game/vehicle/vehicle_module.h")
#include "game/vehicle/vehicle_module.h"
#define RH_HAVE_VEHICLE 1
#endif
#if __has_include("game/visuals/visuals_module.h")
#include "game/visuals/visuals_module.h"
#define RH_HAVE_VISUALS 1
#endif

namespace rh::game {

bool InstallGame(const AppOptions& options) {
  bool ok = true;
#ifdef RH_HAVE_STATE
  RegisterStateComponents();
  if (options.car) ok = SetStartCar(*options.car) && ok;
#endif
#ifdef RH_HAVE_VEHICLE
  ok = InstallVehicle(options) && ok;
#endif
#ifdef RH_HAVE_VISUALS
  ok = InstallVisuals(options) && ok;
#endif
  (void)options;
  return ok;
}

}  // namespace rh::game
