/*
 * Keeps the car in the scene in step with numbcar. Start() and Update() both end in
 * CheckAndSpawn(), which returns at once while lastnumbcar equals numbcar, so polling each frame
 * costs one comparison. On a change the old car is destroyed, a template is copied, the chase
 * camera and paint components are told, and lastnumbcar is set so that the work is not repeated.
 */
#include "game/vehicle/spawn.h"

#include "game/state/consts.h"
#include "game/state/save_progress.h"
#include "game/vehicle/car_links.h"
#include "game/vehicle/engine.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"

namespace rh::game {

namespace {
void SetChild(GameObject* root, const char* name, bool on) {
  if (Transform* t = root->transform().Find(name)) t->gameObject()->SetActive(on);
}
}  // namespace

void spawn::Start() {
  if (SceneManager::ActiveSceneIndex() == kGarageScene) numbcar = save_progress::currentCarID;
  CheckAndSpawn();
}

void spawn::Update() { CheckAndSpawn(); }

void spawn::MakeExhibit(GameObject* root) {
  // SetChild() skips a name the car lacks, so a template need not have every lamp.
  for (const char* off : {"zvuk", "glushit", "Canvas", "svet_gabarit", "svet_only_gabarit",
                          "svet_blizh", "svet_daln", "povorL", "povorR", "stop", "zad"})
    SetChild(root, off, false);
  for (const char* on : {"svet_off", "povorL_off", "povorR_off", "stop_off", "zad_off"})
    SetChild(root, on, true);
  if (engine* e = root->GetComponent<engine>()) e->SetEnabled(false);
}

void spawn::CheckAndSpawn() {
  if (lastnumbcar == numbcar) return;
  if (!consts::IsCar(numbcar)) {
    // A number outside the cars would index past every per-car array.
    Log::Error("spawn: car number " + std::to_string(numbcar) + " is not a car; showing car 0");
    numbcar = 0;
    // Car 0 may already be on show; making it again would only replace it with a copy.
    if (lastnumbcar == numbcar) return;
  }
  if (lastcar) GameObject::Destroy(lastcar.get());
  // Only a list shorter than KolvoCar is filled, and slots already set keep their template. With
  // the first two of three slots given, only the third is fetched, as "car2".
  if (car.size() < static_cast<size_t>(consts::KolvoCar)) {
    car.resize(static_cast<size_t>(consts::KolvoCar));
    for (int i = 0; i < consts::KolvoCar; ++i)
      if (!car[static_cast<size_t>(i)]) car[static_cast<size_t>(i)] = Templates::Get("car" + std::to_string(i));
  }
  GameObject* tmpl = car[static_cast<size_t>(numbcar)].get();
  if (!tmpl) {
    Log::Error("spawn: no template for car " + std::to_string(numbcar));
    // Recording the number even on failure keeps Update() from logging the same error every frame.
    lastnumbcar = numbcar;
    return;
  }
  const int scene = SceneManager::ActiveSceneIndex();
  GameObject* made = nullptr;
  if (scene == kGarageScene) {
    made = GameObject::Instantiate(tmpl, transform().position(), transform().rotation());
    MakeExhibit(made);
  } else {
    Vec3 pos(save_progress::posx, save_progress::posy, save_progress::posz);
    Quat rot = EulerToQuat({save_progress::rotx, save_progress::roty, save_progress::rotz});
    made = GameObject::Instantiate(tmpl, pos, rot);
  }
  if ((scene == 2 || scene == 3) && cam) {
    for (auto& c : cam->components())
      if (auto* f = dynamic_cast<car_follower*>(c.get())) f->FollowCar(made);
  }
  clone = lastcar = made;
  lastnumbcar = numbcar;
  Telemetry::Event("car_spawned", {{"car", numbcar}, {"scene", scene}});
  // The paint component may sit anywhere in the scene; it reloads the new car's colours.
  Scene::Current().ForEachObject(false, [](GameObject* go) {
    for (auto& c : go->components())
      if (auto* p = dynamic_cast<car_paint*>(c.get())) p->Read();
    return true;
  });
}

}  // namespace rh::game
