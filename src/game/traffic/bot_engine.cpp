/*
 * Reads the driver's command and the car's speed each frame and leaves torques and a steering
 * angle in its fields for the wheels to fetch.
 */
#include "game/traffic/bot_engine.h"

#include "game/traffic/bot_ai.h"
#include "game/traffic/traffic_rules.h"
#include "game/vehicle/realspeed.h"
#include "runtime/core/game_object.h"
#include "runtime/physics/rigidbody.h"

namespace rh::game {

void bot_engine::Start() {
  SKRrealspeed = gameObject()->GetComponent<realspeed>();
  SKRbot_AI = gameObject()->GetComponent<bot_AI>();
  SKRrigidbody = gameObject()->GetComponent<Rigidbody>();
  if (SKRrigidbody && com) SKRrigidbody->SetCenterOfMass(com->transform().localPosition());
}

void bot_engine::Update() {
  const bot_AI* ai = SKRbot_AI.get();
  Hor = ai ? ai->Horizon : 0;
  Ver = ai ? ai->Vertic : 0;
  sp = SKRrealspeed ? SKRrealspeed->spe : 0;
  const traffic_rules::torques t = traffic_rules::EngineTorques(Ver, sp, mot, brk);
  mottorq = t.mottorq;
  brktorq = t.brktorq;
  const bool lamp = t.brakeLights();
  // Touches the lamps only on a change; lampOn_ starts true, so a first frame without braking
  // switches them off.
  if (lamp != lampOn_) {
    lampOn_ = lamp;
    if (stopsign) stopsign->SetActive(lamp);
  }
  // Horizon -0.5 with str 45 gives -22.5 degrees.
  strangl = Hor * str;
}

}  // namespace rh::game
