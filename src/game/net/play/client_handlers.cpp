// The client's handlers of the server messages that touch the scene (2 to 6), and what the
// welcome answer says about the own player.
#include <cmath>

#include "game/net/client_send.h"
#include "game/net/multiplayer_values.h"
#include "game/net/play/game_manager.h"
#include "game/net/play/net_objects.h"
#include "game/net/play/player_manager.h"
#include "game/state/selected_car.h"
#include "game/vehicle/control.h"
#include "game/vehicle/engine.h"
#include "game/visuals/car_color.h"
#include "game/visuals/paint_file.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {

namespace {

// Looks up the scene's manager and logs the dropped message when there is none; `message` is used
// only for that log text.
GameManager* Manager(const char* message, int32_t id) {
  GameManager* gm = GameManager::Instance.get();
  if (!gm) Log::Warning(std::string(message) + " for player " + std::to_string(id) + " dropped: no game manager");
  return gm;
}

// A remote player's record, or nullptr (the own one is never written by the network).
PlayerManager* Remote(int32_t id) {
  // Gives nullptr for three cases alike: no manager, an unknown id, or the own player. The
  // handlers can therefore drop an update with one test.
  GameManager* gm = GameManager::Instance.get();
  PlayerManager* pm = gm ? gm->Find(id) : nullptr;
  return pm && !pm->isLocal ? pm : nullptr;
}

Color SafeColor(Color c) {
  float* v[4] = {&c.r, &c.g, &c.b, &c.a};
  // Finite channels are clamped and the others become 1, so (1.5, -0.2, NaN, 0.5) turns into (1,
  // 0, 1, 0.5). The finite test has to come first, because fmax and fmin ignore a NaN and would
  // turn it into 0.
  for (float* f : v) *f = std::isfinite(*f) ? std::fmin(std::fmax(*f, 0.0f), 1.0f) : 1.0f;
  return c;
}

void SpawnPlayer(Client& client, Packet& packet) {
  // The fields are read in separate statements because their order is the wire order; reads placed
  // directly in the argument list of a call would run in an unspecified order.
  const int32_t id = packet.ReadInt();
  const std::string username = packet.ReadString();
  const int32_t spawnCarNumber = packet.ReadInt();
  const Vec3 position = packet.ReadVector();
  Quat rotation = packet.ReadRotation();
  const Color bodyColor = packet.ReadColor();
  const int32_t light = packet.ReadInt();
  const int32_t turnLight = packet.ReadInt();
  if (packet.failed()) return;
  GameManager* gm = Manager("spawnPlayer", id);
  if (!gm) return;
  // The pose check is skipped for the own id because GameManager::SpawnPlayer does not use the
  // pose for the local car, which already stands in the scene.
  if (id != client.myId && (!Finite(position) || !NormaliseRotation(rotation))) {
    Log::Warning("spawnPlayer for player " + std::to_string(id) + " dropped: its pose is not a pose");
    return;
  }
  if (SafeColor(bodyColor) != bodyColor)
    Log::Warning("spawnPlayer for player " + std::to_string(id) + ": colour outside 0..1 clamped");
  gm->SpawnPlayer(id, username, spawnCarNumber, SafeColor(bodyColor), light, turnLight, position, rotation);
}

void PlayerPositionAndRotation(Client&, Packet& packet) {
  const int32_t id = packet.ReadInt();
  const Vec3 position = packet.ReadVector();
  Quat rotation = packet.ReadRotation();
  const float steeringAngle = packet.ReadFloat();
  PlayerManager* pm = Remote(id);
  // The player has to be known before reading on: the message carries no wheel count, so the
  // length of pm->wheels decides how many entries follow. With 4 wheels the body is 36 bytes up to
  // here, 4 * 5 for the wheels and 6 after them, 62 in total. A sender with another wheel count
  // would shift the fields behind the wheels.
  if (!pm || packet.failed()) return;
  std::vector<WheelMultiplayerInfo> received(pm->wheels.size());
  for (WheelMultiplayerInfo& w : received) {
    w.rpm = packet.ReadFloat();
    w.isSkid = packet.ReadBool();
  }
  const bool isStopLight = packet.ReadBool();
  const bool isReverseLight = packet.ReadBool();
  const int32_t counter = packet.ReadInt();
  if (packet.failed()) return;
  // One bad wheel value drops the whole update, so a car never gets a mix of new and rejected
  // values.
  bool finite = Finite(position) && std::isfinite(steeringAngle);
  for (const WheelMultiplayerInfo& w : received) finite = finite && std::isfinite(w.rpm);
  // These checks run before TakeCounter, so a rejected update never reaches the counter.
  if (!finite || !NormaliseRotation(rotation)) {
    Log::Warning("Position update of player " + std::to_string(id) + " dropped: not finite or no rotation");
    return;
  }
  // UDP may bring an older update after a newer one.
  if (!pm->TakeCounter(counter)) return;
  pm->SetPositionAndRotation(position, rotation);
  // pm->state is what SpawnRemote hands to the car's engine, lights and wheels, so writing it here
  // is how the update gets to them.
  pm->state->steeringAngle = steeringAngle;
  pm->SetWheels(received);
  pm->state->isStopLight = isStopLight;
  pm->state->isReverseLight = isReverseLight;
}

void PlayerDisconnected(Client& client, Packet& packet) {
  const int32_t id = packet.ReadInt();
  if (packet.failed()) return;
  // The own car is registered in the manager too, and RemovePlayer destroys the registered object,
  // so acting on this would delete the car being driven.
  if (id == client.myId) {
    Log::Warning("playerDisconnected names this player (" + std::to_string(id) + "); ignored");
    return;
  }
  if (GameManager* gm = GameManager::Instance.get()) gm->RemovePlayer(id);
}

void PlayerLight(Client&, Packet& packet) {
  const int32_t id = packet.ReadInt();
  const int32_t light = packet.ReadInt();
  if (packet.failed()) return;
  // An id without a remote player is ignored silently; its light modes arrive with its spawn
  // message.
  if (PlayerManager* pm = Remote(id)) pm->state->lightState = light;
}

void PlayerTurnLight(Client&, Packet& packet) {
  const int32_t id = packet.ReadInt();
  const int32_t turnLight = packet.ReadInt();
  if (packet.failed()) return;
  if (PlayerManager* pm = Remote(id)) pm->state->turnLightState = turnLight;
}

// Collects the own player's data at the moment it is called. Without a car in the scene, the pose
// and wheel count keep the defaults of LocalPlayerInfo.
LocalPlayerInfo OwnPlayer() {
  LocalPlayerInfo info;
  info.username = MultiplayerValues::Instance().Username;
  info.spawnCarNumber = selected_car::numbcar;
  info.light = control::svet;
  info.turnLight = control::povor;
  Color col2;
  paint_file::ReadCar(info.spawnCarNumber, info.bodyColor, col2);
  // The live paint, when there is one, overrides the colour just read by ReadCar, so this order
  // matters.
  if (CarColor* paint = CarColor::Instance.get()) info.bodyColor = paint->col1;
  if (GameObject* car = LocalCar()) {
    info.position = car->transform().position();
    info.rotation = car->transform().rotation();
    if (engine* e = car->GetComponent<engine>()) info.wheelsCount = static_cast<int32_t>(e->wheelsArray.size());
  }
  return info;
}

}  // namespace

// Connects the handlers to their message ids. localPlayer is stored as a function, not a value, so
// car, paint and light modes are read when the client asks for them.
void InstallClientHandlers(Client& client) {
  client.SetHandler(ServerPackets::spawnPlayer, SpawnPlayer);
  client.SetHandler(ServerPackets::playerPositionAndRotation, PlayerPositionAndRotation);
  client.SetHandler(ServerPackets::playerDisconnected, PlayerDisconnected);
  client.SetHandler(ServerPackets::playerLight, PlayerLight);
  client.SetHandler(ServerPackets::playerTurnLight, PlayerTurnLight);
  client.localPlayer = OwnPlayer;
}

}  // namespace rh::game::Multiplayer
