/*
 * Turns a collider into a zone_visit: a null, ownerless or untagged collider gives the empty
 * default, and a car without a realspeed never counts as standing.
 */
#include "game/cargo/standing.h"

#include "game/vehicle/realspeed.h"
#include "runtime/core/game_object.h"
#include "runtime/physics/collider.h"

namespace rh::game {

zone_visit Visit(const Collider* other) {
  zone_visit v;
  if (!other || !other->gameObject() || !other->gameObject()->CompareTag("Player")) return v;
  v.car = other->gameObject();
  const realspeed* speed = v.car->GetComponent<realspeed>();
  v.standing = speed && speed->spe == 0;
  return v;
}

}  // namespace rh::game
