/*
 * Copies the saved money into the live value at start, then each frame shows it as text and
 * reports it to telemetry.
 */
#include "game/state/money.h"

#include <cmath>
#include <limits>

#include "game/state/save_progress.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/text_format.h"

namespace rh::game {

std::string Money::MoneyText(float money) {
  // Values beyond 64 bits show the nearest one that fits, NaN shows 0.
  double whole = std::trunc(static_cast<double>(money));
  int64_t shown = 0;
  // 2^63 is one more than int64_t holds, so the cast runs only below it; NaN fails both
  // comparisons and keeps 0.
  if (whole >= 0x1p63)
    shown = std::numeric_limits<int64_t>::max();
  else if (whole >= -0x1p63)
    shown = static_cast<int64_t>(whole);
  else if (!std::isnan(whole))
    shown = std::numeric_limits<int64_t>::min();
  return text::FormatInt(shown) + "$";
}

void Money::Start() { klvmoney = save_progress::money; }

void Money::Update() {
  if (TextMoney) TextMoney->text = MoneyText(klvmoney);
  Telemetry::Set("money", klvmoney);
}

}  // namespace rh::game
