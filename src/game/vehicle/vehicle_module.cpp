/*
 * Loads the settings of every car at install and hands them out by number. Loaded() builds its
 * array on first use, so CarSettings() called before InstallVehicle() returns default settings.
 */
#include "game/vehicle/vehicle_module.h"

#include <array>

#include "runtime/core/log.h"
#include "runtime/core/paths.h"

#ifdef RH_VEHICLE_COMPONENTS
#include "game/vehicle/car_templates.h"
#include "game/vehicle/vehicle_components.h"
#endif

namespace rh::game {

namespace {
std::array<car_settings, kCarCount>& Loaded() {
  static std::array<car_settings, kCarCount> cars;
  return cars;
}
}  // namespace

car_settings LoadCarSettings(int car) {
  car_settings c = LoadCarFile(Paths::ContentFile("cars/car" + std::to_string(car) + ".json"));
  // A file with no name, or just "car", yields car0, car1 and so on.
  if (c.name.empty() || c.name == "car") c.name = "car" + std::to_string(car);
  return c;
}

const car_settings& CarSettings(int car) {
  // A number out of range falls back to car 0 instead of indexing past the array.
  if (car < 0 || car >= kCarCount) car = 0;
  return Loaded()[static_cast<size_t>(car)];
}

bool InstallVehicle(const AppOptions& options) {
  for (int i = 0; i < kCarCount; ++i) Loaded()[static_cast<size_t>(i)] = LoadCarSettings(i);
#ifdef RH_VEHICLE_COMPONENTS
  RegisterVehicleComponents();
  for (int i = 0; i < kCarCount; ++i) BuildCarTemplate(i, Loaded()[static_cast<size_t>(i)], options.headless);
#else
  Log::Info("vehicle: built without physics or renderer; no car templates");
#endif
  return true;
}

}  // namespace rh::game
