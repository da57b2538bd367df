// The server over real loopback sockets: slots, registration, joining, relaying, discovery.
#include "game/net/server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "game/net/thread_manager.h"
#include "raw_player.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Server and ThreadManager are used through static calls and so carry state from one test to the
// next. The message queue is therefore cleared before each test, and the server is stopped before
// the queue is cleared again afterwards.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadManager::Clear(); }
  void TearDown() override {
    Server::Stop();
    ThreadManager::Clear();
  }
  // Port 0 lets the system choose a free port, so the tests connect to the returned one.
  uint16_t Start(int32_t maxPlayers = 4, int32_t tickRate = 25, const std::string& name = "Test") {
    EXPECT_TRUE(Server::Start(name, maxPlayers, 0, tickRate));
    return static_cast<uint16_t>(Server::Port());
  }
  // A player that has joined and whose UDP endpoint is registered.
  std::unique_ptr<RawPlayer> Joined(uint16_t port, const std::string& name, int32_t wheels = 4) {
    auto p = std::make_unique<RawPlayer>(port);
    EXPECT_NE(p->id, 0);
    p->Join(name, wheels);
    // The welcome answer travels by TCP and the registration by UDP, so either may be handled
    // first. Waiting for both lets a test send updates straight away and expect them to be
    // relayed.
    EXPECT_TRUE(PumpUntil([&] {
      const ClientOnServer* slot = Server::Slot(p->id);
      return slot && slot->player && Server::Status(p->id).registered;
    }));
    return p;
  }
  // Asks for the server's description. Slots are numbered from 1, so the leading 0 can't name a
  // player and marks the datagram as a discovery request. The result is empty when no answer came.
  static Bytes Discover(RawUdp& udp, uint16_t port) {
    Packet request;
    request.Write(int32_t{0});
    request.Write("Hello!");
    udp.SendTo(request.ToArray(), port);
    return udp.Receive().value_or(Bytes{});
  }
};

// The 42 bytes are a 4-byte length and the 38 bytes it counts: message id (4), text length (4),
// text (22), slot (4) and tick rate (4). The third peer is a bare RawTcp because RawPlayer would
// already have consumed the welcome in its constructor.
TEST_F(ServerTest, WelcomeForSlotThreeIs42BytesOnTheStream) {
  const uint16_t port = Start();
  RawPlayer first(port), second(port);
  RawTcp third = RawTcp::Connect(port);
  auto bytes = third.ReadExactly(42);
  ASSERT_TRUE(bytes);
  Bytes expected = Concat({Int32Bytes(38), Int32Bytes(1), Int32Bytes(22)});
  const std::string text = "Welcome to the server!";
  expected.insert(expected.end(), text.begin(), text.end());
  expected = Concat({expected, Int32Bytes(3), Int32Bytes(25)});
  EXPECT_EQ(*bytes, expected);
  EXPECT_EQ(first.id, 1);
  EXPECT_EQ(second.id, 2);
}

TEST_F(ServerTest, FullServerRefusesAndAFreedSlotIsReused) {
  LogCapture log;
  const uint16_t port = Start(2);
  auto first = std::make_unique<RawPlayer>(port);
  RawPlayer second(port);
  ASSERT_EQ(first->id, 1);
  ASSERT_EQ(second.id, 2);

  // Both slots are taken, so this connection is accepted, logged and then closed by the server.
  RawTcp third = RawTcp::Connect(port);
  const std::string thirdText = "127.0.0.1:" + std::to_string(third.localPort());
  EXPECT_TRUE(third.ClosedByPeer());
  EXPECT_TRUE(log.Contains("Incoming connection from " + thirdText + "..."));
  EXPECT_TRUE(log.Contains(thirdText + "failed to connect: Server full!"));

  // The local port has to be read before the reset destroys the socket.
  const std::string firstText = "127.0.0.1:" + std::to_string(first->tcp.localPort());
  first.reset();
  // The server notices the closed connection in its own time. Connecting again before slot 1 is
  // free would be refused, because slot 2 is still held.
  ASSERT_TRUE(PumpUntil([] { return !Server::Status(1).connected; }));
  EXPECT_TRUE(log.Contains(firstText + " has disconnected."));

  RawPlayer again(port);
  EXPECT_EQ(again.id, 1);
}

TEST_F(ServerTest, NoSlotsOrANameTooLongForDiscoveryIsRefusedAtStart) {
  struct Case {
    int32_t maxPlayers;
    size_t nameBytes;
    const char* error;  // nullptr: starts
  };
  // The limit comes from the largest UDP payload over IPv4, 65507 bytes. The answer adds three
  // 4-byte ints to the name (its length, the player count and the slot count), which leaves 65507
  // - 12 = 65495 bytes.
  const Case cases[] = {
      {0, 4, "Maximum players 0 is not valid: a server needs at least 1 slot"},
      {-7, 4, "Maximum players -7 is not valid: a server needs at least 1 slot"},
      {1, Server::kMaxServerNameBytes + 1,
       "Server name of 65496 bytes is too long for a discovery answer (at most 65495)"},
      {1, Server::kMaxServerNameBytes, nullptr},
  };
  // A refused start must log its error exactly once and leave no server running, so the next case
  // can start from the same state.
  for (const Case& c : cases) {
    LogCapture log;
    const bool started = Server::Start(std::string(c.nameBytes, 'n'), c.maxPlayers, 0, 25);
    EXPECT_EQ(started, c.error == nullptr);
    EXPECT_EQ(Server::IsRunning(), started);
    if (c.error) {
      EXPECT_EQ(log.Count(c.error), 1) << c.error;
      continue;
    }
    // The longest name still fits one discovery answer.
    RawUdp udp("127.0.0.1", 0);
    EXPECT_EQ(Discover(udp, static_cast<uint16_t>(Server::Port())).size(), c.nameBytes + 12);
    Server::Stop();
  }
}

TEST_F(ServerTest, JoiningExchangesSpawnsWithEveryoneInTheGame) {
  const uint16_t port = Start();
  auto a = Joined(port, "Anna");
  auto b = Joined(port, "Boris");
  auto c = Joined(port, "Clara");

  // Collects the player ids of the next `count` spawns. A missing spawn ends the loop early, so
  // the comparison fails on a shorter list instead of reading an empty frame.
  auto spawnIds = [](RawPlayer& p, size_t count) {
    std::vector<int32_t> ids;
    for (size_t i = 0; i < count; ++i) {
      auto frame = p.ReadUntil(ServerPackets::spawnPlayer);
      if (!frame) break;
      ids.push_back(Head(*frame).first);
    }
    return ids;
  };
  // Anna gets her own spawn first and the others as they join, while Clara gets all three when she
  // joins. The lists are equal because a newcomer is told about the players in slot order, itself
  // included.
  EXPECT_EQ(spawnIds(*a, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(spawnIds(*b, 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(spawnIds(*c, 3), (std::vector<int32_t>{1, 2, 3}));
  for (RawPlayer* p : {a.get(), b.get(), c.get()}) {
    EXPECT_FALSE(p->ReadUntil(ServerPackets::spawnPlayer, 100ms)) << "one spawn too many";
  }

  // The spawn carries the record as the player announced it.
  RawPlayer d(port);
  // No UDP registration is needed here, since spawns come over TCP.
  d.tcp.Send(WelcomeReceivedFrame(d.id, "Dmitri \xD0\x94", 2, 4, 1, 2));
  auto own = d.ReadUntil(ServerPackets::spawnPlayer);  // Anna first
  ASSERT_TRUE(own);
  // Three more spawns follow Anna's: Boris, Clara and then Dmitri's own, which is the one examined
  // below.
  for (int i = 0; i < 3; ++i) own = d.ReadUntil(ServerPackets::spawnPlayer);
  ASSERT_TRUE(own);
  Packet spawn{std::span<const uint8_t>(*own)};
  // These two reads skip the frame length and the message id.
  spawn.ReadInt();
  spawn.ReadInt();
  EXPECT_EQ(spawn.ReadInt(), 4);
  // The last letter of the name is two bytes in UTF-8 and comes back as a single question mark, so
  // the replacement is per character and not per byte.
  EXPECT_EQ(spawn.ReadString(), "Dmitri ?");
  EXPECT_EQ(spawn.ReadInt(), 2);
  EXPECT_EQ(spawn.ReadVector(), Vec3(1, 2, 3));
  // The rotation is read only to move on to the color behind it.
  spawn.ReadRotation();
  EXPECT_EQ(spawn.ReadColor(), Color(0.5f, 0.25f, 1, 1));
  EXPECT_EQ(spawn.ReadInt(), 1);
  EXPECT_EQ(spawn.ReadInt(), 2);
  EXPECT_FALSE(spawn.failed());
  // Nothing follows the turn light, so the wheel count a player announces is not part of its
  // spawn.
  EXPECT_EQ(spawn.UnreadLength(), 0);
}

TEST_F(ServerTest, WrongClientIdIsLoggedAndTheSlotIdCounts) {
  LogCapture log;
  const uint16_t port = Start();
  RawPlayer p(port);
  ASSERT_EQ(p.id, 1);
  // The connection holds slot 1 but claims id 2. The claim is only logged: the player still joins,
  // under the id of the slot its connection holds.
  p.tcp.Send(WelcomeReceivedFrame(2, "Ivan", 0, 4));
  auto spawn = p.ReadUntil(ServerPackets::spawnPlayer);
  ASSERT_TRUE(spawn);
  EXPECT_EQ(Head(*spawn).first, 1);
  EXPECT_TRUE(log.Contains("Server - WelcomeReceived"));
  EXPECT_TRUE(log.Contains("127.0.0.1:" + std::to_string(p.tcp.localPort()) +
                           " connected Successfully and is now player 1"));
  EXPECT_TRUE(log.Contains("Player Ivan (ID: 1) has assumed the wrong client ID (2)!"));
}

TEST_F(ServerTest, WheelCountOutsideZeroToSixteenIsRefused) {
  // Five cases share this server. Eight slots are enough even if no earlier connection has been
  // cleaned up when the next one arrives.
  const uint16_t port = Start(8);
  struct Case {
    int32_t wheels;
    bool joins;
  };
  // The cases sit on both sides of the accepted range: -1 and 17 are just outside it, 0 and 16 are
  // its ends. 1 << 30 is a count that would ask for a huge wheel list if it were used unchecked.
  for (const Case c : {Case{-1, false}, Case{17, false}, Case{1 << 30, false}, Case{0, true},
                       Case{16, true}}) {
    LogCapture log;
    RawPlayer p(port);
    p.tcp.Send(WelcomeReceivedFrame(p.id, "W", 0, c.wheels));
    // This line is logged for refused answers as well, so it marks the moment to look at the slot
    // in both outcomes.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Server - WelcomeReceived"); }));
    const ClientOnServer* slot = Server::Slot(p.id);
    ASSERT_TRUE(slot);
    // A refused answer leaves the slot in use but without a player, and the success line is not
    // logged.
    EXPECT_EQ(slot->player != nullptr, c.joins) << c.wheels;
    if (c.joins) {
      EXPECT_EQ(slot->player->wheels.size(), static_cast<size_t>(c.wheels));
    }
    EXPECT_EQ(log.Contains("127.0.0.1:" + std::to_string(p.tcp.localPort()) +
                           " connected Successfully and is now player " + std::to_string(p.id)),
              c.joins);
  }
}

TEST_F(ServerTest, PositionDatagramOf70BytesIsRelayedAs70BytesToTheOthersOnly) {
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  auto b = Joined(port, "B");
  auto c = Joined(port, "C");

  // The datagram is the slot id (4), the length (4), the message id (4) and the payload (58). The
  // length counts what follows it, so it is 4 + 58 = 62.
  const Bytes datagram = PositionDatagram(a->id, 4, 77);
  ASSERT_EQ(datagram.size(), 70u);
  EXPECT_EQ(Bytes(datagram.begin(), datagram.begin() + 12),
            Concat({Int32Bytes(a->id), Int32Bytes(62), Int32Bytes(2)}));
  a->SendDatagram(datagram);

  const Bytes payload(datagram.begin() + 12, datagram.end());
  // The relay has no slot id in front but names the sender after the message id. Its length is
  // therefore 4 + 4 + 58 = 66, and the total is again 70 bytes. The payload must be passed on byte
  // for byte.
  const Bytes expectedRelay = Concat({Int32Bytes(66), Int32Bytes(3), Int32Bytes(a->id), payload});
  ASSERT_EQ(expectedRelay.size(), 70u);
  for (RawPlayer* other : {b.get(), c.get()}) {
    auto relay = other->Udp().Receive();
    ASSERT_TRUE(relay);
    EXPECT_EQ(*relay, expectedRelay);
  }
  EXPECT_FALSE(a->Udp().Receive(200ms)) << "a player never receives its own update";

  // The server also stores the update in the sender's record. PositionMessage gives wheel i an rpm
  // of 100 * (i + 1) and a skid on even wheels, so wheel 2 has 300 and skids.
  const PlayerOnServer& record = *Server::Slot(a->id)->player;
  EXPECT_EQ(record.counter, 77);
  EXPECT_EQ(record.position, Vec3(10, 0.5f, -3));
  EXPECT_FLOAT_EQ(record.wheels[2].rpm, 300);
  EXPECT_TRUE(record.wheels[2].isSkid);
  EXPECT_TRUE(record.isStopLight);
}

TEST_F(ServerTest, EveryPlayerGetsEachOtherPlayersUpdatesOnceAndInOrder) {
  // Datagrams are received in batches and relayed in batches that span fan-outs: none may be
  // lost, doubled, reordered or sent back. A later round is sent while the relays of the one
  // before go out, so that it waits in the socket and is taken in batches.
  struct Case {
    int players;
    int rounds;  // updates each player sends
  };
  for (const Case c : {Case{24, 1}, Case{70, 3}}) {
    SCOPED_TRACE(std::to_string(c.players) + " players, " + std::to_string(c.rounds) + " rounds");
    const uint16_t port = Start(c.players);
    std::vector<std::unique_ptr<RawPlayer>> players;
    for (int i = 0; i < c.players; ++i) players.push_back(Joined(port, "P" + std::to_string(i)));
    // Ids stay below 1000, so each counter belongs to one sender and round: player 5 in round 2
    // sends 2005.
    auto counterOf = [](int32_t from, int round) { return 1000 * round + from; };
    // For each receiver, the counters each sender's updates arrived with.
    std::vector<std::map<int32_t, std::vector<int32_t>>> got(players.size());
    auto count = [&] {
      int total = 0;
      for (const auto& receiver : got)
        for (const auto& [from, counters] : receiver) total += static_cast<int>(counters.size());
      return total;
    };
    // Receiving drains the main-thread queue too.
    auto collect = [&] {
      for (size_t i = 0; i < players.size(); ++i) {
        // With no timeout, Receive takes only what has already arrived, so the loop empties this
        // player's socket and moves on.
        while (auto relay = players[i]->Udp().Receive(0ms)) {
          EXPECT_EQ(relay->size(), 70u);
          int32_t counter;
          // The counter is the last field of the payload. It is copied out because its place in
          // the buffer need not be aligned for an int.
          std::memcpy(&counter, relay->data() + relay->size() - 4, 4);
          got[i][Head(*relay).first].push_back(counter);
        }
      }
      return count();
    };
    for (int r = 0; r < c.rounds; ++r) {
      const int before = count();
      for (auto& p : players) p->SendDatagram(PositionDatagram(p->id, 4, counterOf(p->id, r)));
      // The last round needs no wait here, because the wait for the full total follows the loop.
      if (r + 1 < c.rounds) {
        ASSERT_TRUE(PumpUntil([&] { return collect() > before; }));
      }
    }
    // Each update goes to everyone but its sender: 24 players and 1 round make 24 * 23 = 552
    // relays, 70 players and 3 rounds make 3 * 70 * 69 = 14490.
    const int expected = c.rounds * c.players * (c.players - 1);
    EXPECT_TRUE(PumpUntil([&] { return collect() >= expected; }, 5000ms));
    // The wait above ends as soon as the total is reached. This extra time lets a surplus relay
    // arrive, so that the comparison per sender can catch it.
    PumpFor(100ms);
    collect();
    for (size_t i = 0; i < players.size(); ++i) {
      SCOPED_TRACE("player " + std::to_string(players[i]->id));
      EXPECT_EQ(got[i].count(players[i]->id), 0u);
      EXPECT_EQ(got[i].size(), static_cast<size_t>(c.players - 1));
      for (const auto& [from, counters] : got[i]) {
        std::vector<int32_t> inOrder;
        for (int r = 0; r < c.rounds; ++r) inOrder.push_back(counterOf(from, r));
        // Comparing the whole list finds a lost, doubled or reordered update, which a plain total
        // could hide.
        EXPECT_EQ(counters, inOrder) << "from " << from;
      }
    }
    // The next case needs a different number of slots, so it must start a new server.
    Server::Stop();
  }
}

TEST_F(ServerTest, DatagramsShortOfTheirOwnLengthAreDroppedWithTheReadError) {
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  auto b = Joined(port, "B");
  struct Case {
    Bytes afterSlot;  // what follows the slot id
    const char* line;
  };
  // The error tells two situations apart: with no bytes left the value "could not be read", and
  // with some but too few the message gives how many were left and how many were wanted.
  const Case cases[] = {
      {{}, "Error receiving UDP data: Could not read value of type 'int'!"},
      {Bytes{7, 0}, "Error receiving UDP data: Index was out of range reading 'int': 2 of 4 bytes left."},
      {Int32Bytes(0), "Error receiving UDP data: Could not read value of type 'byte[]'!"},
      {Concat({Int32Bytes(10), Bytes{1, 2, 3}}),
       "Error receiving UDP data: Index was out of range reading 'byte[]': 3 of 10 bytes left."},
      {Concat({Int32Bytes(-1), Bytes{1, 2, 3}}),
       "Error receiving UDP data: Index was out of range reading 'byte[]': 3 of -1 bytes left."},
      // A length of 0 with bytes behind it passes the frame, but the message has no id.
      {Concat({Int32Bytes(0), Bytes{1}}), "Could not read value of type 'int'!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    a->SendDatagram(Concat({Int32Bytes(a->id), c.afterSlot}));
    EXPECT_TRUE(PumpUntil([&] { return log.Contains(c.line); }, 1000ms));
    // The capture is new for each case, so this also proves that a bad datagram logs one line and
    // nothing else.
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.line});
  }
  EXPECT_FALSE(b->Udp().Receive(100ms));
  // Reception goes on.
  a->SendDatagram(PositionDatagram(a->id, 4, 3));
  EXPECT_TRUE(b->Udp().Receive());
}

TEST_F(ServerTest, UdpRegistrationOnlyFromTheTcpPeersAddress) {
  const uint16_t port = Start();
  RawPlayer p(port);
  ASSERT_EQ(p.id, 1);

  // A free slot registers nothing.
  RawUdp stranger;
  stranger.SendTo(Int32Bytes(2), port);
  // Another address of this machine is not the TCP peer.
  RawUdp otherAddress("127.0.0.2");
  ASSERT_TRUE(otherAddress.bound());
  otherAddress.SendTo(Int32Bytes(1), port);
  // Datagrams of 1 to 3 bytes are ignored, and reception goes on after them.
  for (size_t n = 1; n <= 3; ++n) stranger.SendTo(Bytes(n, 1), port);
  // An ignored datagram leaves nothing to wait for, so the test gives the server a fixed time
  // before it checks that no slot was registered.
  PumpFor(100ms);
  EXPECT_FALSE(Server::Status(1).registered);
  EXPECT_FALSE(Server::Status(2).registered);

  // Register sends from the local port of the TCP connection, and that address and port become the
  // slot's UDP endpoint.
  p.Register();
  ASSERT_TRUE(PumpUntil([] { return Server::Status(1).registered; }));
  EXPECT_EQ(Server::Status(1).udpEndPoint, "127.0.0.1:" + std::to_string(p.tcp.localPort()));
}

TEST_F(ServerTest, AfterRegistrationOtherPortsOfTheSameDeviceAreIgnored) {
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  auto b = Joined(port, "B");
  RawUdp otherPort;
  // The update is well formed and names a's slot. Only the socket it comes from differs from the
  // registered endpoint.
  otherPort.SendTo(PositionDatagram(a->id, 4, 1), port);
  EXPECT_FALSE(b->Udp().Receive(200ms));
  // The registering datagram is not otherwise handled, but the registered port is heard.
  a->SendDatagram(PositionDatagram(a->id, 4, 2));
  EXPECT_TRUE(b->Udp().Receive());
}

TEST_F(ServerTest, FirstPositionUpdateRegistersWhenTheRegistrationWasLost) {
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  RawPlayer b(port);
  // The answer is sent without Join, which would also register the UDP endpoint.
  b.tcp.Send(WelcomeReceivedFrame(b.id, "B", 0, 4));
  ASSERT_TRUE(PumpUntil([&] { return Server::Slot(b.id)->player != nullptr; }));
  b.SendDatagram(PositionDatagram(b.id, 4, 5));  // registers, is not relayed
  ASSERT_TRUE(PumpUntil([&] { return Server::Status(b.id).registered; }));
  EXPECT_FALSE(a->Udp().Receive(150ms));
  // The endpoint is known by now, so the same kind of datagram is handled as an update and
  // relayed.
  b.SendDatagram(PositionDatagram(b.id, 4, 6));
  EXPECT_TRUE(a->Udp().Receive());
}

TEST_F(ServerTest, DiscoveryAnswersWithNameAndRegisteredPlayersOnly) {
  LogCapture log;
  const uint16_t port = Start(6, 25, "Garage \xD0\x91");
  RawUdp searcher;
  const Bytes empty = Discover(searcher, port);
  Packet reply{std::span<const uint8_t>(empty)};
  EXPECT_EQ(reply.ReadString(), "Garage ?");
  // The two ints after the name are the player count and the number of slots.
  EXPECT_EQ(reply.ReadInt(), 0);
  EXPECT_EQ(reply.ReadInt(), 6);
  EXPECT_FALSE(reply.failed());
  EXPECT_TRUE(log.Contains("Get message from 127.0.0.1:" + std::to_string(searcher.port()) +
                           " - Hello!"));

  auto joined = Joined(port, "A");
  RawPlayer connectedOnly(port);  // has a slot, never registered
  Packet second{std::span<const uint8_t>(Discover(searcher, port))};
  second.ReadString();
  // The player holding a slot without a registered UDP endpoint is not counted.
  EXPECT_EQ(second.ReadInt(), 1);

  // A request without a readable text gets no answer.
  searcher.SendTo(Int32Bytes(0), port);
  EXPECT_FALSE(searcher.Receive(150ms));
}

TEST_F(ServerTest, LightsAreRelayedByTcpToEveryOtherSlot) {
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  auto b = Joined(port, "B");
  a->tcp.Send(IntMessageFrame(ClientPackets::playerLight, 2));
  a->tcp.Send(IntMessageFrame(ClientPackets::playerTurnLight, 3));
  // Both messages travel on one TCP stream and arrive in the order they were sent. Asking for them
  // in the other order would move the light frame to `skipped`.
  auto light = b->ReadUntil(ServerPackets::playerLight);
  auto turn = b->ReadUntil(ServerPackets::playerTurnLight);
  ASSERT_TRUE(light && turn);
  // The length 12 covers the message id, the sender's id and the value, 4 bytes each.
  EXPECT_EQ(*light, Concat({Int32Bytes(12), Int32Bytes(5), Int32Bytes(a->id), Int32Bytes(2)}));
  EXPECT_EQ(*turn, Concat({Int32Bytes(12), Int32Bytes(6), Int32Bytes(a->id), Int32Bytes(3)}));
  EXPECT_FALSE(a->ReadUntil(ServerPackets::playerLight, 150ms));
  EXPECT_EQ(Server::Slot(a->id)->player->light, 2);
  EXPECT_EQ(Server::Slot(a->id)->player->turnLight, 3);
}

TEST_F(ServerTest, MessagesFromASlotWithoutAPlayerAreDropped) {
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  RawPlayer b(port);
  // b has a slot and a registered endpoint but never answers the welcome, so its slot has no
  // player. Without the registration, the update below would be used up as one and prove nothing.
  b.Register();
  ASSERT_TRUE(PumpUntil([&] { return Server::Status(b.id).registered; }));
  b.SendDatagram(PositionDatagram(b.id, 4, 1));
  b.tcp.Send(IntMessageFrame(ClientPackets::playerLight, 1));
  EXPECT_FALSE(a->Udp().Receive(150ms));
  EXPECT_FALSE(a->ReadUntil(ServerPackets::playerLight, 100ms));
}

TEST_F(ServerTest, ShortMessagesAreDroppedWithTheReadErrorAndLaterOnesWork) {
  LogCapture log;
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  auto b = Joined(port, "B");
  // A position update cut off inside its wheels, a light with no value, a frame with no id.
  Packet cut = PositionMessage(4, 9);
  Bytes cutBytes = cut.ToArray();
  // The 30 bytes hold the message id (4), the position (12), three floats of the rotation (12) and
  // 2 bytes of the fourth. That is why the error expected below speaks of a float with 2 of 4
  // bytes left.
  cutBytes.resize(30);
  Packet cutPacket{std::span<const uint8_t>(cutBytes)};
  // The length written here matches the shortened message, so the frame itself is accepted and the
  // error comes from reading the fields.
  cutPacket.WriteLength();
  cutPacket.InsertInt(a->id);
  a->SendDatagram(cutPacket.ToArray());
  // The first frame ends after its message id, so the light's value is missing. The second has a
  // body of 2 bytes, too short for the id itself.
  a->tcp.Send(Concat({Int32Bytes(4), Int32Bytes(3)}));
  a->tcp.Send(Concat({Int32Bytes(2), Bytes{1, 2}}));
  PumpFor(100ms);
  EXPECT_FALSE(b->Udp().Receive(50ms));
  EXPECT_TRUE(log.Contains("Index was out of range reading 'float': 2 of 4 bytes left."));
  EXPECT_TRUE(log.Contains("Could not read value of type 'int'!"));
  EXPECT_TRUE(log.Contains("Index was out of range reading 'int': 2 of 4 bytes left."));
  // The counter is still 0, so the update that was cut off did not reach it.
  EXPECT_EQ(Server::Slot(a->id)->player->counter, 0);

  a->SendDatagram(PositionDatagram(a->id, 4, 10));
  EXPECT_TRUE(b->Udp().Receive());
  EXPECT_TRUE(Server::Status(a->id).connected);
}

TEST_F(ServerTest, OverlongFrameLengthDisconnectsThatPeer) {
  LogCapture log;
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  auto b = Joined(port, "B");
  // Only the length is sent. The server must refuse it on sight rather than wait for 2147483647
  // bytes that never come.
  b->tcp.Send(Int32Bytes(0x7FFFFFFF));
  EXPECT_TRUE(b->tcp.ClosedByPeer());
  ASSERT_TRUE(PumpUntil([&] { return !Server::Status(2).connected; }));
  EXPECT_TRUE(log.Contains("Error receiving TCP data: frame length 2147483647 is over the limit of "
                           "65536 bytes"));
  EXPECT_TRUE(log.Contains("127.0.0.1:" + std::to_string(b->tcp.localPort()) + " has disconnected."));
  // The others hear that the player left, and its record is gone.
  auto left = a->ReadUntil(ServerPackets::playerDisconnected);
  ASSERT_TRUE(left);
  EXPECT_EQ(Head(*left).first, 2);
  // The slot itself stays available for the next connection, and only its player is gone.
  EXPECT_EQ(Server::Slot(2)->player, nullptr);
  EXPECT_TRUE(Server::Status(1).connected);
}

TEST_F(ServerTest, TickRateBelowOneIsOneAndTooManyPlayersAreCapped) {
  struct Case {
    int32_t maxPlayers, tickRate;
    int32_t slots, welcomeTickRate;
    bool warns;
  };
  const Case cases[] = {
      {4, 0, 4, 1, true},
      {4, -5, 4, 1, true},
      {5000, 30, kMaxSlots, 30, true},
      {3, 25, 3, 25, false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    const uint16_t port = Start(c.maxPlayers, c.tickRate);
    EXPECT_EQ(Server::MaxPlayers(), c.slots);
    // Valid slots run from 1 to MaxPlayers(), and asking for one beyond gives nullptr.
    EXPECT_NE(Server::Slot(c.slots), nullptr);
    EXPECT_EQ(Server::Slot(c.slots + 1), nullptr);
    RawPlayer p(port);
    // The player learns the tick rate from the welcome, so this checks the corrected value and not
    // the one passed to Start.
    EXPECT_EQ(p.tickRate, c.welcomeTickRate);
    const auto lines = log.Lines();
    // A corrected setting must be reported as a warning, and valid settings must not cause one.
    EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                          [](const LogLine& l) { return l.level == LogLevel::Warning; }),
              c.warns);
    Server::Stop();
  }
}

TEST_F(ServerTest, StartLogsItsLinesAndStopBeforeStartOnlyLogs) {
  {
    LogCapture log;
    Server::Stop();
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Server stop!"}));
  }
  LogCapture log;
  Start();
  // The whole log is compared, so an extra line fails the test. The port shown is the one the
  // system chose, not the 0 that was asked for.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Starting server...", "Initialized packets.",
                                                   "Server started on port=" +
                                                       std::to_string(Server::Port()) + "."}));
}

TEST_F(ServerTest, StopClosesItsConnectionsAndASecondStartBeginsClean) {
  LogCapture log;
  const uint16_t port = Start();
  auto a = Joined(port, "A");
  RawPlayer b(port);
  // b's welcome answer reaches the worker but is still queued when the server stops.
  b.tcp.Send(WelcomeReceivedFrame(b.id, "Late", 0, 4));
  // Sleeping instead of pumping is essential: the answer has time to arrive, but the main-thread
  // queue is not run, so the message is still waiting when the server stops.
  std::this_thread::sleep_for(100ms);
  Server::Stop();
  EXPECT_TRUE(a->tcp.ClosedByPeer());
  EXPECT_TRUE(b.tcp.ClosedByPeer());
  EXPECT_EQ(Server::PlayersOnServer(), 0);

  const uint16_t second = Start();
  // Clearing after the second start leaves only what the pumping below brings. A message surviving
  // from the first run would be handled there and logged.
  log.Clear();
  PumpFor(100ms);
  EXPECT_FALSE(log.Contains("Server - WelcomeReceived")) << "a message of the old run arrived";
  for (int32_t i = 1; i <= Server::MaxPlayers(); ++i) {
    EXPECT_FALSE(Server::Status(i).connected);
    EXPECT_EQ(Server::Slot(i)->player, nullptr);
  }
  RawPlayer fresh(second);
  EXPECT_EQ(fresh.id, 1);
}

TEST_F(ServerTest, PortInUseFailsToStartWithAnError) {
  LogCapture log;
  // The holder takes only the UDP side of a port the system picked, which is enough to make the
  // start fail.
  RawUdp holder("0.0.0.0", 0);
  const uint16_t port = holder.port();
  // The fixture's own Start can't be used, because it asks for port 0 and expects success.
  EXPECT_FALSE(Server::Start("Busy", 2, port, 25));
  EXPECT_FALSE(Server::IsRunning());
  const auto texts = log.Texts();
  const std::string prefix = "Could not listen on port " + std::to_string(port) + ": ";
  // rfind with position 0 tests whether the text begins with the prefix. The reason behind it is
  // left open.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
}

}  // namespace
}  // namespace rh::game::Multiplayer
