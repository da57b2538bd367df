/*
 * Gathers the state of network play into the telemetry of the current frame. ReportNetTelemetry
 * runs from ClientComponent::LateUpdate, first decides whether network play has been in use, then
 * reports the connection and finally the registered cars. Remote cars are described from the state
 * held in their PlayerManager, the local one from the control statics and its engine. It reads
 * game state without changing it, apart from its own in-use flag.
 */
#include "game/net/play/net_telemetry.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "game/net/client_send.h"
#include "game/net/multiplayer_values.h"
#include "game/net/play/game_manager.h"
#include "game/net/play/net_objects.h"
#include "game/net/play/player_manager.h"
#include "game/vehicle/control.h"
#include "game/vehicle/engine.h"
#include "game/vehicle/wheels.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/scene.h"
#include "runtime/gui/graphic.h"
#include "runtime/physics/wheel_collider.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#ifdef RH_VISUALS_SKID
#include "game/visuals/skid.h"
#endif

namespace rh::game::Multiplayer {

namespace {

using json = nlohmann::ordered_json;

// Once set it stays set for the run, even after the mode goes back to None.
bool gInUse = false;

// The lamp objects of a car's lights and powertrain.
constexpr const char* kLamps[] = {"svet_off",   "svet_gabarit", "svet_only_gabarit", "svet_blizh", "svet_daln",
                                  "povorL_off", "povorL",       "povorR_off",        "povorR",     "stop_off",
                                  "stop",       "zad_off",      "zad"};

json Vec(const Vec3& v) { return json::array({v.x, v.y, v.z}); }

// Takes the first body paint material found, inactive parts included. A car without one reports
// JSON null.
json BodyColor(GameObject* car) {
  for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true))
    for (const auto& m : r->sharedMaterials())
      if (m && m->name == GameManager::kBodyMaterialName) {
        const Color c = m->color();
        return json::array({c.r, c.g, c.b, c.a});
      }
  return nullptr;
}

// isConnected() alone is not enough for "connected": while the TCP local port is still 0 the state
// is reported as "connecting".
std::string State(const ClientComponent& cc, const Client& c) {
  if (c.isConnected()) return c.TcpLocalPort() != 0 ? "connected" : "connecting";
  return cc.joinStarted() ? "disconnected" : "off";
}

}  // namespace

void NoteNetworkUse() { gInUse = true; }
bool NetworkInUse() { return gInUse; }

void ReportNetTelemetry() {
  if (!Telemetry::enabled()) return;
  if (MultiplayerValues::Mode != MultiplayerMode::None) gInUse = true;
  if (!gInUse) return;
  const auto wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  Telemetry::Set("net.wall", wall);
  if (ClientComponent* cc = ClientComponent::Instance.get()) {
    Client& c = cc->client();
    Telemetry::Set("net.state", State(*cc, c));
    Telemetry::Set("net.id", c.myId);
    Telemetry::Set("net.tick", c.TickRate);
  } else {
    Telemetry::Set("net.state", "off");
  }
  Telemetry::Set("net.sent", ClientSend::counter);
  Telemetry::Set("control.OnPovorL", control::OnPovorL);
  Telemetry::Set("control.OnPovorR", control::OnPovorR);
  GameManager* gm = GameManager::Instance.get();
  // Without a GameManager, as on a screen with no town, the connection values above are still
  // reported but net.players is not set.
  if (!gm) return;

  // Live skid marks, each counted for the registered car nearest to it.
  std::vector<PlayerManager*> cars;
  // Empty references are skipped here, so the loops below can use the pointers unchecked. The
  // marks array runs parallel to this list and shares its indices.
  for (const auto& [id, pm] : gm->players)
    if (pm) cars.push_back(pm.get());
  std::vector<int> marks(cars.size(), 0);
  if (!cars.empty()) {
    Scene::Current().ForEachObject(false, [&](GameObject* go) {
      if (go->name() != "Mark") return true;
      const MeshFilter* f = go->GetComponent<MeshFilter>();
      std::shared_ptr<Mesh> mesh = f ? const_cast<MeshFilter*>(f)->mesh() : nullptr;
      if (!mesh || mesh->data().positions.empty()) return true;
      // The mark is placed by its object's position plus its first vertex, which takes mark
      // objects as unrotated and unscaled: an object at (10, 0, 5) with first vertex (1, 0, 2)
      // counts as being at (11, 0, 7).
      const Vec3 at = go->transform().position() + mesh->data().positions.front();
      size_t best = 0;
      float bestD = std::numeric_limits<float>::max();
      for (size_t i = 0; i < cars.size(); ++i) {
        const float d = glm::length(cars[i]->transform().position() - at);
        // With a strict comparison a tie goes to the earlier car, which is the one with the lower
        // id because the map is ordered by id.
        if (d < bestD) bestD = d, best = i;
      }
      ++marks[best];
      return true;
    });
  }

  json players = json::array();
  for (size_t k = 0; k < cars.size(); ++k) {
    PlayerManager* pm = cars[k];
    GameObject* car = pm->gameObject();
    json p;
    p["id"] = pm->id;
    p["name"] = pm->username;
    p["car"] = pm->spawnCarNumber;
    p["local"] = pm->isLocal;
    p["tag"] = car->tag();
    p["pos"] = Vec(car->transform().position());
    p["yaw"] = car->transform().eulerAngles().y;
    p["age"] = pm->currentTime;
    const engine* e = car->GetComponent<engine>();
    // For the own car the light and turn values come from the control statics; pm->state is read
    // for remote cars alone, here and for the steering below.
    p["light"] = pm->isLocal ? control::svet : pm->state->lightState;
    p["turn"] = pm->isLocal ? control::povor : pm->state->turnLightState;
    json lamps = json::array();
    // A lamp the car does not have is left out just like one that is switched off. The test looks
    // at the lamp's own switch, not at whether its parents are active.
    for (const char* name : kLamps)
      if (Transform* t = car->transform().Find(name); t && t->gameObject()->activeSelf()) lamps.push_back(name);
    p["lamps"] = std::move(lamps);
    json rpm = json::array(), skids = json::array();
    if (pm->isLocal) {
      p["steer"] = e ? e->strangl : 0.0f;
      if (e)
        for (const Ref<wheels>& w : e->wheelsArray) {
          // A missing wheel or collider still adds 0, and a matching false below, so that position
          // i in both arrays keeps meaning wheel i.
          rpm.push_back(w && w->wheelcol ? w->wheelcol->rpm() : 0.0f);
          // Stays false for the own car's wheels in a build without RH_VISUALS_SKID.
          bool skidding = false;
#ifdef RH_VISUALS_SKID
          if (w)
            if (auto* s = w->gameObject()->GetComponent<skid>()) skidding = s->isSkid;
#endif
          skids.push_back(skidding);
        }
    } else {
      p["steer"] = pm->state->steeringAngle;
      for (const WheelMultiplayerInfo& w : pm->wheels) {
        rpm.push_back(w.rpm);
        skids.push_back(w.isSkid);
      }
    }
    p["rpm"] = std::move(rpm);
    p["skid"] = std::move(skids);
    p["marks"] = marks[k];
    p["color"] = BodyColor(car);
    if (!pm->isLocal) {
      // Stays null when no child holds a name tag with a text; if several do, the last one is
      // reported.
      json nametag;
      for (Transform* child : car->transform().children())
        if (child->gameObject()->GetComponentInChildren<NicknameObjectController>(true))
          if (Text* t = child->gameObject()->GetComponentInChildren<Text>(true)) nametag = t->text;
      p["nametag"] = std::move(nametag);
    }
    players.push_back(std::move(p));
  }
  Telemetry::Set("net.players", std::move(players));
}

}  // namespace rh::game::Multiplayer
