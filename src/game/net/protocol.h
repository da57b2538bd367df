#pragma once
// Message ids and the records of the network-play protocol.
//
// TCP frames: int32 length L (bytes that follow), int32 message id, payload.
// Client UDP datagrams: int32 client id, then a TCP-style frame. Server UDP datagrams: a frame.
// UDP registration: the client id alone (4 bytes). Discovery: int32 0 and the text "Hello!",
// answered with the server name, its player count and its maximum players (no framing).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/net/packet.h"
#include "runtime/core/math.h"

namespace rh::game::Multiplayer {

// Server to client.
enum class ServerPackets : int32_t {
  welcome = 1,
  spawnPlayer = 2,
  playerPositionAndRotation = 3,
  playerDisconnected = 4,
  playerLight = 5,
  playerTurnLight = 6,
};

// Client to server.
enum class ClientPackets : int32_t {
  welcomeReceived = 1,
  playerPositionAndRotation = 2,
  playerLight = 3,
  playerTurnLight = 4,
  findServer = 5,
};

inline constexpr int32_t kDefaultPort = 43234;
inline constexpr const char* kWelcomeMessage = "Welcome to the server!";
inline constexpr const char* kDiscoveryRequestText = "Hello!";
// A car has at most this many wheels; a welcome answer announcing more (or fewer than 0) is
// refused, since the count sizes the player's wheel list.
inline constexpr int32_t kMaxWheels = 16;
// Slots are made up front, so the server makes at most this many.
inline constexpr int32_t kMaxSlots = 1024;

// One wheel's state as the protocol carries it.
struct WheelMultiplayerInfo {
  float rpm = 0;        // wheel spin, revolutions per minute
  bool isSkid = false;  // the wheel is skidding
};

// The server's record of a player who joined the game (made by the welcome answer, updated by the
// player's messages; main thread only).
struct PlayerOnServer {
  int32_t id = 0;  // the slot id
  std::string username;
  int32_t spawnCarNumber = 0;  // car model number
  Color bodyColor;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  float steeringAngle = 0;  // degrees
  int32_t light = 0;        // main light mode
  int32_t turnLight = 0;    // turn signal mode
  bool isStopLight = false;
  bool isReverseLight = false;
  int32_t counter = 0;  // sequence number of the last position update
  std::vector<WheelMultiplayerInfo> wheels;
};

// The fields of a position update, as the client sends them and the server relays them (behind
// the player id): position, rotation, steering angle, each wheel's rpm and skid flag, the stop and
// reverse light flags and the update's counter.
void WritePositionFields(Packet& packet, const Vec3& position, const Quat& rotation,
                         float steeringAngle, std::span<const WheelMultiplayerInfo> wheels,
                         bool isStopLight, bool isReverseLight, int32_t counter);

}  // namespace rh::game::Multiplayer
