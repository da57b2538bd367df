// The town headless, as a scenario runner uses it: the roadhaul program with the player driving a
// scripted route (bench/headless_town/route.json) for 60 simulated seconds, start-up included.
// Reports simulated seconds per wall second. Extra arguments for the program (traffic, another
// car) come from the environment variable RH_BENCH_TOWN_ARGS.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr double kSimulatedSeconds = 60;

void BM_HeadlessTown(benchmark::State& state) {
  const std::string data = (std::filesystem::temp_directory_path() / "rh_bench_headless_town").string();
  const char* extra = std::getenv("RH_BENCH_TOWN_ARGS");
  const std::string command = std::string("'") + RH_ROADHAUL + "' --headless --scene 2 --seed 1 --seconds " +
                              std::to_string(static_cast<int>(kSimulatedSeconds)) + " --input '" +
                              RH_BENCH_ROUTE + "' --data-dir '" + data + "' " + (extra ? extra : "") +
                              " >/dev/null 2>&1";
  double wall = 0;
  for (auto _ : state) {
    std::filesystem::remove_all(data);  // the same start every run: no saved progress
    std::filesystem::create_directories(data);
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("roadhaul failed");
      return;
    }
  }
  state.counters["sim_s_per_wall_s"] = kSimulatedSeconds * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_HeadlessTown)->Iterations(5)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
