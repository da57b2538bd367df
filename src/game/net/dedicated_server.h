#pragma once
// The dedicated server: `roadhaul --server [--port P] [--max-players N] [--tick-rate T]
// [--name NAME] [--data-dir DIR]`. Headless and without a scene: it starts the server with the
// network-play defaults for anything not given (port 43234, 5 players, tick rate 25, "Server
// Name"), drains the main-thread queue 50 times a second and stops on SIGINT or SIGTERM.
// With --data-dir the log is also written to roadhaul.log in that folder.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rh::game {

struct DedicatedServerOptions {
  int32_t port = 43234;
  int32_t maxPlayers = 5;
  int32_t tickRate = 25;
  std::string name = "Server Name";  // UTF-8
  std::string dataDir;               // empty: log to stderr only
};

// The options after the program name; nullopt (and `error` says why) when they are not valid.
std::optional<DedicatedServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                         std::string& error);

// Runs the server until `stop` becomes true. 0 when it ran, 1 when it could not start.
int RunDedicatedServer(const DedicatedServerOptions& options, const std::atomic<bool>& stop);

// The whole command: parses `args` (the arguments after the program name), runs until SIGINT or
// SIGTERM. Returns 0 after a signal or after printing the usage for --help, 2 for bad options
// (with an error and the usage on stderr), 1 when the port cannot be bound.
int RunServerMain(const std::vector<std::string>& args);

}  // namespace rh::game
