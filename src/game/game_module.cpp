/*
 * Joins the subsystems into one game, taking in those whose module header the build can find. The
 * checks at the top define one RH_HAVE_ macro per subsystem, and the two functions below compile
 * their calls under these macros. InstallGame registers the component types first, then sets the
 * start car and runs the installers in a fixed order, gathering their results into one bool.
 */
#include "game/game_module.h"

#if __has_include("runtime/physics/physics_module.h")
#include "runtime/physics/physics_module.h"
// Defined only beside the include, so code under the macro has the header's declarations; an
// absent folder drops out at compile time without an error.
#define RH_HAVE_PHYSICS 1
#endif
#if __has_include("runtime/render/render_module.h")
#include "runtime/render/render_module.h"
#define RH_HAVE_RENDER 1
#endif
#if __has_include("runtime/audio/audio_module.h")
#include "runtime/audio/audio_module.h"
#define RH_HAVE_AUDIO 1
#endif
#if __has_include("runtime/gui/gui_module.h")
#include "runtime/gui/gui_module.h"
#define RH_HAVE_GUI 1
#endif
// Each subsystem folder offers "game/<folder>/<folder>_module.h" with Install<Folder>().
#if __has_include("game/state/state_module.h")
#include "game/state/selected_car.h"
#include "game/state/state_module.h"
#define RH_HAVE_STATE 1
#endif
#if __has_include("game/vehicle/vehicle_module.h")
#include "game/vehicle/vehicle_module.h"
#define RH_HAVE_VEHICLE 1
#ifdef RH_VEHICLE_COMPONENTS
#include "game/vehicle/vehicle_components.h"
#endif
#endif
#if __has_include("game/visuals/visuals_module.h")
#include "game/visuals/visuals_module.h"
#define RH_HAVE_VISUALS 1
#endif
#if __has_include("game/cargo/cargo_module.h")
#include "game/cargo/cargo_module.h"
#define RH_HAVE_CARGO 1
#endif
#if __has_include("game/navigation/navigation_module.h")
#include "game/navigation/navigation_module.h"
#define RH_HAVE_NAVIGATION 1
#endif
#if __has_include("game/traffic/traffic_module.h")
#include "game/traffic/traffic_module.h"
#define RH_HAVE_TRAFFIC 1
#endif
#if __has_include("game/environment/environment_module.h")
#include "game/environment/environment_module.h"
#define RH_HAVE_ENVIRONMENT 1
#endif
#if __has_include("game/ui/ui_module.h")
#include "game/ui/ui_module.h"
#define RH_HAVE_UI 1
#endif
#if __has_include("game/net/net_module.h") && defined(RH_NET_PLAY)
#include "game/net/net_module.h"
// The header alone is not enough here: without RH_NET_PLAY neither net call is compiled.
#define RH_HAVE_NET 1
#endif
// Each of these offers Register<Folder>Components() and bool Install<Folder>(const AppOptions&).

namespace rh::game {

void RegisterGameComponents() {
#ifdef RH_HAVE_PHYSICS
  RegisterPhysicsComponents();
#endif
#ifdef RH_HAVE_RENDER
  RegisterRenderComponents();
#endif
#ifdef RH_HAVE_AUDIO
  RegisterAudioComponents();
#endif
#ifdef RH_HAVE_GUI
  RegisterGuiComponents();
#endif
#ifdef RH_HAVE_STATE
  RegisterStateComponents();
#endif
#if defined(RH_HAVE_VEHICLE) && defined(RH_VEHICLE_COMPONENTS)
  // Registration needs both macros but InstallVehicle needs only the first, so a build without
  // RH_VEHICLE_COMPONENTS installs vehicles without registering their components here.
  RegisterVehicleComponents();
#endif
#ifdef RH_HAVE_VISUALS
  RegisterVisualsComponents();
#endif
#ifdef RH_HAVE_CARGO
  RegisterCargoComponents();
#endif
#ifdef RH_HAVE_NAVIGATION
  RegisterNavigationComponents();
#endif
#ifdef RH_HAVE_TRAFFIC
  RegisterTrafficComponents();
#endif
#ifdef RH_HAVE_ENVIRONMENT
  RegisterEnvironmentComponents();
#endif
#ifdef RH_HAVE_UI
  RegisterUiComponents();
#endif
#ifdef RH_HAVE_NET
  RegisterNetComponents();
#endif
}

bool InstallGame(const AppOptions& options) {
  bool ok = true;
  RegisterGameComponents();
#ifdef RH_HAVE_STATE
  // The start car is set ahead of InstallVehicle. Without the state folder, options.car is not
  // used in this function.
  if (options.car) ok = SetStartCar(*options.car) && ok;
#endif
#ifdef RH_HAVE_VEHICLE
  // The call stands to the left of &&, so it runs even when ok is already false. If cargo fails,
  // navigation and the rest are still installed and the result stays false; with ok on the left,
  // the first failure would skip them.
  ok = InstallVehicle(options) && ok;
#endif
#ifdef RH_HAVE_VISUALS
  ok = InstallVisuals(options) && ok;
#endif
#ifdef RH_HAVE_CARGO
  ok = InstallCargo(options) && ok;
#endif
#ifdef RH_HAVE_NAVIGATION
  ok = InstallNavigation(options) && ok;
#endif
#ifdef RH_HAVE_TRAFFIC
  ok = InstallTraffic(options) && ok;
#endif
#ifdef RH_HAVE_ENVIRONMENT
  ok = InstallEnvironment(options) && ok;
#endif
#ifdef RH_HAVE_UI
  ok = InstallUi(options) && ok;
#endif
#ifdef RH_HAVE_NET
  ok = InstallNet(options) && ok;
#endif
  (void)options;
  return ok;
}

}  // namespace rh::game
