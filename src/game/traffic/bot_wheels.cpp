/*
 * Passes the engine's values to the physics wheel, then poses the visible wheel from that wheel's
 * speed, angle and ground contact.
 */
#include "game/traffic/bot_wheels.h"

#include "game/traffic/bot_engine.h"
#include "game/traffic/traffic_rules.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/physics/wheel_collider.h"

namespace rh::game {

void bot_wheels::Start() {
  if (wheeltrans) wheelStartPos = wheeltrans->transform().localPosition();
  if (Transform* parent = transform().parent()) SKRengine = parent->gameObject()->GetComponent<bot_engine>();
}

void bot_wheels::Update() {
  WheelCollider* wc = wheelcol.get();
  const bot_engine* e = SKRengine.get();
  if (!wc || !e) return;
  if (privod) wc->motorTorque = e->mottorq;
  if (tormoz) wc->brakeTorque = e->brktorq;
  if (povorot) wc->steerAngle = e->strangl;
  rot = traffic_rules::WheelSpin(rot, wc->rpm(), Time::Delta(), rightleft);
  if (!wheeltrans) return;
  Transform& vis = wheeltrans->transform();
  const Transform& self = transform();
  const float y = traffic_rules::WheelYaw(startY, povorot, wc->steerAngle, self.localScale().x);
  const float z = self.localRotation().y != 0 ? startZ + rot : startZ - rot;
  vis.SetLocalEulerAngles({startX, y, z});
  Vec3 lp = vis.localPosition();
  WheelHit h;
  if (wc->GetGroundHit(&h)) {
    // The height of the visible wheel's centre over the contact point, measured along this
    // object's up axis. The next line shifts the wheel by the difference to the radius: 0.35 with
    // radius 0.3 lowers it by 0.05.
    const float along = glm::dot(vis.position() - h.point, self.up());
    lp.y -= along - wc->radius;
  } else {
    // Off the ground the wheel returns to its rest height, so it does not keep the last contact's
    // offset.
    lp.y = wheelStartPos.y;
  }
  vis.SetLocalPosition(lp);
}

}  // namespace rh::game
