#pragma once
// ServerSend: the server's messages (stateless; main thread, except the welcome, which the
// accepting worker sends). Each send operation writes the frame length once and hands the same
// bytes to one or more slots; slots without a connection or a UDP endpoint are skipped.
#include <cstdint>
#include <string>

#include "game/net/packet.h"
#include "game/net/protocol.h"

namespace rh::game::Multiplayer {

class ServerSend {
 public:
  // `onlyConnection` (when not 0): send only while the slot still has that connection.
  static void SendTCPData(int32_t toClient, Packet& packet, uint64_t onlyConnection = 0);
  static void SendUDPData(int32_t toClient, Packet& packet);
  static void SendTCPDataToAll(Packet& packet);
  static void SendTCPDataToAll(int32_t exceptClient, Packet& packet);
  static void SendUDPDataToAll(Packet& packet);
  static void SendUDPDataToAll(int32_t exceptClient, Packet& packet);

  // welcome (TCP): the text, the slot id, the tick rate.
  static void Welcome(int32_t toClient, const std::string& msg, uint64_t onlyConnection = 0);
  // spawnPlayer (TCP) with `player`'s record.
  static void SpawnPlayer(int32_t toClient, const PlayerOnServer& player, uint64_t onlyConnection = 0);
  // playerPositionAndRotation (UDP) to every slot but the player's.
  static void PlayerPositionAndRotation(const PlayerOnServer& player);
  // playerDisconnected (TCP) to every other slot (the slot itself has no connection any more, or
  // already belongs to someone who never knew that player).
  static void PlayerDisconnected(int32_t playerId);
  // playerLight / playerTurnLight (TCP) to every slot but the player's.
  static void PlayerLight(const PlayerOnServer& player);
  static void PlayerTurnLight(const PlayerOnServer& player);
};

}  // namespace rh::game::Multiplayer
