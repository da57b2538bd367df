#pragma once
// Installs the sky and world details: registers their component types by the game's names, takes
// the day-night clock's command-line overrides, holds the main camera where --camera puts it and
// reports the environment to the telemetry after each frame's render ("env.*", "car.wheels").
// The options file is read when the garage or the town loads.
#include "runtime/app/app.h"

namespace rh::game {
// Registers the component types alone (the world generator checks its scenes against them).
void RegisterEnvironmentComponents();
// Returns true; idempotent (call again after Engine::ResetForTests()).
bool InstallEnvironment(const AppOptions& options);
}  // namespace rh::game
