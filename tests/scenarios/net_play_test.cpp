// Network play end to end: headless copies of the game on 127.0.0.1 in real time, hosting with
// --host or playing on a dedicated server, read back from each copy's telemetry.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_run.h"
#include "net_tracks.h"

namespace {

using nlohmann::json;
using scenario::Folder;
using scenario::Distance;
using scenario::Outcome;
using scenario::Sample;
using scenario::Track;

constexpr double kTick = 1.0 / 25;

// A progress file placing car `car` at the town's start, `back` metres behind it.
std::string ProgressFile(int car, double back) {
  std::ostringstream f;
  f << "saveplayer ver 2.0\n-404.5\n0.3\n" << (-1396.9 - back) << "\n0\n0\n0\n30000\nFalse\n0\n0\n0\n0\n0\n0\n0\n0\n0\n3\n"
    << car << "\n70\n100\n40\n100\n100\n100\n";
  return f.str();
}

struct Player {
  std::string name;
  int car;
  double startAt;  // seconds after the first
  double seconds;  // how long it plays
  std::string input;
  Outcome run;
};

// The nearest the view comes to where the driver was between `lag` seconds before and now.
double TrailGap(const std::vector<Sample>& truth, const Sample& seen, double lag) {
  double best = 1e9;
  for (const Sample& t : truth)
    if (t.wall >= seen.wall - lag && t.wall <= seen.wall + 0.02) best = std::min(best, Distance(t.player["pos"], seen.player["pos"]));
  return best;
}

std::string Common(const scenario::fs::path& dir, const Player& p) {
  return "--realtime --seconds " + std::to_string(p.seconds) + " --car " + std::to_string(p.car) + " --username " +
         p.name + " --data-dir \"" + dir.string() + "\"" + (p.input.empty() ? "" : " --input \"" + p.input + "\"");
}

class NetPlay : public ::testing::TestWithParam<bool> {};

// Three players drive together; a fourth is refused; one quits and rejoins; the host leaves.
TEST_P(NetPlay, ThreePlayersSeeEachOther) {
  const bool dedicated = GetParam();
  const int port = dedicated ? 47311 : 47312;
  const std::string join = " --join 127.0.0.1:" + std::to_string(port);
  auto root = Folder(dedicated ? "net_dedicated" : "net_host");
  // The first drives off with its lights and left indicator on.
  scenario::WriteFile(root / "drive.json",
                      R"({"events": [{"t": 2.5, "hold": "W", "for": 5}, {"t": 4.0, "press": "L"}, {"t": 5.0, "press": "["}]})");
  std::vector<Player> players = {{"Anna", 0, 0, 11, (root / "drive.json").string(), {}},
                                 {"Boris", 1, 0.8, 12, "", {}},
                                 {"Vera", 2, 1.6, 4, "", {}},
                                 {"Dan", 0, 3.0, 2.5, "", {}},     // the fourth: refused
                                 {"Vera", 2, 6.0, 5.5, "", {}}};  // Vera again
  std::vector<std::thread> threads;
  Outcome server;
  if (dedicated) {
    threads.emplace_back([&] {
      const std::string cmd = std::string("timeout 14 \"") + RH_ROADHAUL + "\" --server --port " + std::to_string(port) +
                              " --max-players 3 --tick-rate 25 > \"" + (root / "server.log").string() + "\" 2>&1";
      server.status = std::system(cmd.c_str());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < players.size(); ++i) {
    threads.emplace_back([&, i] {
      Player& p = players[i];
      std::this_thread::sleep_until(start + std::chrono::milliseconds(static_cast<int>(p.startAt * 1000)));
      auto dir = root / (p.name + std::to_string(i));
      scenario::fs::create_directories(dir);
      scenario::WriteFile(dir / "saveplayer.kvz", ProgressFile(p.car, 12.0 * static_cast<double>(i)));
      std::string args = Common(dir, p);
      if (i == 0 && !dedicated)
        args += " --host --port " + std::to_string(port) + " --max-players 3 --tick-rate 25";
      else
        args += join;
      p.run = scenario::Play(dir, args);
    });
  }
  for (auto& t : threads) t.join();
  for (const Player& p : players) ASSERT_EQ(p.run.status, 0) << p.name << "\n" << p.run.log;
  const Outcome &anna = players[0].run, &boris = players[1].run, &dan = players[3].run, &vera2 = players[4].run;

  // Names, cars and name tags as each sees the others.
  const std::vector<Sample> annaSeen = Track(boris.lines, "Anna", false);
  ASSERT_FALSE(annaSeen.empty()) << boris.log;
  EXPECT_EQ(annaSeen.back().player["car"], 0);
  EXPECT_EQ(annaSeen.back().player["tag"], "OtherPlayer");
  EXPECT_EQ(annaSeen.back().player["nametag"], "Anna");
  ASSERT_FALSE(Track(anna.lines, "Boris", false).empty()) << anna.log;
  EXPECT_EQ(Track(anna.lines, "Boris", false).back().player["car"], 1);
  EXPECT_FALSE(Track(boris.lines, "Vera", false).empty());
  EXPECT_FALSE(Track(vera2.lines, "Anna", false).empty());
  // Colours: each player's view of another wears that player's own paint.
  const std::vector<Sample> annaOwn = Track(anna.lines, "Anna", true);
  ASSERT_FALSE(annaOwn.empty());
  // (Only cars whose body paint is the shared "body1" material report a colour.)
  if (!annaOwn.back().player["color"].is_null()) {
    EXPECT_EQ(annaSeen.back().player["color"], annaOwn.back().player["color"]);
  }

  // Anna's car as Boris sees it: at most three tick intervals behind her, and no jumps.
  int behind = 0, jumps = 0, moving = 0;
  for (size_t k = 0; k < annaSeen.size(); ++k) {
    // While she plays (a remote car stays where it was once its driver has gone).
    if (annaSeen[k].wall < annaOwn.back().wall && TrailGap(annaOwn, annaSeen[k], 3 * kTick + 0.02) > 0.25) ++behind;
    if (k > 0) {
      const double step = Distance(annaSeen[k].player["pos"], annaSeen[k - 1].player["pos"]);
      if (step > 1.0) ++jumps;
      if (step > 0.05) ++moving;
    }
  }
  EXPECT_GT(moving, 50) << "Anna never drove";
  EXPECT_LE(behind, 3) << "frames where Boris saw Anna more than 3 ticks behind";
  EXPECT_EQ(jumps, 0);

  // Her lights and indicator reach Boris within 0.2 s.
  auto firstWall = [](const std::vector<Sample>& s, const std::function<bool(const json&)>& is) -> std::optional<double> {
    for (const Sample& x : s)
      if (is(x.player)) return x.wall;
    return std::nullopt;
  };
  auto lit = [](const json& p) { return p["light"] == 1; };
  auto left = [](const json& p) { return p["turn"] == 1; };
  auto has = [](const json& p, const char* lamp) {
    for (const json& l : p["lamps"])
      if (l == lamp) return true;
    return false;
  };
  const auto litOwn = firstWall(annaOwn, lit), litSeen = firstWall(annaSeen, lit);
  const auto leftOwn = firstWall(annaOwn, left), leftSeen = firstWall(annaSeen, left);
  ASSERT_TRUE(litOwn && litSeen && leftOwn && leftSeen);
  EXPECT_LT(*litSeen - *litOwn, 0.2);
  EXPECT_LT(*leftSeen - *leftOwn, 0.2);
  EXPECT_TRUE(has(annaSeen.back().player, "svet_gabarit"));
  bool blinkSeen = false;
  for (const Sample& s : annaSeen) blinkSeen = blinkSeen || has(s.player, "povorL");
  EXPECT_TRUE(blinkSeen);
  // Boris's own indicator feedback stays off.
  for (const json& l : boris.lines)
    if (l.contains("control.OnPovorL")) {
      EXPECT_FALSE(l["control.OnPovorL"].get<bool>());
    }

  // The fourth is refused: it never gets an id and ends disconnected.
  bool danGotId = false;
  std::string danState;
  for (const json& l : dan.lines)
    if (l.contains("net.id")) {
      danGotId = danGotId || l["net.id"] != 0;
      danState = l["net.state"];
    }
  EXPECT_FALSE(danGotId);
  EXPECT_EQ(danState, "disconnected");

  // Vera left and came back: Boris saw her go and come again.
  int veraSpells = 0;
  bool present = false;
  for (const json& l : boris.lines) {
    if (!l.contains("net.players")) continue;
    bool now = false;
    for (const json& p : l["net.players"]) now = now || p["name"] == "Vera";
    if (now && !present) ++veraSpells;
    present = now;
  }
  EXPECT_EQ(veraSpells, 2);

  // Anna leaves first: a host takes the server with it, a dedicated server goes on.
  std::string borisEnd;
  for (const json& l : boris.lines)
    if (l.contains("net.state")) borisEnd = l["net.state"];
  EXPECT_EQ(borisEnd, dedicated ? "connected" : "disconnected");
}

// Network options that cannot be read stop the game before it starts, naming what is wrong.
TEST(NetOptions, UnreadableOnesAreUsageErrors) {
  auto dir = Folder("net_options");
  const std::pair<const char*, const char*> cases[] = {
      {"--join nowhere", "--join needs an IP address with an optional :PORT, got \"nowhere\""},
      {"--join 127.0.0.1:70000", "--join needs an IP address with an optional :PORT, got \"127.0.0.1:70000\""},
      {"--host --port 65536", "--port needs a whole number from 0 to 65535, got \"65536\""},
      {"--host --tick-rate 0", "--tick-rate needs a whole number from 1 to 1000, got \"0\""},
      {"--host --max-players x", "--max-players needs a whole number from 1 to 1024, got \"x\""},
      {"--port 5000", "--port, --max-players, --tick-rate and --name need --host"},
      {"--username Ivan", "--username needs --host or --join"},
      {"--host --join 127.0.0.1", "--join and --host exclude each other"},
      {"--lan-addresses 10.0.0.1,fe80::1", "--lan-addresses needs IPv4 addresses, got \"10.0.0.1,fe80::1\""},
  };
  for (const auto& [args, error] : cases) {
    Outcome r = scenario::Play(dir, std::string(args) + " --frames 1 --data-dir \"" + dir.string() + "\"");
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << args;
    EXPECT_NE(r.log.find(error), std::string::npos) << args << "\n" << r.log;
  }
  // Nothing was stored by trying.
  EXPECT_FALSE(scenario::fs::exists(dir / "savenew.kvz"));
}

INSTANTIATE_TEST_SUITE_P(HostAndDedicated, NetPlay, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DedicatedServer" : "InGameHost"; });

}  // namespace
