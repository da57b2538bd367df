#pragma once
// The car the player drives now, spawn.numbcar. The car spawner `spawn` derives from
// selected_car, so spawn::numbcar and selected_car::numbcar name the same static.
#include <cstdint>

namespace rh::game {

struct selected_car {
  // 0 to consts::KolvoCar - 1. Indexes save_progress::bnz / hp, the car weights, the car templates
  // and the camera distances. 2 at process start; the garage sets it to
  // save_progress::currentCarID.
  static inline int32_t numbcar = 2;
};

// Chooses the car for a town started directly (the command line's --car). Accepts 0 to 2; any other
// number logs an error, leaves numbcar unchanged and returns false.
bool SetStartCar(int car);

}  // namespace rh::game
