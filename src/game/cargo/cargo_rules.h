#pragma once
// The rules of the job loop without the scene: the cargo and town tables, the price of an
// offer, the texts of the order screens and the draw of an offer's destination.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rh::game::cargo {

inline constexpr int kCargoKinds = 10;
// Cargo names and damage ratings (percent), by cargo index.
inline const std::array<const char*, kCargoKinds> kTypes = {
    "Toys", "Furniture", "Dishes", "Food", "Wood", "Plywood", "Electrical goods", "Glass", "Hay", "Auto parts"};
inline constexpr std::array<int16_t, kCargoKinds> kDamages = {40, 30, 70, 50, 15, 15, 80, 100, 5, 35};
// Town names by ntown, the same in both languages.
inline const std::array<const char*, 3> kTowns = {"Maintown", "Intercity", "Secondtown"};

// Price in dollars: (distance truncated) x (damage / 2 + 1) x (weight / 3000 + 1) / 5, integer
// arithmetic left to right, every division truncating. Beyond the 32-bit range (a distance no
// world has) the price stops at the largest one.
int32_t Price(float distance, int32_t damage, int32_t weight);

// "Maintown  Point №3  Window №2"; a town index outside the table shows no town name.
std::string WindowLine(const std::vector<std::string>& towns, int32_t ntown, int32_t npunkt, int32_t nokno);
std::string DistanceText(float metres);  // "999 m"
std::string DamageText(int32_t damage);  // "40%"
std::string WeightText(int32_t kg);      // "1499kg"
std::string CostText(int32_t dollars);   // "25173$"

// Index into `points` (the point number of every window) of a destination drawn uniformly among
// the windows at another point than `own`; -1 when every window stands at `own`.
int DrawDestination(const std::vector<int32_t>& points, int32_t own);
// Weight of an offer for car `car`: 100 up to and excluding the car's cargo limit, kilograms.
int32_t DrawWeight(int32_t car);

}  // namespace rh::game::cargo
