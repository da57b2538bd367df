// Relaying position updates: every client sends one 70-byte update, the relay sends it on to every
// other client, and a round ends when all N * (N - 1) relays have arrived (or after a second).
//
// BM_Relay/N runs two relays side by side, a round of each in turn, with N clients each:
//   bare    the limit: one Asio UDP socket on one thread that sends each datagram straight on to
//           every other sender;
//   server  the game's server: its worker thread, the main-thread queue (drained by the
//           benchmark thread, which otherwise waits for the clients' receipts), the position
//           handler and the relay through the UDP strand.
// CPU is counted on each relay's own threads only (the bare relay's thread; the server's worker
// and the benchmark thread while it drains the queue), not on the clients or the benchmark's
// waiting. cpu_ns_per_relay is that CPU per relayed datagram received, cpu_ratio the server's over
// the bare relay's in the same run, lost the relays that never arrived. bare_system_share and
// server_system_share are the kernel's part of the relay threads' CPU (sending and the loopback
// delivery that runs inside the send), server_main_share the main thread's part of the server's.
// Loopback only.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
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

double ClockSeconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
double ThreadCpu() { return ClockSeconds(CLOCK_THREAD_CPUTIME_ID); }
double ThreadCpu(std::thread& t) {
  clockid_t id;
  if (pthread_getcpuclockid(t.native_handle(), &id) != 0) return 0;
  return ClockSeconds(id);
}

// The process's threads by kernel id, and the CPU seconds one of them has run.
std::set<int> ThreadIds() {
  std::set<int> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ids.insert(std::atoi(e->d_name));
    closedir(d);
  }
  return ids;
}
double TaskCpu(int tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  double ns = 0;
  f >> ns;
  return ns * 1e-9;
}
double TasksCpu(const std::vector<int>& tids) {
  double s = 0;
  for (int t : tids) s += TaskCpu(t);
  return s;
}
// User and system CPU seconds of threads so far, as the kernel splits them (clock ticks).
struct CpuSplit {
  double user = 0, system = 0;
};
CpuSplit TasksSplit(const std::vector<int>& tids) {
  CpuSplit split;
  const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int t : tids) {
    std::ifstream f("/proc/self/task/" + std::to_string(t) + "/stat");
    std::string line;
    std::getline(f, line);
    const size_t name = line.rfind(')');
    if (name == std::string::npos) continue;
    std::istringstream fields(line.substr(name + 2));
    std::string field;
    // utime and stime are the 12th and 13th fields after the name.
    for (int i = 0; i < 11 && fields >> field; ++i) {
    }
    double user = 0, system = 0;
    fields >> user >> system;
    split.user += user * tick;
    split.system += system * tick;
  }
  return split;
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
      pthread_setname_np(pthread_self(), "bench-clients");
      epoll_event events[64];
      uint8_t buffer[2048];
      while (running_.load(std::memory_order_relaxed)) {
        const int n = epoll_wait(epoll_, events, 64, 10);
        for (int e = 0; e < n; ++e) {
          while (recv(events[e].data.fd, buffer, sizeof(buffer), 0) > 0)
            received_.fetch_add(1, std::memory_order_relaxed);
        }
        if (n > 0) {
          std::lock_guard lock(m_);
          arrived_.notify_all();
        }
      }
    });
  }
  void StopCounting() {
    running_ = false;
    if (counter_.joinable()) counter_.join();
  }
  int64_t received() const { return received_.load(std::memory_order_relaxed); }
  // Waits (without spinning) until `count` datagrams have arrived or `until` has passed.
  bool WaitFor(int64_t count, std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(m_);
    return arrived_.wait_until(lock, until, [&] { return received() >= count; });
  }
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
  std::mutex m_;
  std::condition_variable arrived_;
};

// One relay under test: its clients, its port, what drains it and what its CPU has been so far.
struct RelayUnderTest {
  Clients* clients;
  uint16_t port;
  std::function<void()> drain;  // between waits (the server's main-thread queue)
  std::function<double()> cpu;  // seconds on the relay's own threads so far
  int64_t expected = 0, lost = 0, relays = 0;
  double cpuUsed = 0, wall = 0;

  void Round() {
    const int64_t n = static_cast<int64_t>(clients->size());
    expected += n * (n - 1);
    const double cpu0 = cpu();
    const auto t0 = std::chrono::steady_clock::now();
    clients->SendRound(port);
    const auto deadline = t0 + std::chrono::seconds(1);
    while (clients->received() < expected && std::chrono::steady_clock::now() < deadline) {
      if (drain) drain();
      const auto slice = drain ? std::chrono::steady_clock::now() + std::chrono::microseconds(200) : deadline;
      clients->WaitFor(expected, std::min(slice, deadline));
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    cpuUsed += cpu() - cpu0;
    const int64_t got = clients->received();
    relays += n * (n - 1) - std::max<int64_t>(0, expected - got);
    if (got < expected) {
      lost += expected - got;
      expected = got;
    }
  }
};

void BM_Relay(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  rh::Log::SetQuiet(true);

  // The bare relay.
  asio::io_context io;
  asio::ip::udp::socket socket(io, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
  const uint16_t barePort = socket.local_endpoint().port();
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
  std::atomic<int> relayTid{0};
  std::thread relay([&] {
    pthread_setname_np(pthread_self(), "bare-relay");
    relayTid = static_cast<int>(gettid());
    io.run();
  });
  Clients bareClients(n);
  bareClients.UseDatagrams();
  bareClients.StartCounting();
  for (size_t i = 0; i < bareClients.size(); ++i) {
    bareClients.SendTo(i, Bytes{0}, barePort);
    while (known.load() < i + 1) std::this_thread::yield();
  }

  // The game's server; its threads are the ones Start makes.
  ThreadManager::Clear();
  const std::set<int> before = ThreadIds();
  if (!Server::Start("Bench", n, 0, 25)) {
    state.SkipWithError("the server did not start");
    io.stop();
    relay.join();
    return;
  }
  std::vector<int> serverThreads;
  for (int t : ThreadIds())
    if (!before.count(t)) serverThreads.push_back(t);
  const uint16_t serverPort = static_cast<uint16_t>(Server::Port());
  Clients serverClients(n);
  bool joined = serverClients.JoinServer(serverPort);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  auto allIn = [&] {
    for (int i = 1; i <= n; ++i)
      if (!Server::Status(i).registered || !Server::Slot(i)->player) return false;
    return true;
  };
  while (joined && !allIn() && std::chrono::steady_clock::now() < deadline) ThreadManager::UpdateMain();
  if (!joined || !allIn()) {
    state.SkipWithError("the clients could not join");
  } else {
    serverClients.StartCounting();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    double mainCpu = 0;
    RelayUnderTest bare{&bareClients, barePort, nullptr, [&] { return ThreadCpu(relay); }};
    RelayUnderTest server{&serverClients, serverPort,
                          [&] {
                            const double t0 = ThreadCpu();
                            ThreadManager::UpdateMain();
                            mainCpu += ThreadCpu() - t0;
                          },
                          [&] { return TasksCpu(serverThreads) + mainCpu; }};
    bare.expected = bareClients.received();
    server.expected = serverClients.received();
    // Each relay is idle while the other's round runs, so whole-run splits are the rounds' own.
    const std::vector<int> bareThreads{relayTid.load()};
    const CpuSplit bare0 = TasksSplit(bareThreads), server0 = TasksSplit(serverThreads);
    for (auto _ : state) {
      bare.Round();
      server.Round();
    }
    const CpuSplit bare1 = TasksSplit(bareThreads), server1 = TasksSplit(serverThreads);
    auto systemShare = [](const CpuSplit& from, const CpuSplit& to) {
      const double user = to.user - from.user, system = to.system - from.system;
      return user + system > 0 ? system / (user + system) : 0;
    };
    auto perRelay = [](const RelayUnderTest& r) { return r.relays > 0 ? r.cpuUsed * 1e9 / static_cast<double>(r.relays) : 0; };
    state.counters["bare_relays_per_s"] = bare.wall > 0 ? static_cast<double>(bare.relays) / bare.wall : 0;
    state.counters["server_relays_per_s"] = server.wall > 0 ? static_cast<double>(server.relays) / server.wall : 0;
    state.counters["bare_cpu_ns_per_relay"] = perRelay(bare);
    state.counters["server_cpu_ns_per_relay"] = perRelay(server);
    state.counters["cpu_ratio"] = perRelay(bare) > 0 ? perRelay(server) / perRelay(bare) : 0;
    // Where the CPU goes: the kernel's share on the relay threads (the server's workers; its
    // main-thread share is server_main_share), which sendto, sendmmsg and loopback delivery are.
    state.counters["bare_system_share"] = systemShare(bare0, bare1);
    state.counters["server_system_share"] = systemShare(server0, server1);
    state.counters["server_main_share"] = server.cpuUsed > 0 ? mainCpu / server.cpuUsed : 0;
    state.counters["lost"] = static_cast<double>(server.lost);
    state.counters["bare_lost"] = static_cast<double>(bare.lost);
    serverClients.StopCounting();
  }
  Server::Stop();
  ThreadManager::Clear();
  bareClients.StopCounting();
  io.stop();
  relay.join();
}

BENCHMARK(BM_Relay)->Arg(16)->Arg(64)->Arg(128)->UseRealTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
