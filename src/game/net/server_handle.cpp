/*
 * Turns messages from clients into changes to the per-slot player records, then passes the result
 * on through ServerSend. The welcome answer has to come first: it creates the record, and the
 * movement and light handlers drop what arrives for a slot without one. Handlers read a packet's
 * fields before they touch a record, so a packet that fails to parse changes nothing and is not
 * relayed. The records need no lock because handlers run on the main thread, but connections can
 * change on the worker thread meanwhile, so joining compares connection ids.
 */
#include "game/net/server_handle.h"

#include <algorithm>
#include <array>
#include <string>

#include "game/net/server.h"
#include "game/net/server_send.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {
namespace {

// A record still belongs to the connection its slot has now (one that has gone is about to be
// dropped and must not be sent around).
bool LivePlayer(const ClientOnServer& slot) {
  // ConnectionOf gives 0 for a free slot, so without the test against 0 a record that never had a
  // connection would match an empty slot.
  return slot.player && slot.playerConnection != 0 &&
         slot.playerConnection == Server::ConnectionOf(slot.id);
}

// Makes the slot's record, tells the new player about everyone in the game, then everyone in the
// game (the new player too) about the new player, in slot order.
void SendIntoGame(int32_t id, PlayerOnServer record) {
  ClientOnServer* slot = Server::Slot(id);
  const uint64_t connection = Server::ConnectionOf(id);
  // The connection may have closed while the welcome answer waited for the main thread; then no
  // record is made and nobody is told.
  if (!slot || connection == 0) return;
  slot->player = std::make_unique<PlayerOnServer>(std::move(record));
  slot->playerConnection = connection;
  for (int32_t i = 1; i <= Server::MaxPlayers(); ++i) {
    const ClientOnServer* other = Server::Slot(i);
    // The new player is skipped here because the second loop sends it its own record. If 2 joins
    // while 1 and 3 play, 2 receives 1 and 3 here, then 1, 2 and 3 each receive 2.
    if (i != id && other && LivePlayer(*other)) ServerSend::SpawnPlayer(id, *other->player, connection);
  }
  for (int32_t i = 1; i <= Server::MaxPlayers(); ++i) {
    const ClientOnServer* other = Server::Slot(i);
    // Passing the connection id that was just checked keeps the message from reaching a newcomer
    // if the slot changes hands in between.
    if (other && LivePlayer(*other)) ServerSend::SpawnPlayer(i, *slot->player, other->playerConnection);
  }
}

}  // namespace

void ServerHandle::WelcomeReceived(int32_t fromClient, Packet& packet) {
  Log::Info("Server - WelcomeReceived");
  const int32_t clientIdCheck = packet.ReadInt();
  PlayerOnServer record;
  record.id = fromClient;
  record.username = packet.ReadString();
  record.spawnCarNumber = packet.ReadInt();
  record.position = packet.ReadVector();
  record.rotation = packet.ReadRotation();
  record.bodyColor = packet.ReadColor();
  record.light = packet.ReadInt();
  record.turnLight = packet.ReadInt();
  const int32_t wheelsCount = packet.ReadInt();
  // One check covers all the reads above, before any value is used.
  if (packet.failed()) return;
  if (wheelsCount < 0 || wheelsCount > kMaxWheels) {
    Log::Warning("Player " + record.username + " (ID: " + std::to_string(fromClient) +
                 ") sent a wheel count of " + std::to_string(wheelsCount) +
                 ", not 0 to " + std::to_string(kMaxWheels) + "; ignored");
    return;
  }
  // The size set here fixes how many wheel entries each later movement packet is read as having,
  // since those packets carry no count.
  record.wheels.assign(static_cast<size_t>(wheelsCount), WheelMultiplayerInfo{});

  const std::string remote = Server::Status(fromClient).remote;
  Log::Info(remote + " connected Successfully and is now player " + std::to_string(fromClient));
  LogPlayerJoined(fromClient, record.username, remote);
  // A mismatch is only logged: the record already took its id from the slot the message came in
  // on.
  if (clientIdCheck != fromClient) {
    Log::Warning("Player " + record.username + " (ID: " + std::to_string(fromClient) +
                 ") has assumed the wrong client ID (" + std::to_string(clientIdCheck) + ")!");
  }
  SendIntoGame(fromClient, std::move(record));
}

void ServerHandle::PlayerPositionAndRotation(int32_t fromClient, Packet& packet) {
  ClientOnServer* slot = Server::Slot(fromClient);
  if (!slot || !slot->player) return;
  PlayerOnServer& player = *slot->player;
  const Vec3 position = packet.ReadVector();
  const Quat rotation = packet.ReadRotation();
  const float steeringAngle = packet.ReadFloat();
  // The record's wheel count is at most kMaxWheels (the welcome answer checks it).
  std::array<WheelMultiplayerInfo, kMaxWheels> wheels;
  // With 4 wheels, four rpm and skid pairs are read before the stop light flag; a different count
  // would shift every field after them.
  const size_t wheelCount = std::min(player.wheels.size(), wheels.size());
  for (size_t i = 0; i < wheelCount; ++i) {
    wheels[i].rpm = packet.ReadFloat();
    wheels[i].isSkid = packet.ReadBool();
  }
  const bool isStopLight = packet.ReadBool();
  const bool isReverseLight = packet.ReadBool();
  const int32_t counter = packet.ReadInt();
  if (packet.failed()) return;
  // The locals are copied only now, so a truncated packet cannot leave the record half updated.
  player.position = position;
  player.rotation = rotation;
  player.steeringAngle = steeringAngle;
  std::copy_n(wheels.begin(), wheelCount, player.wheels.begin());
  player.isStopLight = isStopLight;
  player.isReverseLight = isReverseLight;
  player.counter = counter;
  ServerSend::PlayerPositionAndRotation(player);
}

void ServerHandle::PlayerLight(int32_t fromClient, Packet& packet) {
  ClientOnServer* slot = Server::Slot(fromClient);
  if (!slot || !slot->player) return;
  const int32_t light = packet.ReadInt();
  if (packet.failed()) return;
  // Stored as well as relayed, because SendIntoGame hands this record to players who join later.
  slot->player->light = light;
  ServerSend::PlayerLight(*slot->player);
}

void ServerHandle::PlayerTurnLight(int32_t fromClient, Packet& packet) {
  ClientOnServer* slot = Server::Slot(fromClient);
  if (!slot || !slot->player) return;
  const int32_t turnLight = packet.ReadInt();
  if (packet.failed()) return;
  slot->player->turnLight = turnLight;
  ServerSend::PlayerTurnLight(*slot->player);
}

// Only logs; discovery requests are answered on the server's worker thread.
void ServerHandle::FindServer(int32_t fromClient, Packet& packet) { Log::Info("get find server"); }

}  // namespace rh::game::Multiplayer
