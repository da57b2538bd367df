#pragma once
// Installs the game's subsystems: registers their component types, templates and scene builders,
// and applies the start-up options meant for them (such as the car of a direct town start).
#include "runtime/app/app.h"

namespace rh::game {
// False (with an error line) when an option cannot be honoured. Every component type is
// registered before it returns, so the first scene loads with the whole registry.
bool InstallGame(const AppOptions& options);
// Registers every component type a scene file may hold, the engine's and the game's, with no
// other side effect: the game calls it first, and the world generator checks what it writes
// against it.
void RegisterGameComponents();
}  // namespace rh::game
