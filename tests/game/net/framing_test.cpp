// Cutting a TCP stream into messages, whatever way the reads split it.
#include "game/net/tcp_framing.h"

#include <gtest/gtest.h>

#include "net_test_support.h"

namespace rh::game::Multiplayer {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Int32Bytes;

// Tests HandleData, which adds each read to a buffer, cuts off every complete frame and passes its
// body to a callback. The outcome tells whether the buffer was emptied, waits for more of a length
// or a frame, or met a length over the limit. Reader keeps the buffer from one read to the next,
// as a connection would, and collects the messages.
Bytes Msg(int32_t id, Bytes payload = {}) {
  Packet p(id);
  p.Write(std::span<const uint8_t>(payload));
  return testing::Frame(std::move(p));
}

struct Reader {
  Packet buffer;
  std::vector<Bytes> messages;
  FrameOutcome Feed(const Bytes& bytes) {
    return HandleData(buffer, bytes, [&](std::vector<uint8_t>&& m) { messages.push_back(m); });
  }
};

// Delivered messages start at the id, so the 4-byte length prefix is taken off before comparing.
Bytes Body(const Bytes& frame) { return Bytes(frame.begin() + 4, frame.end()); }

TEST(TcpFraming, TwoMessagesInOneReadAreBothCutAndTheBufferEmptied) {
  const Bytes a = Msg(1, {9});
  const Bytes b = Msg(2, {8, 7});
  Reader r;
  EXPECT_EQ(r.Feed(Concat({a, b})), FrameOutcome::Emptied);
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0], Body(a));
  EXPECT_EQ(r.messages[1], Body(b));
  EXPECT_EQ(r.buffer.Length(), 0);
}

TEST(TcpFraming, EverySplitOfAStreamGivesTheSameMessages) {
  // Split points inside a length prefix, inside a message and between messages.
  const Bytes a = Msg(1, {1, 2, 3, 4, 5});
  const Bytes b = Msg(6);
  const Bytes c = Msg(3, Bytes(40, 0xEE));
  // The frames are 13, 8 and 48 bytes long, 69 in all.
  const Bytes stream = Concat({a, b, c});
  for (size_t first = 1; first < stream.size(); ++first) {
    // Starting at first makes the middle read empty once per round, so a read of no bytes is
    // covered too.
    for (size_t second = first; second < stream.size(); second += 3) {
      Reader r;
      r.Feed(Bytes(stream.begin(), stream.begin() + first));
      r.Feed(Bytes(stream.begin() + first, stream.begin() + second));
      EXPECT_EQ(r.Feed(Bytes(stream.begin() + second, stream.end())), FrameOutcome::Emptied);
      ASSERT_EQ(r.messages.size(), 3u) << first << " " << second;
      EXPECT_EQ(r.messages[0], Body(a));
      EXPECT_EQ(r.messages[1], Body(b));
      EXPECT_EQ(r.messages[2], Body(c));
    }
  }
}

TEST(TcpFraming, SplitMessageWaitsAndSplitLengthKeepsItsBytes) {
  const Bytes a = Msg(4, {1, 2, 3});
  Reader r;
  // Six of the 11 bytes are the length, which says 7, and two bytes of the body.
  EXPECT_EQ(r.Feed(Bytes(a.begin(), a.begin() + 6)), FrameOutcome::WaitForFrame);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(r.Feed(Bytes(a.begin() + 6, a.end())), FrameOutcome::Emptied);
  ASSERT_EQ(r.messages.size(), 1u);

  const Bytes b = Msg(5);
  // Two bytes of the next length must stay in the buffer, or the following read would be cut at
  // the wrong place.
  EXPECT_EQ(r.Feed(Concat({a, Bytes(b.begin(), b.begin() + 2)})), FrameOutcome::WaitForLength);
  EXPECT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.Feed(Bytes(b.begin() + 2, b.end())), FrameOutcome::Emptied);
  ASSERT_EQ(r.messages.size(), 3u);
  EXPECT_EQ(r.messages[2], Body(b));
}

TEST(TcpFraming, LengthOfZeroOrLessDropsTheRestOfThatRead) {
  for (int32_t bad : {0, -1, std::numeric_limits<int32_t>::min()}) {
    Reader r;
    const Bytes after = Msg(2);
    // The frame before the bad length is delivered, but the good one behind it in the same read is
    // lost.
    EXPECT_EQ(r.Feed(Concat({Msg(1), Int32Bytes(bad), after})), FrameOutcome::Emptied);
    EXPECT_EQ(r.messages.size(), 1u) << bad;
    EXPECT_EQ(r.buffer.Length(), 0);
    // The next read starts clean.
    r.Feed(after);
    EXPECT_EQ(r.messages.size(), 2u);
  }
}

TEST(TcpFraming, LengthOfOneWaitingForItsByteEmptiesTheBuffer) {
  Reader r;
  // Unlike a longer unfinished frame, a length of 1 is not kept until its byte arrives.
  EXPECT_EQ(r.Feed(Int32Bytes(1)), FrameOutcome::Emptied);
  EXPECT_EQ(r.buffer.Length(), 0);
}

TEST(TcpFraming, LengthOverTheLimitIsRefusedBeforeAnyByteOfItArrives) {
  Reader r;
  int32_t refused = 0;
  const Bytes bytes = Concat({Msg(1), Int32Bytes(kMaxFrameLength + 1)});
  // Called directly because Feed does not pass the argument that receives the refused length.
  EXPECT_EQ(HandleData(r.buffer, bytes, [&](std::vector<uint8_t>&& m) { r.messages.push_back(m); },
                       &refused),
            FrameOutcome::TooLong);
  EXPECT_EQ(refused, kMaxFrameLength + 1);
  EXPECT_EQ(r.messages.size(), 1u);
  // A frame right at the limit is still taken.
  Reader atLimit;
  Packet big(7);
  // The id takes 4 bytes of the frame, so this payload brings the length to exactly
  // kMaxFrameLength.
  big.Write(std::span<const uint8_t>(Bytes(kMaxFrameLength - 4, 1)));
  EXPECT_EQ(atLimit.Feed(testing::Frame(std::move(big))), FrameOutcome::Emptied);
  EXPECT_EQ(atLimit.messages.size(), 1u);
}

TEST(TcpFraming, BufferHoldsOnlyTheUnfinishedFrame) {
  // A long stream that never lines up with the reads: the buffer must not keep what it used.
  const Bytes m = Msg(3, Bytes(100, 0x11));
  Bytes stream;
  for (int i = 0; i < 500; ++i) stream.insert(stream.end(), m.begin(), m.end());
  Reader r;
  size_t largest = 0;
  // Each frame is 108 bytes and each read 37, so frame ends seldom coincide with read ends.
  for (size_t at = 0; at < stream.size(); at += 37) {
    const size_t end = std::min(stream.size(), at + 37);
    r.Feed(Bytes(stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(end)));
    largest = std::max(largest, static_cast<size_t>(r.buffer.Length()));
  }
  EXPECT_EQ(r.messages.size(), 500u);
  // The bound is one frame plus one read, 108 + 37 = 145 bytes, against a stream of 54000.
  EXPECT_LE(largest, m.size() + 37);
}

}  // namespace
}  // namespace rh::game::Multiplayer
