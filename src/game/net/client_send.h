#pragma once
// ClientSend: the client's messages (stateless; main thread).
#include <cstdint>
#include <span>

#include "game/net/client.h"
#include "game/net/packet.h"
#include "game/net/protocol.h"

namespace rh::game::Multiplayer {

class ClientSend {
 public:
  // Writes the frame length and sends by TCP / by UDP (the UDP half adds the client id in front).
  static void SendTCPData(Client& client, Packet& packet);
  static void SendUDPData(Client& client, Packet& packet);

  // welcomeReceived (TCP): myId, then the local player's fields (Client::localPlayer). Logs
  // "Client WelcomeReceived" before and "WelcomeReceived sended packet" after.
  static void WelcomeReceived(Client& client);
  // playerPositionAndRotation (UDP); `wheels` in the order of the car's wheel list. Carries
  // `counter` and then increments it.
  static void PlayerPositionAndRotation(Client& client, const Vec3& position, const Quat& rotation,
                                        float steeringAngle,
                                        std::span<const WheelMultiplayerInfo> wheels,
                                        bool isStopLight, bool isReverseLight);
  // playerLight / playerTurnLight (TCP), sent when the mode changes.
  static void PlayerLight(Client& client, int32_t light);
  static void PlayerTurnLight(Client& client, int32_t turnLight);

  // Position updates sent by this process, from 0 (main thread).
  static int32_t counter;
};

// ClientHandle: the client's handlers that do not touch the scene (main thread).
class ClientHandle {
 public:
  // Logs "Message from server: " and the text, stores myId, answers with welcomeReceived, opens the
  // UDP half on the TCP connection's local port (the registration datagram) and stores TickRate.
  static void Welcome(Client& client, Packet& packet);
};

}  // namespace rh::game::Multiplayer
