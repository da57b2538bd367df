#pragma once
// Warehouses and orders, the order screens, fuel stations and repair shops: component types and
// screen methods for the scene files, and the order's place in the progress file.
#include "runtime/app/app.h"

namespace rh::game {

// Registers Sklads, Sklad, Gruz, openskladmenu, endzakazmenu, Zapravka, ZapravkaButton, STO,
// STOButton and trigger_light, and the buttons' methods AccessZakaz, EndZakaz, ZapravlBenz and
// STOwork.
void RegisterCargoComponents();
// Lets save_progress::Save copy the order in progress (save_progress::ReadOrder); idempotent.
bool InstallCargo(const AppOptions& options);

}  // namespace rh::game
