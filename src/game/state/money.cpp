#include "game/state/money.h"

#include <cmath>
#include <limits>

#include "game/state/save_progress.h"
#include "runtime/core/text_format.h"

namespace rh::game {

std::string Money::MoneyText(float money) {
  double whole = std::trunc(static_cast<double>(money));
  int64_t shown = 0;
  // Out-of-range values show the nearest whole number that fits rather than garbage.
  if (std::isnan(whole)) shown = 0;
  else if (whole >= 9.2233720368547758e18) shown = std::numeric_limits<int64_t>::max();
  else if (whole <= -9.2233720368547758e18) shown = std::numeric_limits<int64_t>::min();
  else shown = static_cast<int64_t>(whole);
  return text::FormatInt(shown) + "$";
}

void Money::Start() { klvmoney = save_progress::money; }

void Money::Update() { TextMoney = MoneyText(klvmoney); }

}  // namespace rh::game
