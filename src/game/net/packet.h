#pragma once
// Packet: the one message buffer of network play.
//
// A sender builds a Packet, writes the fields of one message in order, lets the transport prepend
// the framing integers and hands the bytes to a socket. A receiver wraps received bytes in a
// Packet and reads the fields back in the same order. Every multi-byte value is little-endian;
// there are no field names, tags or checksums, so both ends must read what the other wrote.
//
// Encodings: byte 1, short 2, int 4, long 8, float 4 (IEEE single), bool 1 (reads: non-zero is
// true), string = int32 count of UTF-16 code units then one ASCII byte per unit (anything outside
// 0..127 becomes '?'), vector 3 floats (x, y, z), rotation 4 floats (x, y, z, w), colour 4 floats
// (r, g, b, a).
//
// Reads are bounded and never throw: a read that runs past the end returns a zero value, leaves
// the read position where it was and sets a sticky error. Every later read fails too, so a handler
// reads all its fields and checks `failed()` once before acting. `error()` holds the first
// failure's text ("Could not read value of type 'int'!" and so on).
//
// One Packet belongs to one thread at a time.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/math.h"

namespace rh::game::Multiplayer {

class Packet {
 public:
  // An empty packet (discovery messages, the UDP registration, the TCP receive buffers).
  Packet();
  // An empty packet with `id` written as its first int; every protocol message starts so.
  explicit Packet(int32_t id);
  // A packet for reading `data`.
  explicit Packet(std::span<const uint8_t> data);

  // Appends `data`; the read position does not move, so appended bytes are read after the
  // unread ones.
  void SetBytes(std::span<const uint8_t> data);
  // Inserts an int32 holding the current byte count in front of everything.
  void WriteLength();
  // Inserts `value` as an int32 in front of everything.
  void InsertInt(int32_t value);
  // A copy of the whole byte image, which is what goes to a socket.
  std::vector<uint8_t> ToArray() const;
  // The byte image without a copy.
  const std::vector<uint8_t>& Bytes() const { return buffer_; }
  int32_t Length() const;
  int32_t UnreadLength() const;
  int32_t ReadPos() const { return readPos_; }
  // true: empties the packet (and clears the error). false: moves the read position back by 4,
  // undoing the read of one length prefix (the TCP framing uses it).
  void Reset(bool shouldReset = true);
  // Drops the bytes already read, so a long-lived receive buffer keeps only what is unread.
  void DiscardReadBytes();

  void Write(uint8_t value);
  void Write(std::span<const uint8_t> value);
  void Write(int16_t value);
  void Write(int32_t value);
  void Write(int64_t value);
  void Write(float value);
  void Write(bool value);
  // `value` is UTF-8; see the string encoding above.
  void Write(std::string_view value);
  void Write(const std::string& value) { Write(std::string_view(value)); }
  void Write(const char* value) { Write(std::string_view(value)); }
  void Write(const Vec3& value);
  void Write(const Quat& value);
  void Write(const Color& value);

  uint8_t ReadByte(bool moveReadPos = true);
  std::vector<uint8_t> ReadBytes(int32_t length, bool moveReadPos = true);
  int16_t ReadShort(bool moveReadPos = true);
  int32_t ReadInt(bool moveReadPos = true);
  int64_t ReadLong(bool moveReadPos = true);
  float ReadFloat(bool moveReadPos = true);
  bool ReadBool(bool moveReadPos = true);
  // The count is consumed whatever `moveReadPos` says; the text is ASCII, '?' for bytes >= 128.
  std::string ReadString(bool moveReadPos = true);
  Vec3 ReadVector(bool moveReadPos = true);
  Quat ReadRotation(bool moveReadPos = true);
  Color ReadColor(bool moveReadPos = true);

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

  // Empties the packet once; later calls do nothing.
  void Dispose();
  bool disposed() const { return disposed_; }

 private:
  // Checks that `size` bytes can be read; sets the error otherwise.
  bool CanRead(size_t size, const char* type);
  void Fail(std::string text);
  template <typename T>
  T ReadFixed(bool moveReadPos, const char* type);

  std::vector<uint8_t> buffer_;
  int32_t readPos_ = 0;
  bool failed_ = false;
  bool disposed_ = false;
  std::string error_;
};

// UTF-8 `utf8` as the wire carries it: one ASCII byte per UTF-16 code unit, '?' for every unit
// outside 0..127 (a character past the basic plane is two units; an invalid UTF-8 byte is one).
std::string ToWireAscii(std::string_view utf8);

}  // namespace rh::game::Multiplayer
