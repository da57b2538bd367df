// Relaying position updates: every client sends one 70-byte update, the server relays it to every
// other client, and the round ends when all N * (N - 1) relays have arrived.
//
//   BM_BareAsioRelay/N  the limit: one Asio UDP socket on one thread that sends each datagram
//                       straight on to every other sender.
//   BM_ServerRelay/N    the game's server: worker thread, main-thread queue (drained as fast as
//                       the benchmark thread can), position handler, relay through the UDP strand.
//
// relays_per_s counts relayed datagrams received; cpu_ns_per_relay is the process's CPU time
// (every thread: clients, receiver and server) per relay; vs_bare is BM_ServerRelay's rate over
// the bare relay's for the same N. Loopback only.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "game/net/packet.h"
#include "game/net/protocol.h"
#include "game/net/server.h"
#include "game/net/thread_manager.h"
#include "runtime/core/log.h"

namespace {

using namespace rh::game::Multiplayer;
using Bytes = std::vector<uint8_t>;

constexpr int kWheels = 4;

double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

Bytes PositionDatagram(int32_t clientId) {
  Packet p(static_cast<int32_t>(ClientPackets::playerPositionAndRotation));
  p.Write(rh::Vec3(1, 2, 3));
  p.Write(rh::Quat(1, 0, 0, 0));
  p.Write(0.5f);
  for (int i = 0; i < kWheels; ++i) {
    p.Write(100.0f);
    p.Write(false);
  }
  p.Write(false);
  p.Write(false);
  p.Write(int32_t{0});
  p.WriteLength();
  p.InsertInt(clientId);
  return p.ToArray();
}

// N client UDP sockets (and, for the game's server, their TCP connections) with one thread that
// counts every datagram they receive.
class Clients {
 public:
  explicit Clients(int count) {
    epoll_ = epoll_create1(0);
    for (int i = 0; i < count; ++i) {
      int fd = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in a = Loopback(0);
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
      int big = 1 << 20;
      setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
      fcntl(fd, F_SETFL, O_NONBLOCK);
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.fd = fd;
      epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
      udp_.push_back(fd);
    }
  }
  ~Clients() {
    StopCounting();
    for (int fd : udp_) close(fd);
    for (int fd : tcp_) close(fd);
    close(epoll_);
  }

  // Joins the game's server: TCP connect, welcome, welcome answer, UDP registration.
  bool JoinServer(uint16_t port) {
    for (size_t i = 0; i < udp_.size(); ++i) {
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a = Loopback(port);
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return false;
      tcp_.push_back(fd);
      uint8_t head[4];
      if (!ReadAll(fd, head, 4)) return false;
      int32_t length;
      std::memcpy(&length, head, 4);
      Bytes welcome(static_cast<size_t>(length));
      if (!ReadAll(fd, welcome.data(), welcome.size())) return false;
      Packet w{std::span<const uint8_t>(welcome)};
      w.ReadInt();
      w.ReadString();
      const int32_t id = w.ReadInt();
      ids_.push_back(id);
      Packet answer(static_cast<int32_t>(ClientPackets::welcomeReceived));
      answer.Write(id);
      answer.Write("Bench");
      answer.Write(int32_t{0});
      answer.Write(rh::Vec3(0, 0, 0));
      answer.Write(rh::Quat(1, 0, 0, 0));
      answer.Write(rh::Color(1, 1, 1, 1));
      answer.Write(int32_t{0});
      answer.Write(int32_t{0});
      answer.Write(int32_t{kWheels});
      answer.WriteLength();
      send(fd, answer.Bytes().data(), answer.Bytes().size(), MSG_NOSIGNAL);
      SendTo(i, Packet(id).Bytes(), port);  // registration
      datagrams_.push_back(PositionDatagram(id));
    }
    return true;
  }

  // For the bare relay: each client's datagram (the id is not looked at).
  void UseDatagrams() {
    for (size_t i = 0; i < udp_.size(); ++i) datagrams_.push_back(PositionDatagram(static_cast<int32_t>(i + 1)));
  }

  void SendTo(size_t client, const Bytes& bytes, uint16_t port) const {
    sockaddr_in a = Loopback(port);
    sendto(udp_[client], bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  }
  void SendRound(uint16_t port) const {
    for (size_t i = 0; i < udp_.size(); ++i) SendTo(i, datagrams_[i], port);
  }

  void StartCounting() {
    running_ = true;
    counter_ = std::thread([this] {
      epoll_event events[64];
      uint8_t buffer[2048];
      while (running_.load(std::memory_order_relaxed)) {
        const int n = epoll_wait(epoll_, events, 64, 10);
        for (int e = 0; e < n; ++e) {
          while (recv(events[e].data.fd, buffer, sizeof(buffer), 0) > 0)
            received_.fetch_add(1, std::memory_order_relaxed);
        }
      }
    });
  }
  void StopCounting() {
    running_ = false;
    if (counter_.joinable()) counter_.join();
  }
  int64_t received() const { return received_.load(std::memory_order_relaxed); }
  size_t size() const { return udp_.size(); }

 private:
  static bool ReadAll(int fd, uint8_t* out, size_t count) {
    size_t got = 0;
    while (got < count) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 3000) != 1) return false;
      const ssize_t n = recv(fd, out + got, count - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

  int epoll_ = -1;
  std::vector<int> udp_, tcp_;
  std::vector<int32_t> ids_;
  std::vector<Bytes> datagrams_;
  std::thread counter_;
  std::atomic<bool> running_{false};
  std::atomic<int64_t> received_{0};
};

std::map<int64_t, double> gBareRate;

// Runs rounds until the benchmark is done; `drain` is called while waiting for the relays.
template <typename Drain>
void RunRounds(benchmark::State& state, Clients& clients, uint16_t port, Drain drain) {
  const int64_t n = static_cast<int64_t>(clients.size());
  const int64_t perRound = n * (n - 1);
  int64_t expected = clients.received();
  int64_t lost = 0;
  const double cpuStart = ProcessCpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  for (auto _ : state) {
    expected += perRound;
    clients.SendRound(port);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (clients.received() < expected && std::chrono::steady_clock::now() < deadline) drain();
    if (clients.received() < expected) {
      lost += expected - clients.received();
      expected = clients.received();
    }
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const double relays = static_cast<double>(perRound) * static_cast<double>(state.iterations()) -
                        static_cast<double>(lost);
  state.counters["relays_per_s"] = relays / wall;
  state.counters["cpu_ns_per_relay"] = relays > 0 ? cpu * 1e9 / relays : 0;
  state.counters["lost"] = static_cast<double>(lost);
}

void BM_BareAsioRelay(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  asio::io_context io;
  asio::ip::udp::socket socket(io, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
  const uint16_t port = socket.local_endpoint().port();
  std::vector<asio::ip::udp::endpoint> peers;  // relay thread only
  std::atomic<size_t> known{0};
  std::array<uint8_t, 2048> buffer{};
  asio::ip::udp::endpoint from;
  std::function<void()> receive = [&] {
    socket.async_receive_from(asio::buffer(buffer), from, [&](const std::error_code& ec, std::size_t len) {
      if (ec) return;
      if (std::find(peers.begin(), peers.end(), from) == peers.end()) {
        peers.push_back(from);
        known = peers.size();
      }
      for (const auto& peer : peers) {
        std::error_code ignored;
        if (peer != from) socket.send_to(asio::buffer(buffer.data(), len), peer, 0, ignored);
      }
      receive();
    });
  };
  receive();
  std::thread relay([&] { io.run(); });

  Clients clients(n);
  clients.UseDatagrams();
  clients.StartCounting();
  // Every client is known to the relay before the rounds begin.
  for (size_t i = 0; i < clients.size(); ++i) {
    clients.SendTo(i, Bytes{0}, port);
    while (known.load() < i + 1) std::this_thread::yield();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  RunRounds(state, clients, port, [] { std::this_thread::yield(); });
  clients.StopCounting();
  io.stop();
  relay.join();
  gBareRate[n] = state.counters["relays_per_s"];
}

void BM_ServerRelay(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  rh::Log::SetQuiet(true);
  ThreadManager::Clear();
  if (!Server::Start("Bench", n, 0, 25)) {
    state.SkipWithError("the server did not start");
    return;
  }
  const uint16_t port = static_cast<uint16_t>(Server::Port());
  Clients clients(n);
  if (!clients.JoinServer(port)) {
    state.SkipWithError("the clients could not join");
    Server::Stop();
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto allIn = [&] {
    for (int i = 1; i <= n; ++i) {
      if (!Server::Status(i).registered || !Server::Slot(i)->player) return false;
    }
    return true;
  };
  while (!allIn() && std::chrono::steady_clock::now() < deadline) ThreadManager::UpdateMain();
  clients.StartCounting();
  RunRounds(state, clients, port, [] { ThreadManager::UpdateMain(); });
  clients.StopCounting();
  Server::Stop();
  ThreadManager::Clear();
  if (auto bare = gBareRate.find(n); bare != gBareRate.end() && bare->second > 0)
    state.counters["vs_bare"] = state.counters["relays_per_s"] / bare->second;
}

BENCHMARK(BM_BareAsioRelay)->Arg(16)->Arg(64)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);
BENCHMARK(BM_ServerRelay)->Arg(16)->Arg(64)->UseRealTime()->MeasureProcessCPUTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
