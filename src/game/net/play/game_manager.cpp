/*
 * Keeps the table of players in the scene and turns spawn and disconnect messages into game
 * objects. SpawnPlayer splits by id: SpawnLocal adds network components to the car already being
 * driven and starts its periodic sending, while SpawnRemote instantiates a car model and connects
 * its parts to the PlayerManager's state. The client handlers later write into that state through
 * Find, and the engine, lights and wheels hold the same state. A player enters `players` only at
 * the end of a successful spawn, so updates for one that failed to spawn find no record.
 */
#include "game/net/play/game_manager.h"

#include <cstring>

#include "game/net/play/net_objects.h"
#include "game/net/play/player_manager.h"
#include "game/state/selected_car.h"
#include "game/vehicle/engine.h"
#include "game/vehicle/lights.h"
#include "game/vehicle/wheels.h"
#include "game/visuals/zarkala.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/gui/graphic.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#ifdef RH_VISUALS_SKID
#include "game/visuals/skid.h"
#endif

namespace rh::game::Multiplayer {

// Finds the own car through the car_follower that follows it, not by name or tag. The callback
// returns true until a car is found; nullptr means that nothing is being followed yet.
GameObject* LocalCar() {
  GameObject* car = nullptr;
  Scene::Current().ForEachObject(false, [&](GameObject* go) {
    for (auto& c : go->components())
      if (auto* f = dynamic_cast<car_follower*>(c.get()); f && f->FollowedCar()) car = f->FollowedCar();
    return car == nullptr;
  });
  return car;
}

namespace {

void PaintBody(GameObject* car, const std::shared_ptr<Material>& bodyMaterial, const Color& color) {
  for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true)) {
    std::vector<std::shared_ptr<Material>> list = r->sharedMaterials();
    bool changed = false;
    for (auto& m : list) {
      if (!m || m->name != GameManager::kBodyMaterialName) continue;
      // A fresh copy per slot keeps the colour on this car; colouring the shared material would
      // repaint whatever else uses it.
      auto paint = bodyMaterial ? std::make_shared<Material>(*bodyMaterial) : std::make_shared<Material>(*m);
      // The name is restored because the copy may come from a differently named material, and this
      // name is how body slots are recognised.
      paint->name = GameManager::kBodyMaterialName;
      paint->SetColor(color);
      m = std::move(paint);
      changed = true;
    }
    // The loop worked on a copy of the material list, so the renderer gets it back here, and only
    // if a slot changed.
    if (changed) r->SetSharedMaterials(std::move(list));
  }
}

}  // namespace

void GameManager::Awake() {
  if (Instance && Instance.get() != this) {
    Log::Info("Instance alredy exists, destroying old object");
    GameObject::Destroy(static_cast<Component*>(Instance.get()));
  }
  Instance = this;
}

void GameManager::OnDestroy() {
  // The test matters when Awake has replaced this manager: its later destruction must not clear
  // the reference to the new one.
  if (Instance.get() == this) Instance = nullptr;
}

// Gives nullptr for an unknown id and also for an entry whose reference is empty, so SpawnPlayer
// may fill such an entry again.
PlayerManager* GameManager::Find(int32_t id) const {
  auto it = players.find(id);
  return it == players.end() ? nullptr : it->second.get();
}

bool GameManager::SpawnPlayer(int32_t _id, const std::string& _username, int32_t _spawnCarNumber,
                              const Color& _bodyColor, int32_t _light, int32_t _turnLight, const Vec3& _position,
                              const Quat& _rotation) {
  if (Find(_id)) {
    Log::Warning("Player " + std::to_string(_id) + " is spawned already; second spawn ignored");
    return false;
  }
  ClientComponent* client = ClientComponent::Instance.get();
  // Without a client component no id counts as the own one, and the spawn is treated as remote.
  if (client && _id == client->client().myId) return SpawnLocal(_id, _username, _spawnCarNumber);
  return SpawnRemote(_id, _username, _spawnCarNumber, _bodyColor, _light, _turnLight, _position, _rotation);
}

bool GameManager::SpawnLocal(int32_t id, const std::string& username, int32_t car) {
  GameObject* own = LocalCar();
  if (!own) {
    Log::Warning("Own spawn for player " + std::to_string(id) + " before the own car exists; ignored");
    return false;
  }
  // Nothing is instantiated for the own player; the car number is merely recorded and the car
  // stays where it is.
  auto* pm = own->AddComponent<PlayerManager>();
  pm->username = username;
  pm->id = id;
  pm->isLocal = true;
  pm->spawnCarNumber = car;
  auto* pc = own->AddComponent<PlayerController>();
  pc->engineScript = own->GetComponent<engine>();
  if (lights* l = own->GetComponent<lights>()) {
    l->playerController = pc;
    // The modes are sent once now, also a light change made since the welcome.
    l->lastsvet = -1;
    l->lastPovorot = -1;
  }
  players[id] = pm;
  // Falls back to one update per second when there is no client to give a rate.
  const int32_t rate = ClientComponent::Instance ? ClientComponent::Instance->client().TickRate : 1;
  // The routine holds a Ref and tests it before each send, instead of relying on a raw pointer.
  Ref<PlayerController> sender = pc;
  pc->StartRoutine(ExecuteFunctionTimesPerSecond(
      [sender] {
        if (sender) sender->SendPositionAndRotationToServer();
      },
      rate));
  return true;
}

bool GameManager::SpawnRemote(int32_t id, const std::string& username, int32_t car, const Color& color,
                              int32_t light, int32_t turnLight, const Vec3& position, const Quat& rotation) {
  // A number outside the list and an empty slot both end as nullptr. That player is not
  // registered, so its later updates are dropped.
  GameObject* model = car >= 0 && static_cast<size_t>(car) < playerPrefab.size()
                          ? playerPrefab[static_cast<size_t>(car)].get()
                          : nullptr;
  if (!model) {
    Log::Warning("Player " + std::to_string(id) + " drives car model " + std::to_string(car) +
                 ", which this game does not have; not shown");
    return false;
  }
  GameObject* made = GameObject::Instantiate(model, position, rotation);
  auto* pm = made->AddComponent<PlayerManager>();
  pm->spawnCarNumber = car;
  // The pose comes from network updates, so the physics simulation must not move this car as well.
  if (auto* rb = made->GetComponent<Rigidbody>()) rb->isKinematic = true;
  pm->SetPositionAndRotationInFirstTime(position, rotation);
  pm->username = username;
  pm->id = id;
  pm->state->lightState = light;
  pm->state->turnLightState = turnLight;

  if (Transform* overlay = made->transform().Find("Canvas")) overlay->gameObject()->SetActive(false);
  for (auto& c : made->components())
    if (std::strcmp(c->TypeName(), "RenderCubemapReflection") == 0) c->SetEnabled(false);
  for (zarkala* mirror : made->GetComponentsInChildren<zarkala>(true)) mirror->gameObject()->SetActive(false);

  engine* e = made->GetComponent<engine>();
  // Shares the state rather than handing over values, so what the message handlers write later
  // reaches the engine without another call.
  if (e) e->playerManager = pm->state;
  PaintBody(made, BodyMaterial, color);
  if (lights* l = made->GetComponent<lights>()) l->playerManager = pm->state;
  if (e) {
    // This size also fixes how many wheel entries PlayerPositionAndRotation reads from an update,
    // so it must match the wheel count that the sender uses.
    pm->wheels.assign(e->wheelsArray.size(), WheelMultiplayerInfo{});
    pm->state->wheelRpm.assign(e->wheelsArray.size(), 0.0f);
    Ref<PlayerManager> owner = pm;
    for (size_t i = 0; i < e->wheelsArray.size(); ++i) {
      wheels* w = e->wheelsArray[i].get();
      // An empty slot is skipped but keeps its index, so wheel 2 still takes the third entry of an
      // update.
      if (!w) continue;
      w->playerManager = pm->state;
      w->wheelID = static_cast<int32_t>(i);
#ifdef RH_VISUALS_SKID
      // The callback looks the wheel up by index on each call, because a pointer into
      // owner->wheels would dangle if the vector were reallocated. The checks cover a removed
      // player and a shorter list.
      if (auto* s = w->gameObject()->GetComponent<skid>())
        s->remoteSkid = [owner, i] { return owner && i < owner->wheels.size() && owner->wheels[i].isSkid; };
#endif
    }
  }
  made->SetTag("OtherPlayer");

  if (NicknameObjectPrefab) {
    // Over the car: the template's own pose is relative to the car.
    const Transform& local = NicknameObjectPrefab->transform();
    Transform& at = made->transform();
    // The template's pose is converted from car space to world space, and the car is passed as
    // parent so that the tag moves with it.
    GameObject* tag = GameObject::Instantiate(NicknameObjectPrefab.get(), at.TransformPoint(local.localPosition()),
                                              at.rotation() * local.localRotation(), &at);
    if (Text* text = tag->GetComponentInChildren<Text>(true)) text->text = username;
  }
  players[id] = pm;
  return true;
}

// Destroys the registered object, whether local or remote, so callers must keep the own id out.
// Returns false for an unknown id, which makes a repeated disconnect harmless.
bool GameManager::RemovePlayer(int32_t id) {
  auto it = players.find(id);
  if (it == players.end()) return false;
  if (PlayerManager* pm = it->second.get()) GameObject::Destroy(pm->gameObject());
  // The entry goes even if its object is already gone; otherwise the id would linger in the table.
  players.erase(it);
  return true;
}

}  // namespace rh::game::Multiplayer
