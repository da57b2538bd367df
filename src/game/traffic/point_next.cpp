/*
 * Copies the waypoint's world pose from its transform into plain fields.
 */
#include "game/traffic/point_next.h"

#include "runtime/core/transform.h"

namespace rh::game {

void pointNext::Record() {
  pos = transform().position();
  rot = transform().rotation();
}

}  // namespace rh::game
