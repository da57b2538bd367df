// The cost of the car's reflection cube map and of the lake's water: the drawn town frame at
// 1280x720 (the car at the start, the camera over the lake) for each reflection level and water
// mode, and as "ratio" to the same frame in the same run with no cube map and the simple water
// (water 0), which runs first. Needs a display (DISPLAY=:99 with Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "game/environment/render_cubemap_reflection.h"
#include "game/game_module.h"
#include "game/state/options.h"
#include "runtime/app/app.h"
#include "bench_window.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/render/camera.h"
#include "runtime/render/render_module.h"
#include "runtime/render/screen.h"

namespace {

SDL_Window* gWindow = nullptr;
double gBaseline = 0;  // seconds per frame with no cube map and water 0

// reflect -1: the car's cube map switched off.
void Town(benchmark::State& state) {
  const int reflect = static_cast<int>(state.range(0)), water = static_cast<int>(state.range(1));
  rh::Engine::ResetForTests();
  rh::Paths::SetContent(RH_BENCH_CONTENT_DIR);
  rh::AppOptions o;
  o.headless = true;
  o.dataDir = "/tmp/rh_bench_reflections";
  std::filesystem::create_directories(o.dataDir);
  rh::Paths::SetData(o.dataDir);
  rh::InstallRuntime(true);
  rh::InstallRender(false);
  rh::SetRenderTargetSize(1280, 720);
  // Looking over the lake from its shore, so the water is on screen.
  o.camera = std::vector<float>{-330, 6, -1000, 30, 8};
  rh::game::InstallGame(o);
  rh::SceneManager::LoadNow(2);
  rh::game::option_values::reflect = reflect < 0 ? 0 : reflect;
  rh::game::option_values::water = water;
  for (int i = 0; i < 5; ++i) {
    rh::Engine::RunFrame(1.0f / 60);
    SDL_GL_SwapWindow(gWindow);
  }
  if (reflect < 0)
    for (auto* r : rh::GameObject::FindObjectsOfType<rh::game::RenderCubemapReflection>()) r->SetEnabled(false);
  for (int i = 0; i < 6; ++i) rh::Engine::RunFrame(1.0f / 60);
  double total = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    rh::Engine::RunFrame(1.0f / 60);
    glFinish();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    SDL_GL_SwapWindow(gWindow);
  }
  double perFrame = state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
  if (reflect < 0 && water == 0) gBaseline = perFrame;
  state.counters["ratio"] = gBaseline > 0 ? perFrame / gBaseline : 0;
  state.counters["cameras"] = rh::LastRenderStats().cameras;
}

BENCHMARK(Town)
    ->ArgNames({"reflect", "water"})
    ->Args({-1, 0})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({-1, 1})
    ->Args({-1, 2})
    ->Args({2, 2})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

}  // namespace

int main(int argc, char** argv) { return rh::bench::RunInWindow("bench_reflections", &gWindow, argc, argv); }
