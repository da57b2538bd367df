#pragma once
// LAN discovery: one search sends the discovery request (int32 0 and "Hello!") to the broadcast
// address of every local network at the discovery port and listens 3000 ms for the servers'
// answers (name, players, maximum players), which are handed to the main thread.
//
// The device's addresses: every IPv4 address of an interface that is up and not the loopback,
// then the other IPv4 addresses the host name resolves to, then 127.0.0.1 (or, for tests, a list
// given instead of the device's, still followed by 127.0.0.1). Each gets the /24 broadcast
// (its last byte set to 255) and, where its interface's netmask gives another broadcast address,
// that one too.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rh::game::Multiplayer {

struct LocalAddress {
  std::string address;                // dotted IPv4
  std::optional<std::string> netmask;  // of its interface, when it is one of this device's
};

// A server's answer.
struct ServerAnswer {
  std::string serverName;
  int32_t playersOnServer = 0;
  int32_t maxPlayers = 0;
  std::string iPAddress;  // the sender's address
  int32_t port = 0;       // the sender's port
};

class Discovery {
 public:
  // Runs on the main thread (through the main-thread queue) for each answer.
  using OnAnswer = std::function<void(const ServerAnswer&)>;

  Discovery();
  ~Discovery();
  Discovery(const Discovery&) = delete;
  Discovery& operator=(const Discovery&) = delete;

  // One search to `port`. The previous search's socket is closed first.
  void FindServer(int32_t port, OnAnswer onAnswer);
  // True while the listener of the last search runs.
  bool listening() const { return listening_.load(); }

  // Replaces the device's list (tests; 127.0.0.1 still follows). Empty: only 127.0.0.1.
  static inline std::optional<std::vector<std::string>> lanAddresses;
  // The addresses a search uses, in order.
  static std::vector<LocalAddress> DeviceAddresses();
  // The broadcast addresses for one of them: the /24 one, then the netmask's if it differs.
  static std::vector<std::string> BroadcastAddresses(const LocalAddress& address);

 private:
  struct Search;
  void Stop();
  std::shared_ptr<Search> search_;
  std::thread listener_;
  std::atomic<bool> listening_{false};
};

}  // namespace rh::game::Multiplayer
