#pragma once
// Installs network play in the game: registers its scene components by the game's names and
// applies this run's network options (--join, --host, --username, --net-screen, --lan-addresses).
#include "runtime/app/app.h"

namespace rh::game {
// Registers the component types alone (the world generator checks its scenes against them).
void RegisterNetComponents();
// Returns true; idempotent.
bool InstallNet(const AppOptions& options);
}  // namespace rh::game
