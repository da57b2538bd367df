/*
 * Completes a car scene on load through a listener that passes the scene index to
 * CompleteCarScene(). Scenes other than 1 and 2, and those with a spawner, are left alone. The
 * camera is fitted out first and the spawner comes last, holding the camera so that spawn can
 * point it at the new car.
 */
#include "game/vehicle/town_setup.h"

#include "game/vehicle/car_links.h"
#include "game/vehicle/control.h"
#include "game/vehicle/spawn.h"
#include "game/vehicle/street_poles.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"

namespace rh::game {

namespace {

// Adds a registered component type to `go` unless something of that name is there already.
void Ensure(GameObject* go, const char* typeName) {
  // A type name that was not registered is skipped silently, so the rest of the scene still gets
  // completed.
  if (!go || !ComponentRegistry::Find(std::string(typeName))) return;
  for (auto& c : go->components())
    if (ComponentRegistry::NameOf(*c) == typeName) return;
  if (auto c = ComponentRegistry::Create(typeName)) go->AttachComponent(std::move(c));
}

}  // namespace

void CompleteCarScene(int scene) {
  if (scene != 1 && scene != 2) return;
  if (GameObject::FindObjectOfType<spawn>(true)) return;
  GameObject* cam = GameObject::FindWithTag("MainCamera");
  GameObject* place = GameObject::Find(scene == 2 ? "StartPosition" : "Garage");
  Log::Info("vehicle: the scene has no car spawner; adding one");
  if (cam) {
    Ensure(cam, "save_progress");
    if (scene == 2) {
      Ensure(cam, "CamCar");
      if (!cam->GetComponent<control>()) cam->AddComponent<control>();
    }
  }
  if (scene == 2 && !GameObject::FindObjectOfType<remake>(true)) {
    if (GameObject* pole = Templates::Has("stolb_brok") ? Templates::Get("stolb_brok") : nullptr) {
      GameObject* r = GameObject::Create("PoleRemake");
      r->AddComponent<remake>()->a = pole;
    }
  }
  GameObject* s = GameObject::Create("CarSpawner");
  // Only the garage uses this pose for the car; in the town, spawn takes the saved one.
  if (place) s->transform().SetPositionAndRotation(place->transform().position(), place->transform().rotation());
  auto* sp = s->AddComponent<spawn>();
  sp->cam = cam;
}

void InstallTownSetup() {
  SceneManager::AddLoadedListener([](int index) { CompleteCarScene(index); });
}

}  // namespace rh::game
