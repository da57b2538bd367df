/*
 * Turns the command line into an AppOptions and sets up a run from it. ParseAppOptions only checks
 * and stores values; PrepareApp acts on them, choosing the folders and starting the log, seed,
 * telemetry, advertising and first scene. InstallRuntime adds the engine modules that the build
 * contains. The other three functions serve a frame loop: StartScriptedInput once before it,
 * FrameStep once per frame with numbers rising from 0, and FinishRecording once after it. No state
 * is kept here between calls; it lives in the options and in the modules.
 */
#include "runtime/app/app.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "runtime/app/ads.h"
#include "runtime/app/platform.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/random.h"
#include "runtime/core/scene.h"
#include "runtime/core/text_format.h"

#if __has_include("runtime/input/input_module.h")
#include "runtime/input/input_module.h"
// Modules are found by their headers at compile time: without the header the matching RH_HAVE_
// blocks below vanish and the rest still builds. A renamed header therefore drops its module
// silently instead of breaking the build.
#define RH_HAVE_INPUT 1
#endif
#if __has_include("runtime/input/input_script.h")
#include "runtime/input/input_recorder.h"
#include "runtime/input/input_script.h"
#define RH_HAVE_INPUT_SCRIPT 1
#endif
#if __has_include("runtime/physics/physics_module.h")
#include "runtime/physics/physics.h"
#include "runtime/physics/physics_module.h"
#define RH_HAVE_PHYSICS 1
#endif
#if __has_include("runtime/render/render_module.h")
#include "runtime/render/lens_flare.h"
#include "runtime/render/render_module.h"
#include "runtime/render/screen.h"
#define RH_HAVE_RENDER 1
#endif
#if __has_include("runtime/audio/audio_module.h")
#include "runtime/audio/audio_module.h"
#define RH_HAVE_AUDIO 1
#endif
#if __has_include("runtime/gui/gui_module.h")
#include "runtime/gui/gui_dump.h"
#include "runtime/gui/gui_module.h"
#define RH_HAVE_GUI 1
#endif

namespace rh {

// Kept in step with ParseAppOptions by hand: the defaults and ranges quoted here are set and
// checked elsewhere. ParseAppOptions has no case for --server and would answer it with the
// unknown-option error.
std::string AppUsage() {
  return "Usage: roadhaul [options]\n"
         "  (no options)        start the game in a window\n"
         "  --headless          run without a window or sound (tests, benchmarks)\n"
         "  --scene N           first scene: 0 start, 1 garage, 2 town (default 0)\n"
         "  --car N             car for a direct start of the town (0, 1 or 2)\n"
         "  --frames N          stop after N frames\n"
         "  --seconds S         stop after S seconds (headless: of frame time)\n"
         "  --input FILE        play scripted input from a JSON timeline (or a recording)\n"
         "  --record-input FILE write this run's input and frame steps as a replayable script\n"
         "  --telemetry FILE    write telemetry as JSON lines\n"
         "  --telemetry-rate HZ at most this many telemetry lines a second\n"
         "  --gui-dump          telemetry records of every GUI pass that changed: each element\n"
         "                      drawn (kind, rectangle, text, font size); needs --telemetry\n"
         "  --screenshot FILE   write a PNG of the last frame (window only)\n"
         "  --size WxH          screen size (default 1280x720)\n"
         "  --realtime          headless frames follow the wall clock\n"
         "  --fake-ads          advertisements are always ready (logged, never shown)\n"
         "  --fake-ad-seconds S how long a --fake-ads video lasts (default 1)\n"
         "  --frame-time S      headless frame time in seconds (default 1/60)\n"
         "  --seed N            fixed random seed\n"
         "  --time-of-day H     start the day-night clock at hour H (0 <= H < 24)\n"
         "  --day-cycle-minutes M  real minutes per game day (not 0; negative runs backwards)\n"
         "  --camera X,Y,Z,YAW,PITCH  hold the main camera there (degrees; screenshots)\n"
         "  --data-dir DIR      player data folder (saves, settings, log)\n"
         "  --content DIR       generated content folder\n"
         "  --server [...]      dedicated network server (see roadhaul --server --help)\n"
         "  --join ADDR[:PORT]  network play: join the server at ADDR (port 43234) in the town\n"
         "  --host              network play: host in the town (--port, --max-players,\n"
         "                      --tick-rate, --name); --username NAME for both\n"
         "  --net-screen        the garage opens with the network play screen\n"
         "  --lan-addresses L   comma-separated addresses the LAN search uses instead of the\n"
         "                      device's (127.0.0.1 still follows)\n"
         "  --version           print the version and exit\n"
         "  --help              this text\n";
}

namespace {
// The whole string must be the number. from_chars stops at the first character it can't use, so
// "12a" leaves r.ptr short of the end and fails; an empty string, a leading space or plus sign,
// and a value too big for long fail too. A failed call may still have changed *out ("12a" leaves
// 12), so use it only after true.
bool ParseLong(const std::string& s, long* out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// "ADDRESS", "ADDRESS:PORT", "[IPv6]:PORT" or a bare IPv6 address.
bool ParseJoin(const std::string& text, std::string& address, int& port) {
  std::string a = text, p;
  if (!a.empty() && a.front() == '[') {
    const size_t close = a.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 < a.size()) {
      if (a[close + 1] != ':') return false;
      p = a.substr(close + 2);
    }
    // The port is cut out before this line because the text is overwritten here. For "[::1]:5000"
    // the bracket closes at index 4, so the port is the text from index 6 and the address the
    // three characters from index 1, "::1".
    a = a.substr(1, close - 1);
  } else if (std::count(a.begin(), a.end(), ':') == 1) {
    p = a.substr(a.find(':') + 1);
    a = a.substr(0, a.find(':'));
  }
  // Sixteen bytes hold the binary form of either family. The result is thrown away, as the calls
  // serve only as a check; host names fail it, since inet_pton looks nothing up.
  unsigned char buf[16];
  if (inet_pton(AF_INET, a.c_str(), buf) != 1 && inet_pton(AF_INET6, a.c_str(), buf) != 1) return false;
  long n = 43234;
  if (!p.empty() && (!ParseLong(p, &n) || n < 1 || n > 65535)) return false;
  address = a;
  port = static_cast<int>(n);
  return true;
}

// Comma-separated IPv4 addresses (an empty list too).
bool LanAddressList(const std::string& text) {
  size_t from = 0;
  while (from < text.size()) {
    size_t comma = text.find(',', from);
    const std::string one = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    unsigned char buf[4];
    if (inet_pton(AF_INET, one.c_str(), buf) != 1) return false;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return true;
}
}  // namespace

// Makes one pass over the arguments, each option with a value moving `i` past it, and then checks
// the options against each other. A repeated option overwrites its earlier value. --help doesn't
// end the pass, so a later bad argument can give nullopt with `help` already true.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string* error,
                                          bool* help) {
  AppOptions o;
  bool sceneGiven = false;
  *help = false;
  auto need = [&](size_t& i, const std::string& flag) -> const std::string* {
    // A following "--..." counts as a missing value, so "--input --headless" is reported instead
    // of reading a file called "--headless". A single dash passes, which lets "-30" reach
    // --day-cycle-minutes. The pointer returned points into `args`.
    if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
      *error = flag + " needs a value";
      return nullptr;
    }
    return &args[++i];
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const std::string* v = nullptr;
    long n = 0;
    if (a == "--help" || a == "-h") {
      *help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fake-ads") {
      o.fakeAds = true;
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--gui-dump") {
      o.guiDump = true;
    } else if (a == "--scene" || a == "--frames" || a == "--seed" || a == "--car") {
      if (!(v = need(i, a))) return std::nullopt;
      if (!ParseLong(*v, &n) || n < 0) {
        *error = a + " needs a whole number, got \"" + *v + "\"";
        return std::nullopt;
      }
      if (a == "--scene") {
        sceneGiven = true;
        if (n > 2) {
          *error = "--scene must be 0, 1 or 2";
          return std::nullopt;
        }
        o.scene = static_cast<int>(n);
      } else if (a == "--car") {
        if (n > 2) {
          *error = "--car must be 0, 1 or 2";
          return std::nullopt;
        }
        o.car = static_cast<int>(n);
      } else if (a == "--frames") {
        o.frames = n;
      } else {
        o.seed = static_cast<unsigned>(n);
      }
    } else if (a == "--fake-ad-seconds") {
      if (!(v = need(i, a))) return std::nullopt;
      auto d = text::ParseDouble(*v);
      // Written as !(x >= 0) because NaN fails every ordered comparison and so is refused too; x <
      // 0 would let it through.
      if (!d || !(*d >= 0) || *d > 1e6) {
        *error = a + " needs a number of seconds (0 or more), got \"" + *v + "\"";
        return std::nullopt;
      }
      o.fakeAdSeconds = *d;
    } else if (a == "--seconds" || a == "--frame-time" || a == "--telemetry-rate") {
      if (!(v = need(i, a))) return std::nullopt;
      auto d = text::ParseDouble(*v);
      // Zero is refused here, unlike above. A telemetry rate of 0, which means every frame, is
      // therefore had only by leaving the option out.
      if (!d || !(*d > 0) || *d > 1e7) {
        *error = a + " needs a positive number of seconds, got \"" + *v + "\"";
        return std::nullopt;
      }
      if (a == "--seconds") o.seconds = *d;
      else if (a == "--telemetry-rate") o.telemetryRate = *d;
      else o.headlessFrameSeconds = static_cast<float>(*d);
    } else if (a == "--time-of-day" || a == "--day-cycle-minutes") {
      if (!(v = need(i, a))) return std::nullopt;
      auto d = text::ParseDouble(*v);
      // `ok` comes first in both range tests, so *d isn't read when the text was no number. 23.5
      // passes as an hour and 24 doesn't; -30 passes as minutes per day.
      bool ok = d && std::isfinite(*d);
      if (a == "--time-of-day" && !(ok && *d >= 0 && *d < 24)) {
        *error = "--time-of-day needs an hour from 0 up to (not including) 24, got \"" + *v + "\"";
        return std::nullopt;
      }
      if (a == "--day-cycle-minutes" && !(ok && *d != 0 && std::fabs(*d) < 1e7)) {
        *error = "--day-cycle-minutes needs a number of minutes other than 0, got \"" + *v + "\"";
        return std::nullopt;
      }
      (a == "--time-of-day" ? o.timeOfDay : o.dayCycleMinutes) = static_cast<float>(*d);
    } else if (a == "--camera") {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return std::nullopt;
      }
      v = &args[++i];
      std::vector<float> pose;
      size_t from = 0;
      bool ok = true;
      // The test is <= so that the empty piece after a trailing comma is looked at as well:
      // "1,2,3,4,5," has a sixth piece and is refused. substr accepts a start equal to the size,
      // so that last step stays in range.
      while (ok && from <= v->size()) {
        size_t comma = v->find(',', from);
        auto d = text::ParseDouble(v->substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        ok = d && std::isfinite(*d) && std::fabs(*d) < 1e7;
        if (ok) pose.push_back(static_cast<float>(*d));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      if (!ok || pose.size() != 5) {
        *error = "--camera needs X,Y,Z,YAW,PITCH (five numbers), got \"" + *v + "\"";
        return std::nullopt;
      }
      o.camera = pose;
    } else if (a == "--size") {
      if (!(v = need(i, a))) return std::nullopt;
      size_t x = v->find('x');
      long w = 0, h = 0;
      // The order matters: w and h are compared only once both halves have parsed. The split is at
      // the first 'x', so "1280x720x2" fails on its second half, "720x2".
      if (x == std::string::npos || !ParseLong(v->substr(0, x), &w) ||
          !ParseLong(v->substr(x + 1), &h) || w < 160 || h < 120 || w > 16384 || h > 16384) {
        *error = "--size needs WIDTHxHEIGHT from 160x120 to 16384x16384, got " + text::Quote(*v);
        return std::nullopt;
      }
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--input" || a == "--record-input" || a == "--telemetry" || a == "--screenshot" || a == "--data-dir" ||
               a == "--content") {
      if (!(v = need(i, a))) return std::nullopt;
      // need() lets an empty argument through. Stored, it would look like an option that was never
      // given, because these strings are tested with empty() later.
      if (v->empty()) {
        *error = a + " needs a file or folder name";
        return std::nullopt;
      }
      if (a == "--input") o.inputScript = *v;
      else if (a == "--record-input") o.recordInput = *v;
      else if (a == "--telemetry") o.telemetry = *v;
      else if (a == "--screenshot") o.screenshot = *v;
      else if (a == "--data-dir") o.dataDir = *v;
      else o.contentDir = *v;
    } else if (a == "--host" || a == "--net-screen") {
      (a == "--host" ? o.host : o.netScreen) = true;
    } else if (a == "--join" || a == "--username" || a == "--name" || a == "--lan-addresses") {
      // need() isn't used here, so a value may begin with "--"; in return, "--name --host" sets
      // the name to "--host" and doesn't turn hosting on. The comma expression fills in the
      // message first and then returns nullopt.
      if (i + 1 >= args.size()) return *error = a + " needs a value", std::nullopt;
      v = &args[++i];
      if (a == "--join") {
        if (!ParseJoin(*v, o.joinAddress, o.joinPort))
          return *error = "--join needs an IP address with an optional :PORT, got \"" + *v + "\"", std::nullopt;
      } else if (a == "--lan-addresses") {
        if (!LanAddressList(*v)) return *error = "--lan-addresses needs IPv4 addresses, got \"" + *v + "\"", std::nullopt;
        o.lanAddresses = *v;
      } else {
        (a == "--name" ? o.netName : o.username) = *v;
      }
    } else if (a == "--port" || a == "--max-players" || a == "--tick-rate") {
      if (!(v = need(i, a))) return std::nullopt;
      // Port 0 is accepted, while the player count and the tick rate start at 1.
      const long lo = a == "--port" ? 0 : 1, hi = a == "--port" ? 65535 : a == "--max-players" ? 1024 : 1000;
      if (!ParseLong(*v, &n) || n < lo || n > hi)
        return *error = a + " needs a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                        ", got \"" + *v + "\"", std::nullopt;
      (a == "--port" ? o.netPort : a == "--max-players" ? o.netMaxPlayers : o.netTickRate) = static_cast<int>(n);
    } else {
      *error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  // The checks between options wait until the loop is over because the options may come in any
  // order.
  if (!o.joinAddress.empty() && o.host) return *error = "--join and --host exclude each other", std::nullopt;
  // These are optionals, so the test asks whether the option was given, not whether it is nonzero:
  // --port 0 without --host is refused as well.
  if ((o.netPort || o.netMaxPlayers || o.netTickRate || o.netName) && !o.host)
    return *error = "--port, --max-players, --tick-rate and --name need --host", std::nullopt;
  if (o.username && !o.host && o.joinAddress.empty()) return *error = "--username needs --host or --join", std::nullopt;
  // Hosting and joining go straight to the town, as the network play screen does.
  if ((o.host || !o.joinAddress.empty()) && !sceneGiven) o.scene = 2;
  // Comes after the host and join rule and so wins over it: --host with --net-screen starts in the
  // garage. A --scene on the command line beats both.
  if (o.netScreen && !sceneGiven) o.scene = 1;
  if (o.guiDump && o.telemetry.empty()) {
    *error = "--gui-dump needs --telemetry FILE";
    return std::nullopt;
  }
  return o;
}

void InstallRuntime(bool headless) {
#ifdef RH_HAVE_INPUT
  InstallInput(headless);
#endif
#ifdef RH_HAVE_PHYSICS
  InstallPhysics();
#endif
#ifdef RH_HAVE_RENDER
  InstallRender(headless);
#if defined(RH_HAVE_PHYSICS)
  // Lamps hide behind what the physics sees; the last half metre is the lamp's own housing. Each
  // lamp remembers what hid it last time: mostly the same building, tried first. Headless nothing
  // draws the glow, so nothing tests its view.
  if (!headless) LensFlare::SetOcclusionTest([](const Vec3& from, const Vec3& to, std::shared_ptr<void>& memo) {
    Vec3 d = to - from;
    float len = glm::length(d);
    // At 0.6 m or less, too little of the ray would remain once the half metre is taken off, and
    // below 0.5 m its length would be negative, so the lamp counts as unhidden. A lamp 10 m away
    // is tested over 9.5 m.
    if (!(len > 0.6f)) return false;
    // The shared_ptr<void> keeps the physics type out of the LensFlare interface and still
    // destroys the object as a Blocker. The cast below relies on nothing else ever storing another
    // type in this memo.
    if (!memo) memo = std::make_shared<Physics::Blocker>();
    return Physics::Blocked(from, d, len - 0.5f, Layers::kDefaultRaycastLayers,
                            static_cast<Physics::Blocker*>(memo.get()));
  });
#endif
#endif
#ifdef RH_HAVE_AUDIO
  InstallAudio(headless);
#endif
#ifdef RH_HAVE_GUI
  InstallGui(headless);
#endif
  (void)headless;
}

// Having nothing to start counts as success, with or without the script module. RunHeadless turns
// false into exit status 2 before its first frame.
bool StartScriptedInput(const AppOptions& o) {
#ifdef RH_HAVE_INPUT_SCRIPT
  if (!o.recordInput.empty()) input_recorder::Start(o.recordInput, Screen::width(), Screen::height());
  if (o.inputScript.empty()) return true;
  if (!StartInputScript(o.inputScript)) return false;
  // Only headless runs take over the script's screen size; a window keeps its own.
  if (auto screen = InputScriptScreen(); screen && o.headless) Screen::SetSize(screen->first, screen->second);
  return true;
#else
  if (o.inputScript.empty() && o.recordInput.empty()) return true;
  Log::Error("Scripted input is not available in this build");
  return false;
#endif
}

std::optional<float> FrameStep(long n, float fallback) {
  float dt = fallback;
#ifdef RH_HAVE_INPUT_SCRIPT
  if (const std::vector<float>* steps = InputScriptFrameTimes()) {
    // With 300 recorded steps, n from 0 to 299 gives a step and 300 gives nullopt, on which
    // RunHeadless leaves its loop. Returning here also keeps the recorder from being handed a
    // frame that is never run.
    if (n < 0 || n >= static_cast<long>(steps->size())) return std::nullopt;
    dt = (*steps)[static_cast<size_t>(n)];
  }
  // Placed after the choice of dt, so recording during a replay takes the replayed steps and not
  // the fallback. Each call reaches the recorder, so call FrameStep just once per frame.
  input_recorder::Frame(dt);
#endif
  (void)n;
  return dt;
}

bool FinishRecording() {
#ifdef RH_HAVE_INPUT_SCRIPT
  // RunHeadless calls this before Engine::Shutdown and turns false into exit status 1.
  return input_recorder::Finish();
#else
  return true;
#endif
}

bool PrepareApp(const AppOptions& o) {
  std::string data = o.dataDir.empty() ? Platform::DefaultDataFolder() : o.dataDir;
  // A data folder that can't be made is only logged and the run goes on, whereas a missing content
  // folder below ends it. The folder has to be there before the log file is opened in it.
  if (!files::MakeDirectories(data)) Log::Error("Cannot create the data folder " + data);
  Paths::SetData(data);
  Log::OpenFile(data);
  // --content replaces the usual candidates instead of being tried ahead of them, so a mistyped
  // folder gives an error and not a silent fallback.
  const std::vector<std::string> tried =
      o.contentDir.empty() ? Paths::ContentCandidates(Platform::ExecutableFolder())
                           : std::vector<std::string>{o.contentDir};
  const std::optional<std::string> content = Paths::FirstReadableFolder(tried);
  if (!content) {
    std::string list;
    for (const std::string& f : tried) list += (list.empty() ? "" : ", ") + f;
    Log::Error("No readable content folder (tried " + list + "); give one with --content DIR");
    return false;
  }
  Paths::SetContent(*content);
  // Tests whether a seed was given, so --seed 0 counts. It precedes the scene request so that
  // random numbers drawn while loading are covered.
  if (o.seed) Random::Seed(*o.seed);
  // If the file can't be opened, only the rate is skipped; start-up carries on.
  if (!o.telemetry.empty() && Telemetry::Open(o.telemetry)) Telemetry::SetRate(o.telemetryRate);
#ifdef RH_HAVE_GUI
  if (o.guiDump) {
    // One record per pass that differs from the last one written, so a still screen costs
    // one line.
    auto last = std::make_shared<nlohmann::ordered_json>();
    // The listener owns `last` through the captured shared_ptr, so it outlives this function.
    // Passes A, A, B, A write three records, as each is compared only with the last one written.
    GuiDump::SetPassListener([last](const std::vector<GuiElement>& elements) {
      nlohmann::ordered_json j = GuiDump::ToJson(elements);
      if (j == *last) return;
      *last = j;
      Telemetry::Record("gui", {{"elements", std::move(j)}});
    });
  }
#endif
#ifdef RH_HAVE_RENDER
  Screen::SetSize(o.width, o.height);
#endif
  if (o.fakeAds) Ads::SetProvider(std::make_unique<FakeAdProvider>(o.fakeAdSeconds));
  Platform::InstallQuitSignals();
  // Added before the first LoadScene so that the first scene is reported too.
  SceneManager::AddLoadedListener([](int index) {
    Telemetry::Event("scene_loaded", {{"index", index}});
  });
  SceneManager::LoadScene(o.scene);
  return true;
}

}  // namespace rh
