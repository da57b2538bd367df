/*
 * Builds and parses network messages in one growing byte vector: the Write overloads append at the
 * end, InsertInt and WriteLength push integers in at the front, and the readers move readPos_
 * through it. Fixed-size reads go through ReadFixed, which asks CanRead first; ReadBytes and
 * ReadString check their own bounds, as their size is known only at run time. A failed check calls
 * Fail, and failed_ then blocks further reads until Reset(true). Framing comes last: the body must
 * be complete before WriteLength, because the stored count covers just the bytes present at that
 * moment.
 */
#include "game/net/packet.h"

#include <bit>
#include <cstring>

namespace rh::game::Multiplayer {
namespace {

// AppendRaw, InsertFrontInt and ReadFixed copy values as they lie in memory, with no byte
// swapping, so the format depends on this check.
static_assert(std::endian::native == std::endian::little,
              "the wire is little-endian and so is every machine the game runs on");

template <typename T>
void AppendRaw(std::vector<uint8_t>& out, T value) {
  const size_t at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}

void InsertFrontInt(std::vector<uint8_t>& out, int32_t value) {
  const size_t old = out.size();
  out.resize(old + 4);
  // The old and new ranges overlap, so this has to be memmove; memcpy would be undefined here. The
  // cost is a move of the whole message per inserted integer.
  std::memmove(out.data() + 4, out.data(), old);
  std::memcpy(out.data(), &value, 4);
}

std::string TypeMessage(const char* type) {
  return std::string("Could not read value of type '") + type + "'!";
}

}  // namespace

// Walks the input one sequence at a time. For example, C3 A9 decodes to U+00E9 and gives one '?',
// while F0 9F 98 80 decodes to U+1F600 and gives two.
std::string ToWireAscii(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<uint8_t>(utf8[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Length of a well-formed sequence starting here, 0 when it is not one.
    size_t len = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    // The length test comes before the loop so that a sequence cut off at the end of the text
    // never reads past it.
    bool ok = len != 0 && i + len <= utf8.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<uint8_t>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (ok) {
      // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
      static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      // kMin is indexed by sequence length and holds the smallest code point that needs that many
      // bytes. C0 80 decodes to 0, which is below 0x80, so it is rejected.
      if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ok = false;
    }
    if (!ok) {
      out.push_back('?');
      // Skips a single byte, not the claimed length, so that a valid character right after a
      // broken lead byte is still recognised. C0 80 therefore becomes two '?'.
      ++i;
      continue;
    }
    // Characters past the basic plane are two UTF-16 units.
    out.append(cp >= 0x10000 ? 2 : 1, '?');
    i += len;
  }
  return out;
}

Packet::Packet() = default;

Packet::Packet(int32_t id) { Write(id); }

Packet::Packet(std::span<const uint8_t> data) { SetBytes(data); }

void Packet::SetBytes(std::span<const uint8_t> data) {
  buffer_.insert(buffer_.end(), data.begin(), data.end());
}

// Length() is evaluated before the insertion, so the count leaves out its own four bytes. An
// InsertInt after this call lands in front of the length and is not counted by it.
void Packet::WriteLength() { InsertFrontInt(buffer_, Length()); }

void Packet::InsertInt(int32_t value) { InsertFrontInt(buffer_, value); }

std::vector<uint8_t> Packet::ToArray() const { return buffer_; }

int32_t Packet::Length() const { return static_cast<int32_t>(buffer_.size()); }

int32_t Packet::UnreadLength() const { return Length() - readPos_; }

void Packet::Reset(bool shouldReset) {
  if (shouldReset) {
    buffer_.clear();
    readPos_ = 0;
    failed_ = false;
    error_.clear();
  } else {
    // Clamped at 0 because DiscardReadBytes may already have dropped the prefix that would be
    // stepped back over.
    readPos_ = readPos_ >= 4 ? readPos_ - 4 : 0;
  }
}

void Packet::DiscardReadBytes() {
  if (readPos_ <= 0) return;
  // The unread bytes shift to the front, so positions taken from ReadPos() before this call no
  // longer fit the buffer.
  buffer_.erase(buffer_.begin(), buffer_.begin() + readPos_);
  readPos_ = 0;
}

void Packet::Write(uint8_t value) { buffer_.push_back(value); }
void Packet::Write(std::span<const uint8_t> value) {
  buffer_.insert(buffer_.end(), value.begin(), value.end());
}
void Packet::Write(int16_t value) { AppendRaw(buffer_, value); }
void Packet::Write(int32_t value) { AppendRaw(buffer_, value); }
void Packet::Write(int64_t value) { AppendRaw(buffer_, value); }
void Packet::Write(float value) { AppendRaw(buffer_, value); }
void Packet::Write(bool value) { buffer_.push_back(value ? 1 : 0); }

void Packet::Write(std::string_view value) {
  // Converted before the count is written, since the count must match the bytes that follow: a
  // two-byte "é" is sent as count 1 and one '?'. An empty text is just a count of 0.
  const std::string ascii = ToWireAscii(value);
  Write(static_cast<int32_t>(ascii.size()));
  buffer_.insert(buffer_.end(), ascii.begin(), ascii.end());
}

void Packet::Write(const Vec3& value) {
  Write(value.x);
  Write(value.y);
  Write(value.z);
}

void Packet::Write(const Quat& value) {
  Write(value.x);
  Write(value.y);
  Write(value.z);
  Write(value.w);
}

void Packet::Write(const Color& value) {
  Write(value.r);
  Write(value.g);
  Write(value.b);
  Write(value.a);
}

void Packet::Fail(std::string text) {
  // The first failure is kept; later ones are consequences of it and would hide the cause.
  if (failed_) return;
  failed_ = true;
  error_ = std::move(text);
}

bool Packet::CanRead(size_t size, const char* type) {
  if (failed_) return false;
  if (Length() <= readPos_) {
    Fail(TypeMessage(type));
    return false;
  }
  // The cast to unsigned is sound because the check above has already ruled out an unread length
  // of zero or less. With 2 bytes left, an int read fails here with "2 of 4 bytes left".
  if (static_cast<size_t>(UnreadLength()) < size) {
    Fail("Index was out of range reading '" + std::string(type) + "': " +
         std::to_string(UnreadLength()) + " of " + std::to_string(size) + " bytes left.");
    return false;
  }
  return true;
}

template <typename T>
T Packet::ReadFixed(bool moveReadPos, const char* type) {
  if (!CanRead(sizeof(T), type)) return T{};
  T value;
  // Copied with memcpy because readPos_ can be any offset, and a cast pointer could be misaligned
  // for T.
  std::memcpy(&value, buffer_.data() + readPos_, sizeof(T));
  if (moveReadPos) readPos_ += static_cast<int32_t>(sizeof(T));
  return value;
}

uint8_t Packet::ReadByte(bool moveReadPos) { return ReadFixed<uint8_t>(moveReadPos, "byte"); }
int16_t Packet::ReadShort(bool moveReadPos) { return ReadFixed<int16_t>(moveReadPos, "short"); }
int32_t Packet::ReadInt(bool moveReadPos) { return ReadFixed<int32_t>(moveReadPos, "int"); }
int64_t Packet::ReadLong(bool moveReadPos) { return ReadFixed<int64_t>(moveReadPos, "long"); }
float Packet::ReadFloat(bool moveReadPos) { return ReadFixed<float>(moveReadPos, "float"); }
// Read as a byte and compared, because copying a value other than 0 or 1 into a bool would be
// undefined.
bool Packet::ReadBool(bool moveReadPos) { return ReadFixed<uint8_t>(moveReadPos, "bool") != 0; }

std::vector<uint8_t> Packet::ReadBytes(int32_t length, bool moveReadPos) {
  if (failed_) return {};
  if (Length() <= readPos_) {
    Fail(TypeMessage("byte[]"));
    return {};
  }
  // A negative length has to be refused here, since it would form an inverted iterator range
  // below. A length of 0 passes, but not at the very end of the packet, where the check above has
  // already failed.
  if (length < 0 || length > UnreadLength()) {
    Fail("Index was out of range reading 'byte[]': " + std::to_string(UnreadLength()) + " of " +
         std::to_string(length) + " bytes left.");
    return {};
  }
  std::vector<uint8_t> out(buffer_.begin() + readPos_, buffer_.begin() + readPos_ + length);
  if (moveReadPos) readPos_ += length;
  return out;
}

std::string Packet::ReadString(bool moveReadPos) {
  if (failed_) return {};
  if (UnreadLength() < 4) {
    Fail(TypeMessage("string"));
    return {};
  }
  const int32_t count = ReadInt(true);
  // The count comes from the sender, so it is checked against what is left before it sizes the
  // string.
  if (count < 0 || count > UnreadLength()) {
    Fail(TypeMessage("string"));
    return {};
  }
  std::string text(reinterpret_cast<const char*>(buffer_.data()) + readPos_,
                   static_cast<size_t>(count));
  for (char& c : text) {
    if (static_cast<uint8_t>(c) >= 0x80) c = '?';
  }
  if (moveReadPos && !text.empty()) readPos_ += count;
  return text;
}

Vec3 Packet::ReadVector(bool moveReadPos) {
  Vec3 v;
  v.x = ReadFloat(moveReadPos);
  v.y = ReadFloat(moveReadPos);
  v.z = ReadFloat(moveReadPos);
  return v;
}

Quat Packet::ReadRotation(bool moveReadPos) {
  Quat q;
  q.x = ReadFloat(moveReadPos);
  q.y = ReadFloat(moveReadPos);
  q.z = ReadFloat(moveReadPos);
  q.w = ReadFloat(moveReadPos);
  return q;
}

Color Packet::ReadColor(bool moveReadPos) {
  Color c;
  c.r = ReadFloat(moveReadPos);
  c.g = ReadFloat(moveReadPos);
  c.b = ReadFloat(moveReadPos);
  c.a = ReadFloat(moveReadPos);
  return c;
}

void Packet::Dispose() {
  if (disposed_) return;
  buffer_.clear();
  buffer_.shrink_to_fit();
  readPos_ = 0;
  disposed_ = true;
}

}  // namespace rh::game::Multiplayer
