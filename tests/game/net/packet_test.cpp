// Packet encoding: the byte images other copies of the game expect, and bounded reads.
#include "game/net/packet.h"

#include <gtest/gtest.h>

#include <limits>

namespace rh::game::Multiplayer {
namespace {

using Bytes = std::vector<uint8_t>;

// The length counts what follows it and not itself: with no fields written, only the four id bytes
// are counted, so it is 4 and lands in front of the id.
TEST(PacketBytes, MessageWithIdFiveAndLengthIsEightBytes) {
  Packet packet(5);
  packet.WriteLength();
  EXPECT_EQ(packet.ToArray(), (Bytes{0x04, 0, 0, 0, 0x05, 0, 0, 0}));
}

TEST(PacketBytes, TextsAreCountedAsciiWithQuestionMarks) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  // Each count is the number of bytes written, not the UTF-8 length: "\xD0\x96z" is three bytes in
  // memory but goes out as a count of 2, then '?' and 'z'. The literal "a\xFF" "b" is split
  // because a hex escape takes every hex digit after it, so an unsplit 'b' would become part of
  // the escape.
  const Case cases[] = {
      {"abc", {0x03, 0, 0, 0, 'a', 'b', 'c'}},
      {"", {0, 0, 0, 0}},
      {"\xD0\x96z", {0x02, 0, 0, 0, '?', 'z'}},                 // Cyrillic letter
      {"\xE2\x82\xAC", {0x01, 0, 0, 0, '?'}},                   // euro sign, one UTF-16 unit
      {"\xF0\x9F\x9A\x97", {0x02, 0, 0, 0, '?', '?'}},          // past the basic plane: two
      {"a\xFF" "b", {0x03, 0, 0, 0, 'a', '?', 'b'}},            // invalid UTF-8 byte
      {"\xC3", {0x01, 0, 0, 0, '?'}},                           // cut-off sequence
  };
  for (const Case& c : cases) {
    Packet packet;
    packet.Write(c.text);
    EXPECT_EQ(packet.ToArray(), c.bytes) << c.text;
  }
}

// Neither an id nor WriteLength is used here, so the image is the bare int 0 followed by the
// text's own count, 6, and its six characters.
TEST(PacketBytes, DiscoveryRequest) {
  Packet packet;
  packet.Write(int32_t{0});
  packet.Write("Hello!");
  EXPECT_EQ(packet.ToArray(),
            (Bytes{0, 0, 0, 0, 0x06, 0, 0, 0, 0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x21}));
}

TEST(PacketBytes, EveryTypeIsLittleEndianAndReadsBack) {
  Packet packet;
  packet.Write(uint8_t{0xAB});
  packet.Write(int16_t{-2});
  packet.Write(int32_t{0x01020304});
  packet.Write(int64_t{-3});
  packet.Write(1.5f);
  packet.Write(true);
  packet.Write("hi");
  packet.Write(Vec3(1, 2, 3));
  // The constructor takes w first, so x is 0.1 and w is 0.5; the component checks further down
  // would catch a mix-up of the two orders.
  packet.Write(Quat(0.5f, 0.1f, 0.2f, 0.3f));  // w, x, y, z
  packet.Write(Color(0.25f, 0.5f, 0.75f, 1));
  const Bytes bytes = packet.ToArray();
  // A text costs four bytes of count plus its characters, so "hi" takes 6; the vector is three
  // floats, the rotation and the colour four each.
  ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 8 + 4 + 1 + 6 + 12 + 16 + 16);
  EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 7), (Bytes{0xFE, 0xFF, 4, 3, 2, 1}));
  // Offset 15 is 1 + 2 + 4 + 8, the start of the float: 1.5 is 0x3FC00000, stored low byte first,
  // and the fifth byte is the bool.
  EXPECT_EQ(Bytes(bytes.begin() + 15, bytes.begin() + 20), (Bytes{0, 0, 0xC0, 0x3F, 1}));

  // The braces matter: with round brackets this line would declare a function taking a span named
  // bytes, not a packet.
  Packet in{std::span<const uint8_t>(bytes)};
  EXPECT_EQ(in.ReadByte(), 0xAB);
  EXPECT_EQ(in.ReadShort(), -2);
  EXPECT_EQ(in.ReadInt(), 0x01020304);
  EXPECT_EQ(in.ReadLong(), -3);
  EXPECT_EQ(in.ReadFloat(), 1.5f);
  EXPECT_TRUE(in.ReadBool());
  EXPECT_EQ(in.ReadString(), "hi");
  EXPECT_EQ(in.ReadVector(), Vec3(1, 2, 3));
  const Quat q = in.ReadRotation();
  EXPECT_EQ(q.x, 0.1f);
  EXPECT_EQ(q.y, 0.2f);
  EXPECT_EQ(q.z, 0.3f);
  EXPECT_EQ(q.w, 0.5f);
  EXPECT_EQ(in.ReadColor(), Color(0.25f, 0.5f, 0.75f, 1));
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(in.UnreadLength(), 0);
}

TEST(PacketBytes, BoolsWriteOneAndReadAnyNonZeroAsTrue) {
  Packet out;
  out.Write(true);
  out.Write(false);
  EXPECT_EQ(out.ToArray(), (Bytes{1, 0}));
  // Write(bool) puts out only 1 or 0, so the value 2 has to be supplied as raw bytes.
  const Bytes two{2};
  Packet in{std::span<const uint8_t>(two)};
  EXPECT_TRUE(in.ReadBool());
}

TEST(PacketBytes, InsertIntGoesInFrontOfEverything) {
  Packet packet(2);
  packet.Write(int32_t{9});
  packet.WriteLength();
  const Bytes before = packet.ToArray();
  // The length was already written as 8 (id plus one int) and must stay so: the inserted int sits
  // outside the counted part, as the client id does in a datagram.
  packet.InsertInt(7);
  Bytes expected{7, 0, 0, 0};
  expected.insert(expected.end(), before.begin(), before.end());
  EXPECT_EQ(packet.ToArray(), expected);
}

TEST(PacketReads, ReadingPastTheEndFailsStickilyAndKeepsThePosition) {
  const Bytes four{1, 0, 0, 0};
  Packet packet{std::span<const uint8_t>(four)};
  EXPECT_EQ(packet.ReadInt(), 1);
  // All four bytes are used up, so this read yields 0, sets the error and leaves the position at
  // 4.
  EXPECT_EQ(packet.ReadInt(), 0);
  EXPECT_TRUE(packet.failed());
  EXPECT_EQ(packet.error(), "Could not read value of type 'int'!");
  EXPECT_EQ(packet.ReadPos(), 4);
  // Sticky: a later read fails too, even one that would fit in a fresh packet.
  packet.SetBytes(four);
  EXPECT_EQ(packet.ReadInt(), 0);
  EXPECT_EQ(packet.error(), "Could not read value of type 'int'!");
}

// Vectors, rotations and colours report 'float' because the read of their first component is what
// fails.
TEST(PacketReads, EachTypeNamesItselfWhenNothingIsLeft) {
  struct Case {
    std::function<void(Packet&)> read;
    const char* message;
  };
  const Case cases[] = {
      {[](Packet& p) { p.ReadByte(); }, "Could not read value of type 'byte'!"},
      {[](Packet& p) { p.ReadBytes(1); }, "Could not read value of type 'byte[]'!"},
      {[](Packet& p) { p.ReadShort(); }, "Could not read value of type 'short'!"},
      {[](Packet& p) { p.ReadInt(); }, "Could not read value of type 'int'!"},
      {[](Packet& p) { p.ReadLong(); }, "Could not read value of type 'long'!"},
      {[](Packet& p) { p.ReadFloat(); }, "Could not read value of type 'float'!"},
      {[](Packet& p) { p.ReadBool(); }, "Could not read value of type 'bool'!"},
      {[](Packet& p) { p.ReadString(); }, "Could not read value of type 'string'!"},
      {[](Packet& p) { p.ReadVector(); }, "Could not read value of type 'float'!"},
      {[](Packet& p) { p.ReadRotation(); }, "Could not read value of type 'float'!"},
      {[](Packet& p) { p.ReadColor(); }, "Could not read value of type 'float'!"},
  };
  for (const Case& c : cases) {
    Packet packet;
    c.read(packet);
    EXPECT_TRUE(packet.failed());
    EXPECT_EQ(packet.error(), c.message);
    EXPECT_EQ(packet.ReadPos(), 0);
  }
}

TEST(PacketReads, ShortRemaindersAndBadCountsFailWithoutReadingOutside) {
  struct Case {
    Bytes bytes;
    std::function<void(Packet&)> read;
    // A text is read in two steps: once its count has been read the position stays at 4 even if
    // the characters are missing, while a count that is itself cut off leaves it at 0.
    int32_t readPosAfter;
  };
  // The count 0x7FFFFFFF is the largest int32, so a bounds check that added it to the position 4
  // in 32 bits would overflow instead of refusing it.
  const Case cases[] = {
      {{1, 2}, [](Packet& p) { p.ReadInt(); }, 0},
      {{1, 2, 3}, [](Packet& p) { p.ReadLong(); }, 0},
      {{1}, [](Packet& p) { p.ReadShort(); }, 0},
      {{1, 2}, [](Packet& p) { p.ReadBytes(3); }, 0},
      {{1, 2}, [](Packet& p) { p.ReadBytes(-1); }, 0},
      {{0xFF, 0xFF, 0xFF, 0x7F, 'a'}, [](Packet& p) { p.ReadString(); }, 4},  // count too big
      {{0xFF, 0xFF, 0xFF, 0xFF, 'a'}, [](Packet& p) { p.ReadString(); }, 4},  // count negative
      {{5, 0, 0}, [](Packet& p) { p.ReadString(); }, 0},                      // count cut off
  };
  for (const Case& c : cases) {
    Packet packet{std::span<const uint8_t>(c.bytes)};
    c.read(packet);
    EXPECT_TRUE(packet.failed());
    EXPECT_EQ(packet.ReadPos(), c.readPosAfter);
  }
}

TEST(PacketReads, EmptyTextMovesOverItsCountOnly) {
  const Bytes bytes{0, 0, 0, 0, 9};
  Packet packet{std::span<const uint8_t>(bytes)};
  EXPECT_EQ(packet.ReadString(), "");
  // The trailing 9 is still unread, which shows that a zero count takes nothing beyond its own
  // four bytes.
  EXPECT_EQ(packet.ReadPos(), 4);
  EXPECT_FALSE(packet.failed());
}

TEST(PacketReads, HighBytesInTextsReadAsQuestionMarks) {
  const Bytes bytes{2, 0, 0, 0, 0xC3, 'x'};
  Packet packet{std::span<const uint8_t>(bytes)};
  EXPECT_EQ(packet.ReadString(), "?x");
}

TEST(PacketReads, ReadsWithoutMovingPeek) {
  const Bytes bytes{7, 0, 0, 0};
  Packet packet{std::span<const uint8_t>(bytes)};
  EXPECT_EQ(packet.ReadInt(false), 7);
  EXPECT_EQ(packet.ReadPos(), 0);
}

TEST(PacketBuffer, ResetFalseUndoesOneLengthAndResetTrueEmpties) {
  const Bytes bytes{3, 0, 0, 0, 4, 0, 0, 0};
  Packet packet{std::span<const uint8_t>(bytes)};
  packet.ReadInt();
  // Steps the position back by the four bytes of the int just read, from 4 to 0, so the same
  // length can be read again.
  packet.Reset(false);
  EXPECT_EQ(packet.ReadPos(), 0);
  packet.Reset(true);
  EXPECT_EQ(packet.Length(), 0);
  EXPECT_EQ(packet.UnreadLength(), 0);
}

TEST(PacketBuffer, SetBytesAppendsBehindUnreadBytes) {
  const Bytes first{1, 0, 0, 0, 2};
  const Bytes second{0, 0, 0};
  Packet packet{std::span<const uint8_t>(first)};
  EXPECT_EQ(packet.ReadInt(), 1);
  packet.SetBytes(second);
  // This int straddles both buffers: the leftover 2 from the first and the three zeros of the
  // second make 2, 0, 0, 0.
  EXPECT_EQ(packet.ReadInt(), 2);
  EXPECT_FALSE(packet.failed());
}

TEST(PacketBuffer, SecondDisposeDoesNothing) {
  Packet packet(3);
  packet.Dispose();
  EXPECT_TRUE(packet.disposed());
  EXPECT_EQ(packet.Length(), 0);
  packet.Dispose();
  EXPECT_TRUE(packet.disposed());
  EXPECT_EQ(packet.Length(), 0);
}

}  // namespace
}  // namespace rh::game::Multiplayer
