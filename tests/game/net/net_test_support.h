#pragma once
// Plain loopback sockets with time-outs for driving the client and the server byte by byte, and a
// pump that drains the main-thread queue until a condition holds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/net/packet.h"
#include "game/net/thread_manager.h"

namespace rh::game::Multiplayer::testing {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Drains the main-thread queue until `done` holds or `timeout` passes; returns `done()`.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    ThreadManager::UpdateMain();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Drains for a while (to show that something does not happen).
inline void PumpFor(std::chrono::milliseconds duration) {
  PumpUntil([] { return false; }, duration);
}

inline sockaddr_in Address(const std::string& ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  return a;
}

inline uint16_t LocalPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Waits for `fd` to become readable, draining the main-thread queue meanwhile (the tests run the
// server's and the client's main-thread work on their own thread).
inline bool WaitReadable(int fd, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    ThreadManager::UpdateMain();
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 1) == 1) return true;
    if (std::chrono::steady_clock::now() > end) return false;
  }
}

inline Bytes Frame(Packet packet) {
  packet.WriteLength();
  return packet.ToArray();
}

// A TCP connection to a server, or an accepted one.
class RawTcp {
 public:
  explicit RawTcp(int fd = -1) : fd_(fd) {}
  RawTcp(const RawTcp&) = delete;
  RawTcp& operator=(const RawTcp&) = delete;
  RawTcp(RawTcp&& o) noexcept : fd_(o.fd_), pending_(std::move(o.pending_)) { o.fd_ = -1; }
  ~RawTcp() { Close(); }

  static RawTcp Connect(uint16_t port, const std::string& ip = "127.0.0.1") {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in a = Address(ip, port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
      close(fd);
      return RawTcp(-1);
    }
    return RawTcp(fd);
  }

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  uint16_t localPort() const { return LocalPort(fd_); }

  void Send(const Bytes& bytes) const {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  // Exactly `count` bytes, or nullopt on time-out or end of stream (nothing is consumed then).
  std::optional<Bytes> ReadExactly(size_t count, std::chrono::milliseconds timeout = 3000ms) {
    if (!Fill(count, timeout)) return std::nullopt;
    Bytes out(pending_.begin(), pending_.begin() + static_cast<long>(count));
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(count));
    return out;
  }

  // One whole frame (length, id, payload), or nullopt.
  std::optional<Bytes> ReadFrame(std::chrono::milliseconds timeout = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    if (!Fill(4, timeout)) return std::nullopt;
    int32_t length = 0;
    std::memcpy(&length, pending_.data(), 4);
    if (length < 0 || length > (1 << 20)) return std::nullopt;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return ReadExactly(4 + static_cast<size_t>(length), std::max(left, 1ms));
  }

  // True when the peer closed the stream (nothing but the end arrives within `timeout`).
  bool ClosedByPeer(std::chrono::milliseconds timeout = 3000ms) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !WaitReadable(fd_, left)) return false;
      uint8_t buffer[4096];
      ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
      if (n <= 0) return true;
      pending_.insert(pending_.end(), buffer, buffer + n);
    }
  }

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  // Reads until `count` bytes are pending.
  bool Fill(size_t count, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (pending_.size() < count) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !WaitReadable(fd_, left)) return false;
      uint8_t buffer[4096];
      ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
      if (n <= 0) return false;
      pending_.insert(pending_.end(), buffer, buffer + n);
    }
    return true;
  }

  int fd_;
  Bytes pending_;
};

// A listening socket on 127.0.0.1 (a stand-in server).
class RawListener {
 public:
  RawListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Address("127.0.0.1", 0);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    listen(fd_, 16);
  }
  ~RawListener() { close(fd_); }
  uint16_t port() const { return LocalPort(fd_); }
  RawTcp Accept(std::chrono::milliseconds timeout = 3000ms) {
    if (!WaitReadable(fd_, timeout)) return RawTcp(-1);
    return RawTcp(accept(fd_, nullptr, nullptr));
  }

 private:
  int fd_;
};

// A UDP socket bound to `ip`:`port` (0 picks a port).
class RawUdp {
 public:
  explicit RawUdp(const std::string& ip = "127.0.0.1", uint16_t port = 0) {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = Address(ip, port);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
  }
  ~RawUdp() { close(fd_); }
  RawUdp(const RawUdp&) = delete;
  RawUdp& operator=(const RawUdp&) = delete;

  bool bound() const { return bound_; }
  uint16_t port() const { return LocalPort(fd_); }

  void SendTo(const Bytes& bytes, uint16_t port, const std::string& ip = "127.0.0.1") const {
    sockaddr_in a = Address(ip, port);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }

  // One datagram and its sender's port, or nullopt on time-out.
  std::optional<Bytes> Receive(std::chrono::milliseconds timeout = 3000ms,
                               uint16_t* fromPort = nullptr) {
    if (!WaitReadable(fd_, timeout)) return std::nullopt;
    uint8_t buffer[65536];
    sockaddr_in from{};
    socklen_t len = sizeof(from);
    ssize_t n = recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return Bytes(buffer, buffer + n);
  }

 private:
  int fd_;
  bool bound_ = false;
};

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Int32Bytes(int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}

}  // namespace rh::game::Multiplayer::testing
