/*
 * Fixes the order in which a position update's fields enter a packet.
 */
#include "game/net/protocol.h"

namespace rh::game::Multiplayer {

void WritePositionFields(Packet& packet, const Vec3& position, const Quat& rotation,
                         float steeringAngle, std::span<const WheelMultiplayerInfo> wheels,
                         bool isStopLight, bool isReverseLight, int32_t counter) {
  packet.Write(position);
  packet.Write(rotation);
  packet.Write(steeringAngle);
  // No wheel count is written, so the reader must already know it; a different count would misread
  // the lamp flags and counter that follow.
  for (const WheelMultiplayerInfo& wheel : wheels) {
    packet.Write(wheel.rpm);
    packet.Write(wheel.isSkid);
  }
  packet.Write(isStopLight);
  packet.Write(isReverseLight);
  packet.Write(counter);
}

}  // namespace rh::game::Multiplayer
