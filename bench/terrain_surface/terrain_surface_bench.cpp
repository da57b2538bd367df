// The surface under a wheel on the town's terrain size (2600 m, 261 x 261 weight points, four
// layers): Terr's table read against scanning the weights of the same points for the heaviest
// layer, as the lookup would cost without the table.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "game/environment/terr.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/render/terrain.h"

namespace {

struct Field {
  rh::Terrain* terrain = nullptr;
  rh::game::Terr* terr = nullptr;
  std::vector<rh::Vec3> points;
};

Field Make() {
  rh::Engine::ResetForTests();
  Field f;
  rh::GameObject* go = rh::GameObject::Create("Terrain");
  go->transform().SetPosition(rh::Vec3(-800, 0, -1900));
  f.terrain = go->AddComponent<rh::Terrain>();
  f.terrain->size = rh::Vec3(2600, 0, 2600);
  const int n = 261, layers = 4;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0, 1);
  std::vector<float> w(static_cast<size_t>(n) * n * layers);
  for (float& x : w) x = u(rng);
  f.terrain->SetAlphamaps(n, n, layers, w);
  f.terr = go->AddComponent<rh::game::Terr>();
  f.terr->terr = f.terrain;
  f.terr->CalcHiInflPrototypeIndexesPerPoint();
  for (int i = 0; i < 4096; ++i) f.points.push_back(rh::Vec3(-800 + 2600 * u(rng), 0, -1900 + 2600 * u(rng)));
  return f;
}

void TableRead(benchmark::State& state) {
  Field f = Make();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f.terr->GetMaterialIndex(f.points[i++ & 4095]));
  }
  state.SetItemsProcessed(state.iterations());
}

void WeightScan(benchmark::State& state) {
  Field f = Make();
  size_t i = 0;
  for (auto _ : state) {
    std::vector<float> w = f.terrain->WeightsAt(f.points[i++ & 4095]);
    int best = 0;
    for (int l = 1; l < static_cast<int>(w.size()); ++l)
      if (w[l] > w[best]) best = l;
    benchmark::DoNotOptimize(best);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(TableRead);
BENCHMARK(WeightScan);

}  // namespace

int main(int argc, char** argv) {
  rh::Log::SetQuiet(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
