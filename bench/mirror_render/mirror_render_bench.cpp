// The town's cab-view frame at 1280x720 (the driver looking at the left mirror), real renderer:
//   BM_NoMirror        the mirror camera never renders (the baseline)
//   BM_EveryFrameFull  the mirror renders every frame with shadows and at full detail
//   BM_Mirror          the game's mirror: every third frame, no shadows, half the detail
// Compare each with the baseline of the same run. Needs a display (DISPLAY=:99 with Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <limits>

#include "game/game_module.h"
#include "game/visuals/zarkala.h"
#include "runtime/app/app.h"
#include "bench_window.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"
#include "runtime/render/render_module.h"
#include "runtime/render/screen.h"

namespace {

SDL_Window* gWindow = nullptr;
enum class Mode { None, EveryFrameFull, Game };

void Frame(benchmark::State& state, Mode mode) {
  static bool loaded = false;
  if (!loaded) {
    rh::AppOptions o;
    o.scene = 2;
    o.car = 0;
    o.contentDir = RH_CONTENT_DIR;
    o.dataDir = "/tmp/rh_bench_mirror";
    rh::PrepareApp(o);
    rh::InstallRuntime(false);
    rh::game::InstallGame(o);
    rh::SetRenderTargetSize(1280, 720);
    rh::SceneManager::LoadNow(2);
    loaded = true;
  }
  // Look left from the cab: the left mirror is the one shown.
  rh::InputFeed::KeyDown(rh::Key::Q);
  for (int i = 0; i < 10; ++i) {
    rh::Engine::RunFrame(1.0f / 60);
    SDL_GL_SwapWindow(gWindow);
  }
  rh::game::zarkala* mirror = nullptr;
  for (auto* z : rh::GameObject::FindObjectsOfType<rh::game::zarkala>())
    if (z->gameObject()->name() == "camL") mirror = z;
  if (!mirror || !mirror->thiscam) {
    state.SkipWithError("no left mirror camera in the town");
    return;
  }
  mirror->count = mode == Mode::Game ? 2 : std::numeric_limits<int32_t>::max();
  mirror->nowcount = 0;
  for (auto _ : state) {
    rh::Engine::RunFrame(1.0f / 60);
    if (mode == Mode::EveryFrameFull) mirror->thiscam->Render();
    glFinish();
    SDL_GL_SwapWindow(gWindow);
  }
  state.counters["mirrorRenders"] = static_cast<double>(mirror->renders);
}

void BM_NoMirror(benchmark::State& state) { Frame(state, Mode::None); }
void BM_EveryFrameFull(benchmark::State& state) { Frame(state, Mode::EveryFrameFull); }
void BM_Mirror(benchmark::State& state) { Frame(state, Mode::Game); }
BENCHMARK(BM_NoMirror)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_EveryFrameFull)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_Mirror)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) { return rh::bench::RunInWindow("bench_mirror_render", &gWindow, argc, argv); }
