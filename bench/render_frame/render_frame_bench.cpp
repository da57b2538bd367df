// Draw calls and time per frame at 1280x720: the render test scene, a town-sized field of
// static buildings (merged by material) around it, and the three player cars parked in it (what
// a car costs is the difference to the plain test scene, over three), and the field under a
// separate sky camera as the game's town draws it, the sky drawn first (0) or only where the
// main camera leaves the screen open (1). Needs a display
// (DISPLAY=:99 with Xvfb).
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>

#include "bench_window.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/gui/gui_module.h"
#include "runtime/input/input_module.h"
#include "runtime/physics/physics_module.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_module.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"
#include "game/vehicle/vehicle_module.h"
#include "test_scene.h"

namespace {

SDL_Window* gWindow = nullptr;

void AddTown() {
  // 3000 static blocks in 8 materials over 800 x 800 m, as a town's houses, kerbs and lamps.
  std::vector<std::shared_ptr<rh::Material>> mats;
  for (int i = 0; i < 8; ++i) {
    auto m = std::make_shared<rh::Material>("standard");
    m->SetColor(rh::Color(0.3f + 0.08f * i, 0.4f, 0.5f - 0.04f * i, 1));
    mats.push_back(m);
  }
  for (int i = 0; i < 3000; ++i) {
    auto* go = rh::GameObject::Create("Block");
    float x = static_cast<float>((i * 37) % 800) - 400, z = static_cast<float>((i * 53) % 800) - 380;
    go->transform().SetPosition(rh::Vec3(x, 2, z));
    go->transform().SetLocalScale(rh::Vec3(4 + i % 5, 4 + i % 3, 4 + i % 4));
    go->AddComponent<rh::MeshFilter>()->SetMesh(rh::Mesh::Primitive(i % 7 ? "box" : "cylinder"));
    auto* r = go->AddComponent<rh::MeshRenderer>();
    r->SetSharedMaterial(mats[i % mats.size()]);
    r->isStatic = true;
  }
}

// The three car templates side by side beyond the test scene's box, held still.
void AddCars() {
  for (int i = 0; i < rh::game::kCarCount; ++i) {
    rh::GameObject* tmpl = rh::Templates::Get("car" + std::to_string(i));
    if (!tmpl) continue;
    rh::GameObject* car = rh::GameObject::Instantiate(tmpl, rh::Vec3(-4.5f + 4.5f * static_cast<float>(i), 0.1f, 12),
                                                      rh::EulerToQuat(rh::Vec3(0, 150, 0)));
    if (auto* rb = car->GetComponent<rh::Rigidbody>()) rb->isKinematic = true;
  }
}

// The game's town arrangement: a sky camera (the sky, a sun and its glow on a layer of their own)
// under the main camera, which then clears depth only.
void AddSkyCamera() {
  constexpr int kSkyLayer = 9;
  rh::Camera* main = rh::GameObject::FindWithTag("MainCamera")->GetComponent<rh::Camera>();
  main->clearFlags = rh::CameraClear::Depth;
  main->cullingMask = ~(1 << kSkyLayer);
  auto* go = rh::GameObject::Create("SkyCamera");
  go->transform().SetParent(&main->transform(), false);
  auto* sky = go->AddComponent<rh::Camera>();
  sky->depth = -1;
  sky->cullingMask = 1 << kSkyLayer;
  sky->nearClipPlane = 1;
  sky->farClipPlane = 1500;
  sky->useQualityDrawDistance = false;
  auto sunMat = std::make_shared<rh::Material>("emissive");
  sunMat->SetColor(rh::Color(1, 0.93f, 0.78f, 1));
  auto* sun = rh::GameObject::Create("SkySun");
  sun->transform().SetPosition(rh::Vec3(150, 250, 600));
  sun->transform().SetLocalScale(rh::Vec3(20));
  sun->AddComponent<rh::MeshFilter>()->SetMesh(rh::Mesh::Primitive("sphere"));
  sun->AddComponent<rh::MeshRenderer>()->SetSharedMaterial(sunMat);
  sun->SetLayer(kSkyLayer);
}

// sky: -1 one camera; 0 a sky camera under the main one, drawn one after the other; 1 the same
// drawn together, the sky only where the main camera leaves the screen open.
void Frame(benchmark::State& state, bool town, int quality, bool cars = false, int sky = -1) {
  rh::Engine::ResetForTests();
  rh::InstallInput(false);
  rh::InstallRender(false);
  rh::InstallGui(false);
  if (cars) {
    rh::InstallPhysics();
    rh::Paths::SetContent(RH_BENCH_CONTENT_DIR);
    rh::AppOptions o;
    rh::game::InstallVehicle(o);
  }
  rh::SetRenderTargetSize(1280, 720);
  rh::DrawSkyCameraFirst(sky == 0);
  rh::SceneManager::SetBuilder(0, [town, quality, cars] {
    rh::testscene::Build();
    if (town) AddTown();
    if (cars) AddCars();
    rh::QualitySettings::SetQualityLevel(quality);
  });
  rh::SceneManager::LoadNow(0);
  if (sky >= 0) AddSkyCamera();
  for (int i = 0; i < 3; ++i) {  // merge statics, upload meshes
    rh::Engine::RunFrame(1.0f / 60);
    SDL_GL_SwapWindow(gWindow);
  }
  for (auto _ : state) {
    rh::Engine::RunFrame(1.0f / 60);
    glFinish();
    SDL_GL_SwapWindow(gWindow);
  }
  const rh::RenderStats& s = rh::LastRenderStats();
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["triangles"] = static_cast<double>(s.triangles);
  state.counters["staticBatches"] = s.staticBatches;
  state.counters["batchedRenderers"] = s.batchedRenderers;
  rh::DrawSkyCameraFirst(false);
}

void BM_TestScene(benchmark::State& state) { Frame(state, false, static_cast<int>(state.range(0))); }
void BM_TownScene(benchmark::State& state) { Frame(state, true, static_cast<int>(state.range(0))); }
void BM_CarsScene(benchmark::State& state) { Frame(state, false, static_cast<int>(state.range(0)), true); }
void BM_SkyCameraTown(benchmark::State& state) { Frame(state, true, 1, false, static_cast<int>(state.range(0))); }
BENCHMARK(BM_TestScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_TownScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CarsScene)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_SkyCameraTown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) { return rh::bench::RunInWindow("bench_render_frame", &gWindow, argc, argv); }
