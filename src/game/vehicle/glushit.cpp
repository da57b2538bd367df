/*
 * Passes the engine's sound factor and the car's speed through SmokeLook every frame and writes
 * the result to the particle emitter. Start looks for both sources on the direct parent, so this
 * object must sit immediately below the car body.
 */
#include "game/vehicle/glushit.h"

#include "game/vehicle/engine.h"
#include "game/vehicle/realspeed.h"
#include "game/vehicle/speed_smoke.h"
#include "runtime/core/game_object.h"
#include "runtime/render/particle_system.h"

namespace rh::game {

void glushit::Start() {
  if (part) SKRparticlesystem = part->GetComponent<ParticleSystem>();
  if (Transform* p = transform().parent()) {
    SKRengine = p->gameObject()->GetComponent<engine>();
    SKRrealspeed = p->gameObject()->GetComponent<realspeed>();
  }
}

void glushit::Update() {
  ParticleSystem* ps = SKRparticlesystem.get();
  if (!ps || !SKRengine) return;
  gl = SKRengine->glush;
  // Without a realspeed component the car counts as standing still.
  smoke_look s = SmokeLook(gl, SKRrealspeed ? SKRrealspeed->spe : 0);
  ps->startSize = s.startSize;
  ps->startSpeed = s.startSpeed;
  // The emitter's colour is read back first, so only its alpha changes.
  b = ps->startColor;
  b.a = s.alpha;
  ps->startColor = b;
}

}  // namespace rh::game
