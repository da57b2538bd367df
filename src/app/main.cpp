// roadhaul: the game. With no options it opens the window at the start scene.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "roadhaul_version.h"
#include "runtime/app/app.h"
#include "runtime/core/log.h"

#if __has_include("game/net/dedicated_server.h")
#include "game/net/dedicated_server.h"
#define RH_HAVE_SERVER 1
#endif
#if __has_include("game/game_module.h")
#include "game/game_module.h"
#define RH_HAVE_GAME 1
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args)
    if (a == "--server") {
#ifdef RH_HAVE_SERVER
      return rh::game::RunServerMain(args);
#else
      std::fprintf(stderr, "roadhaul: this build has no network server\n");
      return 2;
#endif
    }

  std::string error;
  bool help = false;
  auto options = rh::ParseAppOptions(args, &error, &help);
  if (help) {
    std::fputs(rh::AppUsage().c_str(), stdout);
    return 0;
  }
  if (!options) {
    std::fprintf(stderr, "roadhaul: %s\n\n%s", error.c_str(), rh::AppUsage().c_str());
    return 2;
  }
  if (options->version) {
    std::printf("roadhaul %s\n", RH_VERSION_TEXT);
    return 0;
  }
  if (!rh::PrepareApp(*options)) return 1;
#ifdef RH_HAVE_GAME
  if (!rh::game::InstallGame(*options)) return 2;
#endif
  if (!options->headless) return rh::RunWindow(*options);
  const int code = rh::RunHeadless(*options);
#if !defined(__SANITIZE_ADDRESS__)
  // Saved, recorded and flushed: the system takes the town's thousands of objects back at once,
  // faster than freeing them one by one. (Sanitiser builds go the long way, to check for leaks.)
  rh::Log::Flush();
  std::fflush(nullptr);
  std::_Exit(code);
#else
  return code;
#endif
}
