#pragma once
// The road graph, the GPS route and the minimap: component types for the scene files.
#include "runtime/app/app.h"

namespace rh::game {

// Registers minimap_checkpoints, minimap_gps, minimap and minimap_points.
void RegisterNavigationComponents();
// Nothing to set up beyond the registry; idempotent.
bool InstallNavigation(const AppOptions& options);

}  // namespace rh::game
