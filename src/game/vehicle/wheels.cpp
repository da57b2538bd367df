#include "game/vehicle/wheels.h"

#include <cmath>

#include "game/vehicle/engine.h"
#include "game/vehicle/wheel_step.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/wheel_collider.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"

namespace rh::game {

void wheels::Start() {
  if (wheeltrans) wheelStartPos.y = wheeltrans->transform().localPosition().y;
  GameObject* host = wheelcolObject ? wheelcolObject.get() : gameObject();
  wheelcol = host->GetComponent<WheelCollider>();
  if (Transform* p = transform().parent()) {
    if (engine* e = p->gameObject()->GetComponent<engine>()) {
      e->nbswhs += 1;
      SKRengine = e;
    }
  }
  SKRskid = nullptr;
  for (auto& c : gameObject()->components())
    if (auto* s = dynamic_cast<tyre_slip*>(c.get())) SKRskid = s;
}

void wheels::Update() {
  WheelCollider* wc = wheelcol.get();
  if (!wc) return;
  const float dt = Time::Delta();
  engine* e = SKRengine.get();
  // 1. Torques and speed.
  if (!playerManager) {
    rpm = wc->rpm();
    if (e) {
      if (privod) {
        e->nbsprivwhs += 1;
        wc->motorTorque = e->mottorq;
      }
      brek = WheelBrake(tormoz, ruchn, e->brktorq, e->sptorq);
      wc->brakeTorque = brek;
      whSpeed = WheelSpeed(wc->radius, rpm);
      if (privod) e->sumspdprivwhs += whSpeed;
      if (povorot) wc->steerAngle = e->strangl;
    }
  } else {
    size_t i = static_cast<size_t>(wheelID);
    rpm = i < playerManager->wheelRpm.size() ? playerManager->wheelRpm[i] : 0;
    if (povorot) wc->steerAngle = playerManager->steeringAngle;
  }
  // 2. Spin.
  rot = SpinStep(rot, rpm, rightleft, dt);
  // 3. Model orientation: mirrored wheels (turned about y) spin the other way round their axis.
  const Transform& self = transform();
  const bool mirrored = self.localRotation().y != 0;
  const float z = mirrored ? startZ + rot : startZ - rot;
  if (wheeltrans) {
    if (povorot) {
      float a = wc->steerAngle;
      float y = self.localScale().x > 0 ? startY + a : startY - a;
      wheeltrans->transform().SetLocalEulerAngles({startX, y, z});
      if (wheeltormdisc) wheeltormdisc->transform().SetLocalEulerAngles({0, a, 0});
    } else {
      wheeltrans->transform().SetLocalEulerAngles({startX, startY, z});
    }
    // 4. Suspension of the model.
    Transform& m = wheeltrans->transform();
    Vec3 p = m.localPosition();
    WheelHit hit;
    if (wc->GetGroundHit(&hit)) {
      float d = glm::dot(m.position() - hit.point, self.up());
      p.y = p.y - (d - wc->radius);
    } else {
      p.y = wheelStartPos.y;
    }
    m.SetLocalPosition(p);
  }
  // 5-6. Ground and surface.
  ProbeGround();
  surface_grip g = GripOf(materialInd, frictionIntens);
  frictionIntens = g.frictionIntens;
  dmprate = g.dmprate;
  wc->wheelDampingRate = dmprate;
  // 7. Grip: slip in one direction weakens the other. Without a skid component the wheel reads
  // the slip of its own ground contact.
  float fwdSlip = 0, sideSlip = 0;
  if (SKRskid) {
    fwdSlip = SKRskid->currentFrictionValue;
    sideSlip = SKRskid->currentSidewaysValue;
  } else if (WheelHit hit; wc->GetGroundHit(&hit)) {
    fwdSlip = std::fabs(hit.forwardSlip);
    sideSlip = std::fabs(hit.sidewaysSlip);
  }
  wc->forwardStiffness = GripStiffness(frict, frictionIntens, sideSlip);
  wc->sidewaysStiffness = GripStiffness(frict, frictionIntens, fwdSlip);
}

void wheels::ProbeGround() {
  // The physics wheel cast this ray (down from the mount, radius plus travel long) in the last
  // step; its hit is the ground under the wheel.
  GetGround = false;
  WheelHit hit;
  if (!wheelcol->GetGroundHit(&hit)) return;
  GetGround = true;
  GameObject* ground = hit.collider ? hit.collider->gameObject() : nullptr;
  if (!ground) return;
  if (auto* terr = ground->GetComponent<terrain_surface>()) {
    materialInd = terr->GetMaterialIndex(hit.point);
    return;
  }
  // A hit object with no renderer (an invisible collider) counts as road.
  materialName.clear();
  if (MeshRenderer* r = ground->GetComponent<MeshRenderer>())
    if (auto m = r->material()) materialName = m->name;
  materialInd = SurfaceFromMaterialName(materialName);
}

}  // namespace rh::game
