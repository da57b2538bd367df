/*
 * Splits a TCP stream into messages by their length prefixes. Each call adds the new bytes, then
 * alternates between reading a length and handing out that many bytes, until too little is left or
 * a length is refused; what stays in the buffer is the start of the next call's input.
 */
#include "game/net/tcp_framing.h"

namespace rh::game::Multiplayer {

std::string FrameTooLongText(int32_t length) {
  return "frame length " + std::to_string(length) + " is over the limit of " +
         std::to_string(kMaxFrameLength) + " bytes";
}

FrameOutcome HandleData(Packet& receivedData, std::span<const uint8_t> received,
                        const std::function<void(std::vector<uint8_t>&&)>& onMessage,
                        int32_t* refusedLength) {
  receivedData.SetBytes(received);

  auto settleTail = [&]() {
    if (receivedData.UnreadLength() == 0) {
      receivedData.Reset(true);
      return FrameOutcome::Emptied;
    }
    receivedData.DiscardReadBytes();
    return FrameOutcome::WaitForLength;
  };

  if (receivedData.UnreadLength() < 4) return settleTail();
  int32_t length = receivedData.ReadInt();
  while (true) {
    if (length <= 0) {
      receivedData.Reset(true);
      return FrameOutcome::Emptied;
    }
    if (length > kMaxFrameLength) {
      if (refusedLength) *refusedLength = length;
      receivedData.Reset(true);
      return FrameOutcome::TooLong;
    }
    if (length > receivedData.UnreadLength()) {
      if (length == 1) {
        receivedData.Reset(true);
        return FrameOutcome::Emptied;
      }
      // Steps back over the length just read, so the discard keeps it: with length 10 and 6 bytes
      // here, 10 bytes stay buffered.
      receivedData.Reset(false);
      receivedData.DiscardReadBytes();
      return FrameOutcome::WaitForFrame;
    }
    onMessage(receivedData.ReadBytes(length));
    if (receivedData.UnreadLength() < 4) return settleTail();
    length = receivedData.ReadInt();
  }
}

}  // namespace rh::game::Multiplayer
