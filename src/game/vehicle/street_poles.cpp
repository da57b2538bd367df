#include "game/vehicle/street_poles.h"

#include <cmath>

#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"

namespace rh::game {

void remake::Start() {
  if (!a) return;  // nothing to replace them with: the plain poles stay
  // The poles of the scene as it starts: a breakable pole that carries the tag itself must not
  // be replaced again and again.
  for (GameObject* pole : GameObject::FindGameObjectsWithTag("stolb")) {
    GameObject::Instantiate(a.get(), pole->transform().position(), pole->transform().rotation());
    pole->SetTag("AI");
    GameObject::Destroy(pole);
  }
}

void StolbBrok::OnJointBreak(float breakForce) {
  const bool lamp = static_cast<bool>(light);
  if (light) GameObject::Destroy(light.get());
  broken_ = true;
  Vec3 p = transform().position();
  Telemetry::Event("pole_broken", {{"pos", {p.x, p.y, p.z}}, {"force", breakForce}, {"lamp_out", lamp}});
}

void StolbBrok::Update() {
  if (!broken_ || fallen_) return;
  const float up = transform().TransformDirection(Vec3(0, 1, 0)).y;
  const float lean = std::acos(std::fmin(1.0f, std::fmax(-1.0f, up))) * kRad2Deg;
  if (lean < 60) return;
  fallen_ = true;
  Vec3 p = transform().position();
  Telemetry::Event("pole_fallen", {{"pos", {p.x, p.y, p.z}}, {"lean", lean}});
}

}  // namespace rh::game
