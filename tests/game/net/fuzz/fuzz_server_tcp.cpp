// Fuzzes the server's TCP framing and its message handlers: each input is a series of chunks, raw
// or shaped as frames with a chosen message id, fed to the read path of one of three joined slots.
#include "fuzz_fixture.h"

using namespace rh::game::Multiplayer;
using namespace rh::game::Multiplayer::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fixture = Fixture::Get();
  fixture.EnsurePlayers();
  Input in(data, size);
  while (!in.empty()) {
    const uint8_t op = in.Byte();
    const int slot = 1 + (op >> 2) % kSlots;
    const size_t length = in.Byte();
    std::vector<uint8_t> chunk;
    if (op & 1) {
      // A frame: length, message id (mostly a known one), payload.
      const int32_t id = static_cast<int32_t>(in.Byte() % 8);
      const std::vector<uint8_t> payload = in.Bytes(length);
      AppendInt(chunk, static_cast<int32_t>(4 + payload.size()));
      AppendInt(chunk, id);
      chunk.insert(chunk.end(), payload.begin(), payload.end());
    } else {
      chunk = in.Bytes(length);
    }
    if (op & 2) {
      // Split it over two reads.
      const size_t cut = chunk.empty() ? 0 : in.Byte() % chunk.size();
      Server::InjectTcpBytes(slot, std::span<const uint8_t>(chunk.data(), cut));
      Server::InjectTcpBytes(slot, std::span<const uint8_t>(chunk.data() + cut, chunk.size() - cut));
    } else {
      Server::InjectTcpBytes(slot, chunk);
    }
    ThreadManager::UpdateMain();
  }
  ThreadManager::UpdateMain();
  return 0;
}
