/*
 * Makes two state components known to the registry and puts the static game state back to its
 * start values.
 */
#include "game/state/state_module.h"

#include "game/state/money.h"
#include "game/state/save_progress.h"
#include "game/state/saver_adapter.h"
#include "game/state/selected_car.h"
#include "runtime/core/registry.h"

namespace rh::game {

void RegisterStateComponents() {
  ComponentRegistry::Register<save_progress>("save_progress");
  ComponentRegistry::Register<Money>("Money").Field("TextMoney", &Money::TextMoney);
}

void ResetStateForTests() {
  save_progress::ResetStatics();
  // Has to match the initialiser of numbcar in selected_car, or tests would start with another car
  // than a fresh process.
  selected_car::numbcar = 2;
  Money::klvmoney = 100000;
  SaverAdapter::ResetInstance();
}

}  // namespace rh::game
