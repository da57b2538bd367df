/*
 * Stores a requested car number in the shared static only after checking its range, so a rejected
 * number leaves the earlier choice standing.
 */
#include "game/state/selected_car.h"

#include <string>

#include "game/state/consts.h"
#include "runtime/core/log.h"

namespace rh::game {

bool SetStartCar(int car) {
  if (!consts::IsCar(car)) {
    Log::Error("There is no car " + std::to_string(car) + " (cars are 0 to " +
               std::to_string(consts::KolvoCar - 1) + "); starting with car " +
               std::to_string(selected_car::numbcar));
    return false;
  }
  selected_car::numbcar = car;
  return true;
}

}  // namespace rh::game
