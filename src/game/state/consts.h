#pragma once
// Game-wide constants: the cars the player can own and the prices of fuel and repairs.
// Car numbers run from 0 to KolvoCar - 1 and index every per-car array.
#include <array>
#include <cstdint>

namespace rh::game {

struct consts {
  // Number of cars; the length of every per-car array.
  static constexpr int32_t KolvoCar = 3;
  // Empty weight of each car, kilograms; the body's mass is (cargo + weightCar[car]) / 10.
  static constexpr std::array<int32_t, KolvoCar> weightCar = {2100, 1200, 3500};
  // Heaviest cargo an offer may carry for each car, kilograms (exclusive upper bound of the draw).
  static constexpr std::array<int32_t, KolvoCar> MaxWeightCar = {1500, 750, 4500};
  // Dollars per litre of fuel.
  static constexpr float StoimBenzLitr = 50;
  // Refuelling speed, litres per second.
  static constexpr float SpeedZapravki = 3;
  // Dollars per point of health; a repair costs (100 - health) * StoimRemont.
  static constexpr float StoimRemont = 100;

  static constexpr bool IsCar(int32_t car) { return car >= 0 && car < KolvoCar; }
};

}  // namespace rh::game
