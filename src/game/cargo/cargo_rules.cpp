/*
 * Holds the arithmetic, texts and random draws behind an offer, with no access to scene objects.
 * Sklads::GetZakaz uses the draws to make an offer, and the order screens use the price and text
 * functions to show it. The draws depend on the shared random generator; the price and texts
 * depend on their arguments alone.
 */
#include "game/cargo/cargo_rules.h"

#include <cmath>
#include <limits>

#include "game/state/consts.h"
#include "runtime/core/random.h"
#include "runtime/core/text_format.h"

namespace rh::game::cargo {

// For 999.9 m, damage 40 and 6000 kg: 999 * 21 = 20979, times 3 is 62937, divided by 5 gives
// 12587.
int32_t Price(float distance, int32_t damage, int32_t weight) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  double d = std::isnan(distance) ? 0.0 : std::trunc(static_cast<double>(distance));
  // The limits are tested before the cast, because converting a double outside the integer's range
  // is undefined.
  int64_t metres = d > static_cast<double>(kMax) ? kMax : d < static_cast<double>(kMin) ? kMin : static_cast<int64_t>(d);
  // 64-bit steps give the 32-bit results wherever those do not overflow.
  int64_t p = metres * (damage / 2 + 1);
  p = p * (weight / 3000 + 1);
  p = p / 5;
  return static_cast<int32_t>(p > kMax ? kMax : p < kMin ? kMin : p);
}

std::string WindowLine(const std::vector<std::string>& towns, int32_t ntown, int32_t npunkt, int32_t nokno) {
  std::string town = ntown >= 0 && static_cast<size_t>(ntown) < towns.size() ? towns[static_cast<size_t>(ntown)] : "";
  return town + "  Point №" + text::FormatInt(npunkt) + "  Window №" + text::FormatInt(nokno);
}

std::string DistanceText(float metres) { return text::FormatInt(text::Truncate(metres)) + " m"; }
std::string DamageText(int32_t damage) { return text::FormatInt(damage) + "%"; }
std::string WeightText(int32_t kg) { return text::FormatInt(kg) + "kg"; }
std::string CostText(int32_t dollars) { return text::FormatInt(dollars) + "$"; }

// Collects indices, not point numbers: for points {1, 1, 2, 3} and own 1 the candidates are 2 and
// 3, and the result can index the caller's window list directly.
int DrawDestination(const std::vector<int32_t>& points, int32_t own) {
  std::vector<int> others;
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i] != own) others.push_back(static_cast<int>(i));
  if (others.empty()) return -1;
  return others[static_cast<size_t>(Random::Range(0, static_cast<int>(others.size())))];
}

int32_t DrawWeight(int32_t car) {
  // A number that is no car uses the limit of car 0, which keeps the table index in range.
  int32_t limit = consts::MaxWeightCar[static_cast<size_t>(consts::IsCar(car) ? car : 0)];
  return Random::Range(100, limit);
}

}  // namespace rh::game::cargo
