// One headless frame of the town (1/60 s) and one physics step with 0, 8 and 31 other players'
// cars, each taking a new pose every tick (25 a second) as the network would bring it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "game/game_module.h"
#include "game/net/play/game_manager.h"
#include "game/net/play/player_manager.h"
#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"

namespace {

using rh::game::Multiplayer::GameManager;
using rh::game::Multiplayer::PlayerManager;

const rh::Vec3 kStart{-404.5f, 0.3f, -1396.9f};

bool Town(benchmark::State& state, int cars) {
  rh::Log::SetQuiet(true);
  rh::Engine::ResetForTests();
  rh::Paths::SetContent(RH_BENCH_CONTENT_DIR);
  rh::AppOptions o;
  o.headless = true;
  o.dataDir = "/tmp/rh_bench_remote_cars";
  std::filesystem::create_directories(o.dataDir);
  rh::Paths::SetData(o.dataDir);
  rh::InstallRuntime(true);
  rh::game::InstallGame(o);
  rh::SceneManager::LoadScene(2);
  for (int i = 0; i < 60; ++i) rh::Engine::RunFrame(1.0f / 60);
  GameManager* gm = GameManager::Instance.get();
  if (!gm) {
    state.SkipWithError("no GameManager in the town");
    return false;
  }
  for (int i = 0; i < cars; ++i)
    gm->SpawnPlayer(i + 2, "P" + std::to_string(i), i % 3, rh::Color(1, 0, 0, 1), 2, i % 4, kStart + rh::Vec3(0, 0, 8.0f * (i + 1)),
                    rh::Quat(1, 0, 0, 0));
  return true;
}

// New poses for every remote car, moving along z.
void Poses(int64_t n) {
  for (auto& [id, pm] : GameManager::Instance->players)
    if (pm && !pm->isLocal)
      pm->SetPositionAndRotation(kStart + rh::Vec3(0, 0, 8.0f * id + 0.4f * static_cast<float>(n % 50)), rh::Quat(1, 0, 0, 0));
}

void TownFrameWithRemoteCars(benchmark::State& state) {
  if (!Town(state, static_cast<int>(state.range(0)))) return;
  int64_t n = 0;
  for (auto _ : state) {
    if (n % 2 == 0) Poses(n);
    rh::Engine::RunFrame(1.0f / 60);
    ++n;
  }
}
BENCHMARK(TownFrameWithRemoteCars)->Arg(0)->Arg(8)->Arg(31)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void TownStepWithRemoteCars(benchmark::State& state) {
  if (!Town(state, static_cast<int>(state.range(0)))) return;
  int64_t n = 0;
  for (auto _ : state) {
    Poses(n);
    rh::Engine::RunFrame(0.02f);  // one physics step and one frame
    ++n;
  }
}
BENCHMARK(TownStepWithRemoteCars)->Arg(0)->Arg(8)->Arg(31)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
