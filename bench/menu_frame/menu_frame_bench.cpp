// The garage's frame with the Russian settings page open against the same frame with the menu
// closed, timed alternately in one run so that the ratio compares like with like; and the load
// of the town from the garage.
#include <chrono>
#include <filesystem>

#include <benchmark/benchmark.h>

#include "game/game_module.h"
#include "game/state/options.h"
#include "game/ui/options_page.h"
#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"

namespace {

void StartGame() {
  rh::Log::SetQuiet(true);
  rh::Engine::ResetForTests();
  rh::Paths::SetContent(RH_BENCH_CONTENT_DIR);
  rh::AppOptions o;
  o.headless = true;
  o.dataDir = "/tmp/rh_bench_menu_frame";
  std::filesystem::create_directories(o.dataDir);
  rh::Paths::SetData(o.dataDir);
  rh::InstallRuntime(true);
  rh::game::InstallGame(o);
}

constexpr float kFrame = 1.0f / 60;

void GarageMenuFrame(benchmark::State& state) {
  StartGame();
  rh::SceneManager::LoadNow(1);
  rh::game::language_state::lang = 1;
  for (int i = 0; i < 30; ++i) rh::Engine::RunFrame(kFrame);
  using Clock = std::chrono::steady_clock;
  double open = 0, closed = 0;
  for (auto _ : state) {
    rh::game::options_page::ind = 0;
    auto t0 = Clock::now();
    rh::Engine::RunFrame(kFrame);
    auto t1 = Clock::now();
    rh::game::options_page::ind = 2;
    rh::Engine::RunFrame(kFrame);
    auto t2 = Clock::now();
    closed += std::chrono::duration<double, std::micro>(t1 - t0).count();
    open += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["closed_us"] = closed / n;
  state.counters["settings_ru_us"] = open / n;
  state.counters["ratio"] = closed > 0 ? open / closed : 0;
}
BENCHMARK(GarageMenuFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void GarageToTownLoad(benchmark::State& state) {
  StartGame();
  rh::SceneManager::LoadNow(1);
  for (int i = 0; i < 5; ++i) rh::Engine::RunFrame(kFrame);
  for (auto _ : state) {
    rh::SceneManager::LoadNow(2);
    rh::Engine::RunFrame(kFrame);  // the town's first frame: every component starts
    state.PauseTiming();
    rh::SceneManager::LoadNow(1);
    rh::Engine::RunFrame(kFrame);
    state.ResumeTiming();
  }
}
BENCHMARK(GarageToTownLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
