/*
 * Caches the body's Rigidbody at start and measures velocity along the car's forward axis; without
 * a Rigidbody, Speed keeps its last value and spe goes on rounding it.
 */
#include "game/vehicle/realspeed.h"

#include "game/vehicle/speed_smoke.h"
#include "runtime/core/game_object.h"
#include "runtime/core/text_format.h"
#include "runtime/physics/rigidbody.h"

namespace rh::game {

void realspeed::Start() { SKRrigidbody = gameObject()->GetComponent<Rigidbody>(); }

void realspeed::FixedUpdate() {
  if (Rigidbody* rb = SKRrigidbody.get()) Speed = SpeedUnits(rb->velocity(), transform().forward());
}

void realspeed::Update() { spe = text::RoundToEven(Speed); }

}  // namespace rh::game
