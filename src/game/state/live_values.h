#pragma once
// Where save_progress::Save() finds the live game without knowing the components that hold it.
//
//   - The chase camera on the progress component's object implements progress_camera and names
//     the player's car; Save() takes the car's world position and Euler angles from it.
//   - On that car (the object or one of its children) the powertrain implements progress_fuel
//     (its kolvobnz) and the damage component progress_health (its hp).
//   - The warehouse network sets save_progress::ReadOrder once, to copy its order in progress.
//
// A missing piece leaves the matching saved values as they are.
#include <cstdint>

namespace rh {
class GameObject;
}

namespace rh::game {

class progress_camera {
 public:
  // The player's car object, or nullptr while there is none.
  virtual GameObject* ProgressCar() const = 0;

 protected:
  ~progress_camera() = default;
};

class progress_fuel {
 public:
  // Litres in the tank now.
  virtual float ProgressFuel() const = 0;

 protected:
  ~progress_fuel() = default;
};

class progress_health {
 public:
  // Health points now, 0 to 100.
  virtual float ProgressHealth() const = 0;

 protected:
  ~progress_health() = default;
};

// The order in progress as the progress file keeps it: windows as (point, window) number pairs.
struct saved_order {
  bool EstZakaz = false;
  int32_t zakaz_st_punkt = 0, zakaz_st_okno = 0;
  int32_t zakaz_fn_punkt = 0, zakaz_fn_okno = 0;
  float zakaz_distan = 0;  // metres
  int32_t zakaz_type = 0;
  int16_t zakaz_damage = 0;  // percent
  int32_t zakaz_ves = 0;     // kilograms
  int32_t zakaz_cost = 0;    // dollars
};

}  // namespace rh::game
