// roadhaul-worldgen: turns the hand-written world plan into the game's content folder.
//   roadhaul-worldgen --plan <data/world> --out <content folder>
#include <chrono>
#include <cstdio>
#include <string>

#include "runtime/core/log.h"
#include "game/game_module.h"
#include "world/generator.h"
#include "world/tool/registry_check.h"

// Exit codes: 2 for a bad command line, 1 when generating, checking or writing fails, 0 on
// success.
int main(int argc, char** argv) {
  std::string plan, out;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // A flag that comes last has no value after it, so it falls through to the usage text. A
    // repeated flag overwrites the earlier value.
    if ((a == "--plan" || a == "--out") && i + 1 < argc) (a == "--plan" ? plan : out) = argv[++i];
    else {
      std::fprintf(stderr, "usage: roadhaul-worldgen --plan <plan folder> --out <content folder>\n");
      return 2;
    }
  }
  if (plan.empty() || out.empty()) {
    std::fprintf(stderr, "usage: roadhaul-worldgen --plan <plan folder> --out <content folder>\n");
    return 2;
  }
  auto t0 = std::chrono::steady_clock::now();
  // Has to come before CheckComponents, which looks every type up in the component registry.
  rh::game::RegisterGameComponents();
  auto content = rh::world::GenerateFromFolder(plan);
  if (!content) return 1;
  auto problems = rh::world::CheckComponents(*content);
  for (const std::string& p : problems) rh::Log::Error("World generator: " + p);
  // The short circuit keeps WriteContent from running once any problem was found.
  if (!problems.empty() || !rh::world::WriteContent(*content, out)) return 1;
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Four characters of the six-decimal text: 3.271000 is shown as 3.27.
  rh::Log::Info("World generated: " + std::to_string(content->files.size()) + " files in " + std::to_string(s).substr(0, 4) + " s");
  rh::Log::Flush();
  return 0;
}
