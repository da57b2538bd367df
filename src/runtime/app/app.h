#pragma once
// Start-up options and the two frame loops: the window (SDL2 + OpenGL) and the headless one
// (same frames, fixed frame time, no drawing, no sound device).
#include <optional>
#include <string>
#include <vector>

namespace rh {

struct AppOptions {
  bool headless = false;
  int scene = 0;                  // first scene
  std::optional<long> frames;     // stop after this many frames
  std::optional<double> seconds;  // ... or after this much real (or headless) time
  std::string inputScript;        // timeline of scripted input (JSON)
  std::string recordInput;        // the run's input and frame steps written here as a script
  std::string telemetry;          // JSON lines written here
  double telemetryRate = 0;       // frame lines per second (0: every frame)
  bool guiDump = false;           // "gui" telemetry records of what each GUI pass showed
  std::string screenshot;         // PNG of the final frame (window only)
  std::string dataDir;            // overrides the player's data folder
  std::string contentDir;         // overrides the content folder
  std::optional<unsigned> seed;   // fixed random seed
  bool realtime = false;          // headless frames follow the wall clock
  int width = 1280, height = 720;
  float headlessFrameSeconds = 1.0f / 60.0f;
  std::optional<int> car;         // car chosen for a direct start of the town
  bool fakeAds = false;           // an advertising stand-in that is always ready
  bool version = false;           // print the version and exit
  double fakeAdSeconds = 1;       // how long its videos stay on the screen (unscaled seconds)
  std::optional<float> timeOfDay;        // starting hour of the day-night clock, 0 <= h < 24
  std::optional<float> dayCycleMinutes;  // real minutes per game day (finite, not 0)
  std::optional<std::vector<float>> camera;  // main camera held at x, y, z, yaw, pitch
  // Network play for tests and servers (this run only, never stored).
  std::string joinAddress;        // --join ADDRESS[:PORT]: straight to the town as a client
  int joinPort = 43234;
  bool host = false;              // --host: straight to the town as the host
  std::optional<int> netPort, netMaxPlayers, netTickRate;  // --port, --max-players, --tick-rate
  std::optional<std::string> netName, username;           // --name, --username
  bool netScreen = false;         // --net-screen: the garage opens on the network play screen
  std::optional<std::string> lanAddresses;  // --lan-addresses A,B: instead of the device's
};

// Parses the command line (without the program name). On an error, fills `error` and returns
// nullopt; "--help" sets `help`.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string* error,
                                          bool* help);
std::string AppUsage();

// Common start-up: data and content folders, log file, seed, the first scene request. false (after
// one error line naming every folder tried) when no content folder can be read: --content DIR,
// else the folders of Paths::ContentCandidates beside the executable.
bool PrepareApp(const AppOptions& options);
// Adds the engine systems (input, physics, renderer, sound, GUI) and registers their components.
void InstallRuntime(bool headless);
// Starts the scripted input of --input (a recording also sets its screen size in headless runs)
// and the recording of --record-input; false (with an error line) if the script cannot be read.
bool StartScriptedInput(const AppOptions& options);
// The time step of frame `n` (from 0): a recording's own step when the script has them (none
// after its last frame: the run ends there), else `fallback`. Also records the step.
std::optional<float> FrameStep(long n, float fallback);
// Writes the --record-input file, if any; false if it could not be written.
bool FinishRecording();

// The loops return the process exit status.
int RunHeadless(const AppOptions& options);
int RunWindow(const AppOptions& options);

}  // namespace rh
