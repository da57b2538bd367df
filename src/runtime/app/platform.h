#pragma once
// What the operating system gives the game: the player's data folder, opening web pages,
// the executable's folder, and quitting on SIGINT / SIGTERM.
#include <string>

namespace rh::Platform {
// "$XDG_DATA_HOME/roadhaul", else "~/.local/share/roadhaul" (created if missing).
std::string DefaultDataFolder();
// The folder holding the running executable ("" if unknown).
std::string ExecutableFolder();
// Web pages open in the player's browser in the window build; headless runs only log them.
// Only http and https addresses are opened.
void OpenURL(const std::string& url);
// The window loop says so; headless runs never start a browser.
void SetWindowed(bool windowed);
// SIGINT and SIGTERM ask the frame loop to end cleanly (Engine::Quit).
void InstallQuitSignals();
}  // namespace rh::Platform
