#pragma once
// Computer traffic in the town: lane waypoints (pointNext), the spawner of the two pools
// (bot_spawn), the traffic driver (bot_AI, bot_engine, bot_wheels), the junction rules and the
// traffic lights (Svetofor). The scene holds them all; nothing is added after it loads.
#include "runtime/app/app.h"

namespace rh::game {

void RegisterTrafficComponents();
// Registers the components; idempotent. Returns true.
bool InstallTraffic(const AppOptions& options);

}  // namespace rh::game
