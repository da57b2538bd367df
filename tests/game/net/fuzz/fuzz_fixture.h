#pragma once
// A live server on loopback with three joined game clients; fuzz inputs are fed into the server's
// TCP read path and UDP receive path as if they had arrived on its sockets.
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "game/net/client.h"
#include "game/net/server.h"
#include "game/net/thread_manager.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer::fuzzing {

constexpr int kSlots = 3;

// Reads the fuzz input front to back; zeros once it runs out.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::vector<uint8_t> Bytes(size_t count) {
    count = std::min(count, size_ - std::min(at_, size_));
    std::vector<uint8_t> out(data_ + at_, data_ + at_ + count);
    at_ += count;
    return out;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

inline void AppendInt(std::vector<uint8_t>& out, int32_t v) {
  const auto* b = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), b, b + 4);
}

class Fixture {
 public:
  static Fixture& Get() {
    static Fixture* fixture = new Fixture();  // lives for the whole run
    return *fixture;
  }

  // Three clients connected, joined and registered in slots 1 to 3. A client whose slot an input
  // has closed connects again and takes that slot back (the only free one).
  void EnsurePlayers() {
    if (clients_.empty()) {
      for (int i = 0; i < kSlots; ++i) clients_.push_back(std::make_unique<Client>());
    }
    const auto start = std::chrono::steady_clock::now();
    auto lastRetry = start;
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds(5)) {
      bool ready = true;
      for (int i = 1; i <= kSlots; ++i) ready = ready && Ready(i);
      if (ready) return;
      // A client that has not got in after a while starts over.
      const bool retry = std::chrono::steady_clock::now() - lastRetry > std::chrono::milliseconds(300);
      if (retry) lastRetry = std::chrono::steady_clock::now();
      for (auto& client : clients_) {
        if (retry && client->isConnected() && !Ready(client->myId)) client->Disconnect();
        if (!client->isConnected())
          client->ConnectedToServer("127.0.0.1", static_cast<int32_t>(Server::Port()));
      }
      ThreadManager::UpdateMain();
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  static bool Ready(int id) {
    const ClientOnServer* slot = Server::Slot(id);
    return slot && slot->player && Server::Status(id).registered;
  }

  // The registered UDP port of slot `id` (0 when none).
  static uint16_t UdpPort(int id) {
    const std::string ep = Server::Status(id).udpEndPoint;
    const size_t colon = ep.rfind(':');
    return colon == std::string::npos ? 0 : static_cast<uint16_t>(std::stoi(ep.substr(colon + 1)));
  }

 private:
  Fixture() {
    Log::SetQuiet(true);
    Server::Start("Fuzz", kSlots + 1, 0, 25);
  }
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace rh::game::Multiplayer::fuzzing
