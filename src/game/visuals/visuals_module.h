#pragma once
// Installs the cameras and vehicle visuals: registers their component types by the game's names.
#include "runtime/app/app.h"

namespace rh::game {
// Registers the component types alone (the world generator checks its scenes against them).
void RegisterVisualsComponents();
// Returns true; idempotent (call again after Engine::ResetForTests()).
bool InstallVisuals(const AppOptions& options);
}  // namespace rh::game
