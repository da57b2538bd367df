/*
 * Finds the player's data folder and the executable through the environment and /proc, hands web
 * addresses to xdg-open, and turns quit signals into Engine::Quit.
 */
#include "runtime/app/platform.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "runtime/core/engine.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"

namespace rh::Platform {

// Only builds the path; PrepareApp creates the folder. A relative XDG_DATA_HOME is passed over in
// favour of HOME.
std::string DefaultDataFolder() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.local/share";
  } else {
    base = ".";
  }
  return files::Join(base, "roadhaul");
}

std::string ExecutableFolder() {
  std::error_code ec;
  // The error_code overload reports failure without throwing.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return p.parent_path().string();
}

namespace {
bool gWindowed = false;
}

void SetWindowed(bool windowed) { gWindowed = windowed; }

void OpenURL(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
    Log::Warning("Not opening \"" + url + "\": only web addresses are opened");
    return;
  }
  Log::Info("Open URL: " + url);
  if (!gWindowed) return;
  // xdg-open gets the address as one argument; no shell sees it.
  pid_t pid = fork();
  if (pid == 0) {
    execlp("xdg-open", "xdg-open", url.c_str(), static_cast<char*>(nullptr));
    // Reached only if execlp failed. _exit ends the child without running the exit handlers or
    // flushing the stdio buffers it copied from the game.
    _exit(127);
  }
}

namespace {
extern "C" void OnQuitSignal(int) { Engine::Quit(); }
}  // namespace

void InstallQuitSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Ignoring SIGCHLD makes the kernel discard finished children, which would otherwise stay as
  // zombies.
  signal(SIGCHLD, SIG_IGN);  // browsers started by OpenURL are not waited for
}

}  // namespace rh::Platform
