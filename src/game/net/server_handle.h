#pragma once
// ServerHandle: what the server does with each client message (stateless; main thread). Each
// takes the sender's slot id and the packet positioned after the message id. A message shorter
// than its fields changes nothing (the dispatch logs the read error); messages from a slot with no
// player record are dropped.
#include <cstdint>

#include "game/net/packet.h"

namespace rh::game::Multiplayer {

class ServerHandle {
 public:
  // The welcome answer: makes the player record and exchanges spawnPlayer messages.
  static void WelcomeReceived(int32_t fromClient, Packet& packet);
  // Stores the pose, wheels and lights and relays them by UDP to every other slot.
  static void PlayerPositionAndRotation(int32_t fromClient, Packet& packet);
  // Store the light or turn-signal mode and relay it by TCP to every other slot.
  static void PlayerLight(int32_t fromClient, Packet& packet);
  static void PlayerTurnLight(int32_t fromClient, Packet& packet);
  // Registered, but clients never send it: only logs.
  static void FindServer(int32_t fromClient, Packet& packet);
};

}  // namespace rh::game::Multiplayer
