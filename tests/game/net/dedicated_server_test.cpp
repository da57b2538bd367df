// The dedicated server: its options, and the program run as a process that players join.
#include "game/net/dedicated_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/net/client.h"
#include "game/net/thread_manager.h"
#include "raw_player.h"
#include "runtime/core/log.h"
#include "server_process.h"

namespace rh::game {
namespace {

using namespace Multiplayer::testing;
using namespace std::chrono_literals;

// Checks the dedicated server from its command line to its exit status. The option tests call the
// parser directly and get either a set of options or an error text, and RunServerMain is called
// in-process for a bad option. The last two tests start the program as a separate process, follow
// it through the lines it prints, and join it with a real client and raw sockets.
TEST(DedicatedServerOptions, DefaultsAreTheNetworkPlayDefaults) {
  std::string error;
  const auto options = ParseServerOptions({"--server"}, error);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->port, 43234);
  EXPECT_EQ(options->maxPlayers, 5);
  EXPECT_EQ(options->tickRate, 25);
  EXPECT_EQ(options->name, "Server Name");
  EXPECT_TRUE(options->dataDir.empty());
}

TEST(DedicatedServerOptions, EveryOptionIsTaken) {
  std::string error;
  // Options may come in any order, with --server between them, and the name keeps its non-ASCII
  // bytes.
  const auto options =
      ParseServerOptions({"--port", "5000", "--server", "--max-players", "12", "--tick-rate", "0",
                          "--name", "Süd Garage", "--data-dir", "/tmp/x"},
                         error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->port, 5000);
  EXPECT_EQ(options->maxPlayers, 12);
  EXPECT_EQ(options->tickRate, 0);  // the server takes it as 1
  EXPECT_EQ(options->name, "Süd Garage");
  EXPECT_EQ(options->dataDir, "/tmp/x");
}

TEST(DedicatedServerOptions, BadOptionsAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // A value is first parsed and then checked against its range, so -1 gets the port message while
  // 9999999999, too big for 32 bits, is not taken as a number. The name limit follows from the
  // largest IPv4 UDP payload: 65507 bytes less a 4-byte string length and two 4-byte ints leaves
  // 65495.
  const Case cases[] = {
      {{"--server", "--bogus"}, "unknown option '--bogus'"},
      {{"--server", "--port"}, "option --port needs a value"},
      {{"--port", "abc"}, "option --port needs a whole number, not 'abc'"},
      {{"--port", "70000"}, "port 70000 is not between 0 and 65535"},
      {{"--port", "-1"}, "port -1 is not between 0 and 65535"},
      {{"--max-players", "9999999999"}, "option --max-players needs a whole number, not '9999999999'"},
      {{"--tick-rate", "2.5"}, "option --tick-rate needs a whole number, not '2.5'"},
      {{"--data-dir", ""}, "option --data-dir needs a folder"},
      {{"--max-players", "0"}, "maximum players 0 is less than 1"},
      {{"--max-players", "-3"}, "maximum players -3 is less than 1"},
      {{"--name", std::string(70'000, 'n')},
       "a server name of 70000 bytes is too long for a discovery answer (at most 65495 bytes)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseServerOptions(c.args, error));
    // The texts are compared in full, so rewording a message means changing it here too.
    EXPECT_EQ(error, c.error);
  }
}

TEST(DedicatedServerMain, BadOptionsReturnTwoWithAnErrorLine) {
  LogCapture log;
  // The bad port value makes it return before serving, so the call can run inside the test
  // process, where LogCapture sees its output.
  EXPECT_EQ(RunServerMain({"--server", "--port", "x"}), 2);
  EXPECT_TRUE(log.Contains("roadhaul --server: option --port needs a whole number, not 'x'"));
}

// The request is an int 0 and a string, sent without the length prefix that Frame would add.
Bytes DiscoveryRequest() {
  Multiplayer::Packet request;
  request.Write(int32_t{0});
  request.Write("Hello!");
  return request.ToArray();
}

TEST(DedicatedServerProcess, PlayersJoinAndLeaveAndASignalEndsItWithStatusZero) {
  for (int signal : {SIGTERM, SIGINT}) {
    // The process id and the signal number keep parallel runs and the two rounds in separate
    // folders.
    const auto dataDir = std::filesystem::temp_directory_path() /
                         ("rh_net_dedicated_" + std::to_string(getpid()) + "_" + std::to_string(signal));
    std::filesystem::remove_all(dataDir);
    // Port 0 leaves the choice to the system, and the test learns the port from the program's
    // output. The last two bytes of the name are one UTF-8 character, which the discovery answer
    // gives back as a single question mark.
    ServerProcess server({"--server", "--port", "0", "--max-players", "3", "--tick-rate", "0",
                          "--name", "Nord \xD0\x93", "--data-dir", dataDir.string()});
    ASSERT_TRUE(server.running());
    const auto port = server.WaitForPort();
    ASSERT_TRUE(port);
    EXPECT_TRUE(server.WaitForLine("Starting server...", 1s));
    EXPECT_TRUE(server.WaitForLine("Initialized packets.", 1s));
    EXPECT_TRUE(server.WaitForLine("Tick rate 0 is not valid, using 1", 1s));

    // Discovery: name as the wire spells it, nobody registered yet, 3 slots.
    RawUdp searcher;
    searcher.SendTo(DiscoveryRequest(), *port);
    auto reply = searcher.Receive();
    ASSERT_TRUE(reply);
    Multiplayer::Packet answer{std::span<const uint8_t>(*reply)};
    EXPECT_EQ(answer.ReadString(), "Nord ?");
    EXPECT_EQ(answer.ReadInt(), 0);
    EXPECT_EQ(answer.ReadInt(), 3);

    {
      // The client lives only in this block; its destruction at the closing brace is the leave
      // that the next lines wait for.
      Multiplayer::Client client;
      ASSERT_TRUE(client.ConnectedToServer("127.0.0.1", *port));
      ASSERT_TRUE(PumpUntil([&] { return client.myId == 1; }, 5000ms));
      EXPECT_EQ(client.TickRate, 1);
      EXPECT_TRUE(server.WaitForLine(" connected Successfully and is now player 1", 5s));
    }
    // The slot has to be free again before the three raw players below can fill the server.
    EXPECT_TRUE(server.WaitForLine(" has disconnected.", 5s));
    // One line per join and per leave: slot, name, address.
    EXPECT_EQ(server.Count("Player 1 \"Player\" joined from 127.0.0.1:"), 1);
    EXPECT_TRUE(server.WaitForLine("Player 1 \"Player\" left (127.0.0.1:", 5s));

    // A full server refuses with the usual line.
    std::vector<std::unique_ptr<RawPlayer>> players;
    // Connections alone take up the slots: the fourth is turned away although none of these three
    // has sent a name yet.
    for (int i = 0; i < 3; ++i) players.push_back(std::make_unique<RawPlayer>(*port));
    RawTcp fourth = RawTcp::Connect(*port);
    EXPECT_TRUE(fourth.ClosedByPeer());
    EXPECT_TRUE(server.WaitForLine("failed to connect: Server full!", 5s));
    // A name off the wire cannot start a log line of its own.
    players[0]->Join("Eve\nPlayer 2 \"Bob\" left (1.2.3.4:5)");
    players[1]->Join("Bob");
    players[2]->Join("Karl");
    EXPECT_TRUE(server.WaitForLine("Player 3 \"Karl\" joined from 127.0.0.1:", 5s));
    // The line break in the name is logged as a question mark, so the imitated leave message stays
    // inside player 1's own line.
    EXPECT_TRUE(server.WaitForLine("Player 1 \"Eve?Player 2 \"Bob\" left (1.2.3.4:5)\" joined", 5s));

    // The signal closes every player's connection and says who left.
    EXPECT_EQ(server.StopWith(signal), 0) << signal;
    for (auto& player : players) EXPECT_TRUE(player->tcp.ClosedByPeer());
    // Four leaves: the game client from the block above and the three raw players.
    EXPECT_EQ(server.Count("\" left (127.0.0.1:"), 4);
    EXPECT_EQ(server.Count("Player 2 \"Bob\" left (127.0.0.1:"), 1);
    EXPECT_EQ(server.Count("Server stop!"), 1);
    // Read after the process has ended; the log file is written in the folder given by --data-dir.
    std::ifstream file(dataDir / "roadhaul.log");
    std::string logText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(logText.find("connected Successfully and is now player 1"), std::string::npos);
    std::filesystem::remove_all(dataDir);
    // The game client ran in this process and may have left work in the queue, which must not run
    // in the next round.
    Multiplayer::ThreadManager::Clear();
  }
}

TEST(DedicatedServerProcess, PortInUseEndsWithStatusOne) {
  // Only the UDP side of the port is taken, which is already enough to keep the server from
  // starting.
  RawUdp holder("0.0.0.0", 0);
  ServerProcess server({"--server", "--port", std::to_string(holder.port())});
  // No signal is sent; the process has to end by itself.
  EXPECT_EQ(server.Wait(), 1);
  EXPECT_EQ(server.Count("Could not listen on port " + std::to_string(holder.port())), 1);
}

}  // namespace
}  // namespace rh::game
