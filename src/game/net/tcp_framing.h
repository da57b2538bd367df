#pragma once
// Cutting a TCP byte stream back into messages, the same on the client and the server.
//
// A frame is an int32 length L (the bytes that follow: message id and payload) and L bytes. The
// receive buffer keeps the bytes of a frame that has not fully arrived; its read position marks
// where the next frame starts. After each read the buffer is settled one of three ways:
//   A  emptied: everything was used, or a length of 0 or less arrived (the rest of that read is
//      dropped), or a length of 1 is still waiting for its byte;
//   B  a frame is incomplete: its length is read again once more bytes arrive;
//   C  1 to 3 bytes of the next length arrived: they wait for the rest.
// Bytes already cut out are dropped from the buffer, so it never holds more than one frame plus
// one read.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/net/packet.h"

namespace rh::game::Multiplayer {

// Longest frame a peer may announce; a longer one disconnects that peer.
inline constexpr int32_t kMaxFrameLength = 64 * 1024;

enum class FrameOutcome { Emptied, WaitForFrame, WaitForLength, TooLong };

// Appends `received` to `receivedData`, calls `onMessage` with the bytes of every complete
// message (id and payload) in order and settles the buffer. On TooLong nothing after the long
// length is used, `refusedLength` (when given) gets it, and the caller must drop the connection.
FrameOutcome HandleData(Packet& receivedData, std::span<const uint8_t> received,
                        const std::function<void(std::vector<uint8_t>&&)>& onMessage,
                        int32_t* refusedLength = nullptr);

// The log text for a refused frame length.
std::string FrameTooLongText(int32_t length);

}  // namespace rh::game::Multiplayer
