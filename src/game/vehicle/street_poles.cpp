#include "game/vehicle/street_poles.h"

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

void StolbBrok::OnJointBreak(float) {
  if (light) GameObject::Destroy(light.get());
}

}  // namespace rh::game
