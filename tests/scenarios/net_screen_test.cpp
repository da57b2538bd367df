// The network play screen of the garage, played with scripted taps and typing: its windows and
// back button, the inputs and what they store, and the LAN search against a dedicated server.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "netns.h"

namespace {

using nlohmann::json;
using scenario::Folder;
using scenario::Outcome;
using scenario::ReadAll;

// The screen as the frame line nearest to game time `t` reported it.
json ScreenAt(const Outcome& r, double t) {
  json best;
  double gap = 1e9;
  for (const json& l : r.lines)
    if (l.contains("net.screen") && std::abs(l["t"].get<double>() - t) < gap) {
      gap = std::abs(l["t"].get<double>() - t);
      best = l["net.screen"];
    }
  return best;
}

std::string Taps(const std::vector<std::pair<double, std::string>>& taps, const std::string& more = "") {
  std::string s = "{\"events\": [";
  for (const auto& [t, name] : taps) s += "{\"t\": " + std::to_string(t) + ", \"tap\": \"" + name + "\"},";
  s += more;
  if (s.back() == ',') s.pop_back();
  return s + "]}";
}

// Each button leads where it should, and back walks the windows back to the garage.
TEST(NetScreen, WindowsAndTheBackButton) {
  auto dir = Folder("net_screen_windows");
  scenario::WriteFile(dir / "taps.json", Taps({{0.3, "StartServeWindowButton"},
                                               {0.6, "BackButton"},
                                               {0.9, "ConnectToServerWindowButton"},
                                               {1.2, "ConnectToServerManualWindowButton"},
                                               {1.5, "BackButton"},
                                               {1.8, "BackButton"},
                                               {2.1, "BackButton"},
                                               {2.4, "BackButton"}}));
  Outcome r = scenario::Play(dir, "--net-screen --seconds 2.7 --data-dir \"" + dir.string() + "\" --input \"" +
                                      (dir / "taps.json").string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  const std::vector<std::pair<double, std::string>> expected = {
      {0.15, "Main"},           {0.45, "StartServer"}, {0.75, "Main"},
      {1.05, "ConnectToServer"}, {1.35, "ConnectToServerManual"}, {1.65, "ConnectToServer"},
      {1.95, "Main"},           {2.25, "Off"},         {2.6, "Off"}};
  for (const auto& [t, state] : expected) EXPECT_EQ(ScreenAt(r, t)["state"], state) << "at " << t << " s";
  // The mode is single player until a go-to-town button chose one.
  EXPECT_EQ(ScreenAt(r, 2.6)["values"]["mode"], 0);
}

// Numbers that are not numbers are refused; the name is stored (escaped, keys in their order)
// and comes back at the next start, the port does not. Single player stores nothing.
TEST(NetScreen, InputsAndTheirStore) {
  auto dir = Folder("net_screen_inputs");
  std::string more;
  auto press = [&](double t, const char* key) { more += "{\"t\": " + std::to_string(t) + ", \"press\": \"" + key + "\"},"; };
  auto text = [&](double t, const std::string& s) { more += "{\"t\": " + std::to_string(t) + ", \"text\": " + json(s).dump() + "},"; };
  text(1.0, "abc");
  for (int i = 0; i < 8; ++i) press(1.1 + 0.05 * i, "Backspace");
  text(1.6, " 7777 ");
  for (int i = 0; i < 6; ++i) press(2.35 + 0.05 * i, "Backspace");
  text(2.8, "Ivan \"Q\"");
  scenario::WriteFile(dir / "taps.json", Taps({{0.3, "ConnectToServerWindowButton"},
                                               {0.6, "ConnectToServerManualWindowButton"},
                                               {0.9, "PortNumberInputField"},
                                               {1.9, "BackButton"},
                                               {2.0, "BackButton"},
                                               {2.2, "UsernameInputField"}},
                                              more));
  Outcome single = scenario::Play(dir, "--scene 1 --frames 30 --data-dir \"" + dir.string() + "\"", "single");
  ASSERT_EQ(single.status, 0);
  EXPECT_FALSE(scenario::fs::exists(dir / "savenew.kvz"));
  EXPECT_EQ(single.First("net.screen"), nullptr);

  Outcome r = scenario::Play(dir, "--net-screen --seconds 3.2 --data-dir \"" + dir.string() + "\" --input \"" +
                                      (dir / "taps.json").string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(ScreenAt(r, 1.05)["values"]["port"], 43234);
  EXPECT_NE(r.log.find("[warning] Wrong convert"), std::string::npos);
  EXPECT_EQ(ScreenAt(r, 1.8)["values"]["port"], 7777);
  EXPECT_EQ(ScreenAt(r, 3.1)["values"]["username"], "Ivan \"Q\"");
  EXPECT_EQ(ReadAll(dir / "savenew.kvz"),
            "{\"multiplayer_username\":\"Ivan \\\"Q\\\"\",\"multiplayer_servername\":\"Server Name\","
            "\"multiplayer_maxplayers\":5}\n");

  Outcome again = scenario::Play(dir, "--net-screen --seconds 0.3 --data-dir \"" + dir.string() + "\"", "again");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(ScreenAt(again, 0.2)["values"]["username"], "Ivan \"Q\"");
  EXPECT_EQ(ScreenAt(again, 0.2)["values"]["port"], 43234);
}

// A stored value of the wrong kind reads as its default, with a warning; the others are kept.
TEST(NetScreen, UnreadableStoredValuesReadAsTheirDefaults) {
  auto dir = Folder("net_screen_store");
  scenario::WriteFile(dir / "savenew.kvz",
                      "{\"multiplayer_username\":5,\"multiplayer_servername\":\"Depot\",\"multiplayer_maxplayers\":\"many\"}\n");
  Outcome r = scenario::Play(dir, "--net-screen --seconds 0.3 --data-dir \"" + dir.string() + "\"");
  ASSERT_EQ(r.status, 0) << r.log;
  const json values = ScreenAt(r, 0.2)["values"];
  EXPECT_EQ(values["username"], "Player");
  EXPECT_EQ(values["serverName"], "Depot");
  EXPECT_EQ(values["maxPlayers"], 5);
  EXPECT_NE(r.log.find("Stored multiplayer_username is unreadable; using the default"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find("Stored multiplayer_maxplayers is unreadable; using the default"), std::string::npos);
}

bool PortFree(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// "Find local" reaches a server on this device through two broadcasts of the same network (two
// lines), is off for 3 s of real time (a second tap meanwhile searches nothing), and a line opens
// the manual window with its address and port.
TEST(NetScreen, LanSearchListsTheServersThatAnswer) {
  auto dir = Folder("net_screen_search");
  scenario::WriteFile(dir / "taps.json", Taps({{0.5, "ConnectToServerWindowButton"},
                                               {1.0, "FindLocalServerButton"},
                                               {2.0, "FindLocalServerButton"},
                                               {4.6, "ServerLine"}}));
  scenario::WriteFile(dir / "run.sh", "timeout 7 \"$ROADHAUL\" --server --name \"Garage Test\" > \"$DIR/server.log\" 2>&1 &\n"
                                      "sleep 0.5\n"
                                      "\"$ROADHAUL\" --headless --net-screen --realtime --seconds 5 "
                                      "--lan-addresses 127.0.0.1,127.0.0.2 --data-dir \"$DIR\" --input \"$DIR/taps.json\" "
                                      "--telemetry \"$DIR/run.jsonl\" > \"$DIR/run.log\" 2>&1\n"
                                      "status=$?; wait; exit $status\n");
  // In a network namespace of its own where it may (the discovery port is surely free there).
  std::string shell = "sh";
  if (std::system("unshare -n true > /dev/null 2>&1") == 0)
    shell = "unshare -n sh -c 'ip link set lo up && sh \"$0\"'";
  else if (!PortFree(43234))
    GTEST_SKIP() << "port 43234 is in use here and no network namespace can be made";
  const std::string cmd = "ROADHAUL=\"" + std::string(RH_ROADHAUL) + "\" DIR=\"" + dir.string() + "\" " + shell + " \"" +
                          (dir / "run.sh").string() + "\"";
  Outcome r;
  r.status = std::system(cmd.c_str());
  r.lines = scenario::Lines(dir / "run.jsonl");
  r.log = scenario::ReadAll(dir / "run.log");
  ASSERT_EQ(r.status, 0) << r.log;

  size_t searches = 0;
  for (size_t at = 0; (at = r.log.find("Broadcast packet was sended to", at)) != std::string::npos; ++at) ++searches;
  EXPECT_EQ(searches, 2u) << r.log;  // one search, two addresses
  EXPECT_NE(r.log.find("My local ip - 127.0.0.2; Broadcast packet was sended to 127.0.0.255"), std::string::npos);

  const json listed = ScreenAt(r, 3.5);
  ASSERT_EQ(listed["lines"].size(), 2u) << listed.dump();
  for (size_t i = 0; i < 2; ++i) {
    const json& line = listed["lines"][i];
    EXPECT_EQ(line["name"], "Garage Test");
    EXPECT_EQ(line["players"], "0/5");
    EXPECT_EQ(line["ip"], "127.0.0.1");
    EXPECT_EQ(line["port"], "43234");
    EXPECT_FLOAT_EQ(line["y"].get<float>(), i == 0 ? -35.0f : -105.0f);
  }
  EXPECT_EQ(listed["content"], json::array({0, 140}));
  // The button is off from the search for 3 s of real time.
  for (const json& l : r.lines) {
    if (!l.contains("net.screen") || !l["net.screen"].contains("find")) continue;
    const double t = l["real"].get<double>();
    if (t > 1.1 && t < 3.9) {
      EXPECT_FALSE(l["net.screen"]["find"].get<bool>()) << "at " << t;
    } else if (t > 4.2) {
      EXPECT_TRUE(l["net.screen"]["find"].get<bool>()) << "at " << t;
    }
  }
  const json after = ScreenAt(r, 4.9);
  EXPECT_EQ(after["state"], "ConnectToServerManual");
  EXPECT_EQ(after["values"]["ip"], "127.0.0.1");
  EXPECT_EQ(after["values"]["port"], 43234);
}

}  // namespace
