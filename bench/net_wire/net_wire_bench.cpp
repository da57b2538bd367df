// What network play costs on the wire: N players on a loopback server each send a position update
// per tick (tick rate 25, four wheels) and receive everybody else's relays. Reported per player
// and second, beside the layout's minimum (one 70-byte datagram out per tick and one 70-byte relay
// in per other player and tick); the ratio shows what the transport adds or loses.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "game/net/client.h"
#include "game/net/client_send.h"
#include "game/net/server.h"
#include "game/net/thread_manager.h"
#include "runtime/core/log.h"

namespace {

using namespace rh::game::Multiplayer;

constexpr int kTickRate = 25;
constexpr double kDatagram = 70;  // bytes of a position update and of its relay, four wheels

void PumpFor(std::chrono::milliseconds d) {
  const auto end = std::chrono::steady_clock::now() + d;
  while (std::chrono::steady_clock::now() < end) {
    ThreadManager::UpdateMain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void NetWire(benchmark::State& state) {
  rh::Log::SetQuiet(true);
  const int players = static_cast<int>(state.range(0));
  if (!Server::Start("Bench", players, 0, kTickRate)) {
    state.SkipWithError("cannot start the server");
    return;
  }
  std::vector<std::unique_ptr<Client>> clients;
  double received = 0;
  for (int i = 0; i < players; ++i) {
    auto c = std::make_unique<Client>();
    c->SetHandler(ServerPackets::playerPositionAndRotation,
                  [&received](Client&, Packet& p) { received += p.Length() + 4; });
    c->ConnectedToServer("127.0.0.1", Server::Port());
    clients.push_back(std::move(c));
  }
  PumpFor(std::chrono::milliseconds(500));  // welcomes, registrations, spawns
  const std::array<WheelMultiplayerInfo, 4> wheels{};
  double sent = 0;
  received = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    for (auto& c : clients) {
      ClientSend::PlayerPositionAndRotation(*c, {1, 2, 3}, {1, 0, 0, 0}, 5, wheels, false, false);
      sent += kDatagram;
    }
    PumpFor(std::chrono::milliseconds(1000 / kTickRate));
    ++ticks;
  }
  PumpFor(std::chrono::milliseconds(100));
  const double seconds = static_cast<double>(ticks) / kTickRate;
  const double perPlayer = (sent + received) / seconds / players;
  const double minimum = kTickRate * kDatagram * players;  // out once, in from the N-1 others
  state.counters["bytes_per_s_per_player"] = perPlayer;
  state.counters["layout_minimum"] = minimum;
  state.counters["ratio"] = perPlayer / minimum;
  for (auto& c : clients) c->Disconnect();
  clients.clear();
  Server::Stop();
  ThreadManager::Clear();
}
BENCHMARK(NetWire)->Arg(2)->Arg(3)->Arg(5)->Iterations(125)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
