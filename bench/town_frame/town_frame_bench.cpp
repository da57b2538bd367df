// One headless frame of the town (1/60 s: its physics steps and every per-frame callback) with
// the player's car driving: full throttle with a gentle weave, so the powertrain, the wheels'
// ground probes, the skid checks and the gearbox all work.
#include <filesystem>

#include <benchmark/benchmark.h>

#include "game/game_module.h"
#include "game/vehicle/control.h"
#include "game/vehicle/engine.h"
#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/gui/gui_module.h"

namespace {

void TownFrame(benchmark::State& state) {
  rh::Log::SetQuiet(true);
  rh::Engine::ResetForTests();
  rh::Paths::SetContent(RH_BENCH_CONTENT_DIR);
  rh::AppOptions o;
  o.headless = true;
  o.dataDir = "/tmp/rh_bench_town_frame";
  std::filesystem::create_directories(o.dataDir);
  rh::Paths::SetData(o.dataDir);
  rh::InstallRuntime(true);
  rh::SetGuiDrawn(false);  // as the headless program runs
  rh::game::InstallGame(o);
  rh::SceneManager::LoadScene(2);
  const float frame = 1.0f / 60;
  for (int i = 0; i < 120; ++i) rh::Engine::RunFrame(frame);  // the car is made and settles
  if (!rh::GameObject::FindObjectOfType<rh::game::engine>()) {
    state.SkipWithError("no car in the town");
    return;
  }
  int64_t n = 0;
  for (auto _ : state) {
    // The controls rebuild H and V each frame from the devices; here they are set after them.
    rh::game::control::H = (n / 120) % 2 ? 0.3f : -0.3f;
    rh::game::control::V = 1;
    rh::Engine::RunFrame(frame);
    ++n;
    if (n % 1800 == 0) {  // back to the start every 30 s so the car stays in town
      state.PauseTiming();
      if (auto* e = rh::GameObject::FindObjectOfType<rh::game::engine>()) {
        e->transform().SetPosition({-404.5f, 0.2f, -1396.9f});
      }
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TownFrame)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
