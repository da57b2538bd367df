/*
 * Runs the game server as a command without a scene. RunServerMain parses the arguments, installs
 * the signal handlers and calls RunDedicatedServer, which starts the server and drains the
 * main-thread queue until the stop flag is set. The signal handler and the loop share only that
 * atomic flag. Shutdown happens on the normal thread after the loop ends, not inside the handler.
 */
#include "game/net/dedicated_server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "game/net/multiplayer_values.h"
#include "game/net/server.h"
#include "game/net/thread_manager.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/text_format.h"

namespace rh::game {
namespace {

using Multiplayer::Server;
using Multiplayer::ThreadManager;

constexpr const char* kUsage =
    "usage: roadhaul --server [--port P] [--max-players N] [--tick-rate T] [--name NAME] "
    "[--data-dir DIR]";
// The server's main thread drains the queue at this rate.
constexpr auto kDrainInterval = std::chrono::milliseconds(20);

std::atomic<bool> gStopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Only sets the flag, as little else is allowed in a signal handler; the loop sees it at its next
// check, normally within one 20 ms interval.
extern "C" void OnStopSignal(int) { gStopRequested.store(true); }

}  // namespace

std::optional<DedicatedServerOptions> ParseServerOptions(const std::vector<std::string>& args,
                                                         std::string& error) {
  // A fresh object rather than Instance(), so the stored settings of the game are not loaded here.
  const Multiplayer::MultiplayerValues defaults;
  DedicatedServerOptions options;
  options.port = defaults.PortNumber;
  options.maxPlayers = defaults.MaxPlayers;
  options.tickRate = defaults.TickRate;
  options.name = defaults.ServerName;

  // Options are applied in order, so a repeated one takes its last value.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--server") continue;
    const bool takesValue = arg == "--port" || arg == "--max-players" || arg == "--tick-rate" ||
                            arg == "--name" || arg == "--data-dir";
    if (!takesValue) {
      error = "unknown option '" + arg.substr(0, 200) + "'";
      return std::nullopt;
    }
    if (i + 1 >= args.size()) {
      error = "option " + arg + " needs a value";
      return std::nullopt;
    }
    // The next argument is taken as the value whatever it looks like: "--name --port" names the
    // server "--port". Advancing i keeps it from being read as an option.
    const std::string& value = args[++i];
    if (arg == "--name") {
      // Counts bytes, not characters, so a name with non-ASCII letters reaches the limit sooner.
      if (value.size() > Server::kMaxServerNameBytes) {
        error = "a server name of " + std::to_string(value.size()) +
                " bytes is too long for a discovery answer (at most " +
                std::to_string(Server::kMaxServerNameBytes) + " bytes)";
        return std::nullopt;
      }
      options.name = value;
      continue;
    }
    if (arg == "--data-dir") {
      if (value.empty()) {
        error = "option --data-dir needs a folder";
        return std::nullopt;
      }
      options.dataDir = value;
      continue;
    }
    // Only the three numeric options get this far.
    const std::optional<int32_t> number = text::ParseInt32(value);
    if (!number) {
      error = "option " + arg + " needs a whole number, not '" + value.substr(0, 200) + "'";
      return std::nullopt;
    }
    if (arg == "--port") {
      if (*number < 0 || *number > 65535) {
        error = "port " + value + " is not between 0 and 65535";
        return std::nullopt;
      }
      options.port = *number;
    } else if (arg == "--max-players") {
      if (*number < 1) {
        error = "maximum players " + value + " is less than 1";
        return std::nullopt;
      }
      options.maxPlayers = *number;
    } else {
      options.tickRate = *number;
    }
  }
  return options;
}

int RunDedicatedServer(const DedicatedServerOptions& options, const std::atomic<bool>& stop) {
  if (!options.dataDir.empty()) {
    if (files::MakeDirectories(options.dataDir)) {
      Log::OpenFile(options.dataDir);
    } else {
      // Not fatal: the server still runs without its log file.
      Log::Warning("Cannot use the data folder " + options.dataDir + "; logging to stderr only");
    }
  }
  if (!Server::Start(options.name, options.maxPlayers, options.port, options.tickRate)) return 1;
  auto next = std::chrono::steady_clock::now();
  while (!stop.load()) {
    ThreadManager::UpdateMain();
    // Deadlines advance by a fixed step, so working time does not stretch the period: a pass of 5
    // ms is followed by a sleep of about 15. If a pass takes 50 ms, the deadline at 20 has gone
    // by, so it moves to 50 and the following one is 70.
    next += kDrainInterval;
    const auto now = std::chrono::steady_clock::now();
    // After a stall, carry on from now instead of catching up in a burst.
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
  // The server stops before the queue is cleared, so actions it queued up to then are discarded
  // too; the log is flushed last to include the shutdown lines.
  Server::Stop();
  ThreadManager::Clear();
  Log::Flush();
  return 0;
}

int RunServerMain(const std::vector<std::string>& args) {
  // Looked for before parsing, so help is printed even when other options are wrong.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::printf("%s\n", kUsage);
      return 0;
    }
  }
  std::string error;
  const std::optional<DedicatedServerOptions> options = ParseServerOptions(args, error);
  if (!options) {
    Log::Error("roadhaul --server: " + error);
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }

  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  struct sigaction oldInt {}, oldTerm {};
  // Cleared before the handlers go in: a value left from an earlier run would end the loop at
  // once, and clearing later could erase a signal that had just arrived.
  gStopRequested.store(false);
  sigaction(SIGINT, &action, &oldInt);
  sigaction(SIGTERM, &action, &oldTerm);
  const int status = RunDedicatedServer(*options, gStopRequested);
  // The previous handlers return only after shutdown, so a second Ctrl-C during it merely sets the
  // flag again.
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGTERM, &oldTerm, nullptr);
  return status;
}

}  // namespace rh::game
