#pragma once
// The player's car. InstallVehicle registers the car's component types with the component
// registry and builds the car templates "car0", "car1" and "car2" from data/cars (tuning) and
// meshes made in code. The spawner makes the car of spawn.numbcar from them.
#include "game/vehicle/car_settings.h"
#include "runtime/app/app.h"

namespace rh::game {

inline constexpr int kCarCount = 3;

bool InstallVehicle(const AppOptions& options);

// The tuning the templates were built from (loaded again by each install); car 0 to 2, anything
// else gives car 0. The chase camera takes its per-car distances from here.
const car_settings& CarSettings(int car);
// Loads data/cars/car<N>.json from the content folder, else from the source tree.
car_settings LoadCarSettings(int car);

}  // namespace rh::game
