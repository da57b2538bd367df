/*
 * Caches the node's world position, from which minimap_gps builds its search graph.
 */
#include "game/navigation/minimap_checkpoints.h"

#include "runtime/core/game_object.h"

namespace rh::game {

void minimap_checkpoints::Awake() { pos = transform().position(); }
void minimap_checkpoints::Start() { pos = transform().position(); }

}  // namespace rh::game
