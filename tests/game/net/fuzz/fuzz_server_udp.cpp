// Fuzzes the server's UDP receive path (registration, discovery, datagram framing, the position
// handler): datagrams from a joined slot's registered endpoint, from its TCP peer's address on
// another port, and from elsewhere.
#include "fuzz_fixture.h"

using namespace rh::game::Multiplayer;
using namespace rh::game::Multiplayer::fuzzing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Fixture& fixture = Fixture::Get();
  fixture.EnsurePlayers();
  Input in(data, size);
  while (!in.empty()) {
    const uint8_t op = in.Byte();
    const int slot = 1 + (op >> 3) % kSlots;
    const size_t length = in.Byte() * 2u;
    std::vector<uint8_t> datagram;
    if (op & 1) {
      // Shaped like a client datagram: a client id (mostly the slot's), a length, an id, payload.
      AppendInt(datagram, (op & 2) ? slot : static_cast<int32_t>(in.Byte()) - 8);
      const std::vector<uint8_t> payload = in.Bytes(length);
      AppendInt(datagram, static_cast<int32_t>(4 + payload.size()) - ((op & 4) ? in.Byte() : 0));
      AppendInt(datagram, static_cast<int32_t>(in.Byte() % 7));
      datagram.insert(datagram.end(), payload.begin(), payload.end());
    } else {
      datagram = in.Bytes(length);
    }
    switch ((op >> 5) % 3) {
      case 0: Server::InjectDatagram(datagram, "127.0.0.1", Fixture::UdpPort(slot)); break;
      case 1: Server::InjectDatagram(datagram, "127.0.0.1", 9); break;
      default: Server::InjectDatagram(datagram, "127.0.0.2", Fixture::UdpPort(slot)); break;
    }
    ThreadManager::UpdateMain();
  }
  ThreadManager::UpdateMain();
  return 0;
}
