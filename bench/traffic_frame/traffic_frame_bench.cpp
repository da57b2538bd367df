// The headless town with traffic: one frame (1/60 s) with the player's car on a scripted loop,
// at "High" traffic (16 cars) and with traffic off, reported as simulated seconds per wall
// second; and the traffic components alone (drivers, engines, wheels, spawner, junction rules
// and lights, their ray casts included, the physics not), for their share of the frame.
// bench/traffic_frame/run.sh runs this beside the anchor race.
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>

#include "game/game_module.h"
#include "game/state/options.h"
#include "game/traffic/bot_ai.h"
#include "game/traffic/bot_engine.h"
#include "game/traffic/bot_spawn.h"
#include "game/traffic/bot_wheels.h"
#include "game/traffic/junction_rules.h"
#include "game/traffic/svetofor.h"
#include "game/vehicle/control.h"
#include "game/vehicle/engine.h"
#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"

namespace {

constexpr float kFrame = 1.0f / 60;

// The town at the traffic option `bots`, run until the pools have filled.
bool LoadTown(int bots, benchmark::State& state) {
  rh::Log::SetQuiet(true);
  rh::Engine::ResetForTests();
  rh::Paths::SetContent(RH_BENCH_CONTENT_DIR);
  rh::AppOptions o;
  o.headless = true;
  o.dataDir = "/tmp/rh_bench_traffic_frame_" + std::to_string(bots);
  std::filesystem::create_directories(o.dataDir);
  std::ofstream(o.dataDir + "/option.kvz") << "2\n2\n0\n" << bots << "\n1\n0\n0\n1\n";
  std::filesystem::remove(o.dataDir + "/saveplayer.kvz");
  rh::Paths::SetData(o.dataDir);
  rh::InstallRuntime(true);
  rh::game::InstallGame(o);
  rh::SceneManager::LoadScene(2);
  for (int i = 0; i < 600; ++i) rh::Engine::RunFrame(kFrame);  // the car settles, the pools fill
  if (!rh::GameObject::FindObjectOfType<rh::game::engine>()) {
    state.SkipWithError("no car in the town");
    return false;
  }
  return true;
}

// The player's loop: throttle with a weave, back to the start every 30 s.
void Drive(int64_t n, benchmark::State& state) {
  rh::game::control::H = (n / 120) % 2 ? 0.3f : -0.3f;
  rh::game::control::V = 1;
  if (n % 1800 == 0) {
    state.PauseTiming();
    if (auto* e = rh::GameObject::FindObjectOfType<rh::game::engine>()) e->transform().SetPosition({-404.5f, 0.2f, -1396.9f});
    state.ResumeTiming();
  }
}

void Town(benchmark::State& state, int bots) {
  if (!LoadTown(bots, state)) return;
  int64_t n = 0;
  for (auto _ : state) {
    Drive(n++, state);
    rh::Engine::RunFrame(kFrame);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["sim_s_per_wall_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
  int cars = 0;
  if (auto* s = rh::GameObject::FindObjectOfType<rh::game::bot_spawn>()) cars = s->activebots1 + s->activebots2;
  state.counters["cars"] = cars;
}

void TownTrafficHigh(benchmark::State& state) { Town(state, 2); }
void TownTrafficOff(benchmark::State& state) { Town(state, 3); }

// Each traffic component's per-frame work once, as the frame would call it.
template <class T>
void Each(const std::vector<T*>& list) {
  for (T* c : list)
    if (c->isActiveAndEnabled()) c->Update();
}

void TrafficComponentsHigh(benchmark::State& state) {
  if (!LoadTown(2, state)) return;
  using namespace rh::game;
  using rh::GameObject;
  auto ai = GameObject::FindObjectsOfType<bot_AI>();
  auto spawn = GameObject::FindObjectsOfType<bot_spawn>();
  auto engines = GameObject::FindObjectsOfType<bot_engine>();
  auto wheels = GameObject::FindObjectsOfType<bot_wheels>();
  auto lights = GameObject::FindObjectsOfType<Svetofor>();
  auto a = GameObject::FindObjectsOfType<bot_ifzanyat>();
  auto b = GameObject::FindObjectsOfType<bot_turnleft>();
  auto c = GameObject::FindObjectsOfType<bot_turnleft1x1>();
  auto d = GameObject::FindObjectsOfType<bot_turnright1x1>();
  auto e = GameObject::FindObjectsOfType<bot_turn_ustup_1x1>();
  auto f = GameObject::FindObjectsOfType<bot_check_player_trigger>();
  for (auto _ : state) {
    Each(spawn);
    Each(ai);
    Each(engines);
    Each(wheels);
    Each(lights);
    Each(a);
    Each(b);
    Each(c);
    Each(d);
    Each(e);
    Each(f);
  }
  state.counters["drivers"] = static_cast<double>(ai.size());
}

BENCHMARK(TownTrafficHigh)->Unit(benchmark::kMicrosecond)->MinTime(5.0);
BENCHMARK(TownTrafficOff)->Unit(benchmark::kMicrosecond)->MinTime(5.0);
BENCHMARK(TrafficComponentsHigh)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
