#pragma once
// Installs the game's subsystems: registers their component types, templates and scene builders,
// and applies the start-up options meant for them (such as the car of a direct town start).
#include "runtime/app/app.h"

namespace rh::game {
// False (with an error line) when an option cannot be honoured.
bool InstallGame(const AppOptions& options);
}  // namespace rh::game
