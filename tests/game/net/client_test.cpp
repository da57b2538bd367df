// The client against a stand-in server made of plain sockets, and against the real server.
#include "game/net/client.h"

#include <gtest/gtest.h>

#include "game/net/client_send.h"
#include "game/net/server.h"
#include "game/net/thread_manager.h"
#include "raw_player.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// Runs a Client against plain sockets that play the server, and in the last test against the real
// Server in the same process. The usual path is connect, accept, welcome frame over TCP, then the
// client's answer over TCP and its slot registration over UDP. After that a test sends frames or
// datagrams and pumps the main-thread queue until the recording handlers have seen them. That
// queue is shared by the whole process, so the fixture clears it around each test.
Bytes WelcomeFrame(int32_t slot, int32_t tickRate) {
  Packet p(static_cast<int32_t>(ServerPackets::welcome));
  p.Write("Welcome to the server!");
  p.Write(slot);
  p.Write(tickRate);
  return Frame(std::move(p));
}

// Builds a 12-byte frame: a 4-byte length holding 8, the 4-byte id and the 4-byte value. The tests
// that split frames at byte offsets count on this size.
Bytes IntFrame(int32_t id, int32_t value) {
  Packet p(id);
  p.Write(value);
  return Frame(std::move(p));
}

// A stand-in server: a TCP listener and a UDP socket on the same port of 127.0.0.1.
class StandInServer {
 public:
  StandInServer() : udp("127.0.0.1", listener.port()) {}
  uint16_t port() const { return listener.port(); }
  // Must stay declared before udp: members are built in declaration order, and udp binds to the
  // port number the listener was given.
  RawListener listener;
  RawUdp udp;
};

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadManager::Clear(); }
  // The client goes first, then the server, and the queue is cleared last, so that work queued by
  // either shutdown does not run in the next test.
  void TearDown() override {
    client.reset();
    Server::Stop();
    ThreadManager::Clear();
  }

  // Connects `client` to the stand-in and runs the welcome for `slot`; returns the accepted side.
  RawTcp Welcomed(int32_t slot = 3, int32_t tickRate = 30) {
    // Reading both the answer and the registration here leaves the two sockets empty, so the next
    // thing a test receives is the message it caused itself.
    EXPECT_TRUE(client->ConnectedToServer("127.0.0.1", server.port()));
    RawTcp accepted = server.listener.Accept();
    accepted.Send(WelcomeFrame(slot, tickRate));
    EXPECT_TRUE(accepted.ReadFrame());  // the welcome answer
    EXPECT_TRUE(server.udp.Receive());  // the registration
    return accepted;
  }

  // A handler that records the first int of every message with `id`.
  std::vector<int32_t>& Record(ServerPackets id) {
    // The handler keeps a reference into the map. That holds while other ids are added, because
    // std::map does not move its elements. The handler is set on the current client, so a test
    // that replaces the client has to record again.
    auto& list = recorded[static_cast<int32_t>(id)];
    client->SetHandler(id, [&list](Client&, Packet& p) { list.push_back(p.ReadInt()); });
    return list;
  }

  StandInServer server;
  std::unique_ptr<Client> client = std::make_unique<Client>();
  // The handlers point into these lists. TearDown destroys the client before the fixture's members
  // go, so no handler of that client outlives its list.
  std::map<int32_t, std::vector<int32_t>> recorded;
};

TEST_F(ClientTest, WelcomeIsAnsweredAndRegistersUdpFromTheTcpPort) {
  LogCapture log;
  // Supplies the values that the welcome answer carries; the reads below expect them in wire
  // order.
  client->localPlayer = [] {
    LocalPlayerInfo info;
    info.username = "Pilot";
    info.spawnCarNumber = 2;
    info.position = Vec3(4, 5, 6);
    info.light = 1;
    info.turnLight = 2;
    info.wheelsCount = 6;
    return info;
  };
  ASSERT_TRUE(client->ConnectedToServer("127.0.0.1", server.port()));
  EXPECT_TRUE(client->isConnected());
  RawTcp accepted = server.listener.Accept();
  ASSERT_TRUE(accepted.ok());
  accepted.Send(WelcomeFrame(3, 30));

  auto answer = accepted.ReadFrame();
  ASSERT_TRUE(answer);
  Packet p{std::span<const uint8_t>(*answer)};
  // The length prefix does not count its own four bytes, hence the 4 taken off the frame's size.
  EXPECT_EQ(p.ReadInt(), static_cast<int32_t>(answer->size()) - 4);
  EXPECT_EQ(p.ReadInt(), static_cast<int32_t>(ClientPackets::welcomeReceived));
  EXPECT_EQ(p.ReadInt(), 3);
  EXPECT_EQ(p.ReadString(), "Pilot");
  EXPECT_EQ(p.ReadInt(), 2);
  EXPECT_EQ(p.ReadVector(), Vec3(4, 5, 6));
  // Rotation and colour are read only to move on to the light fields; their values are not
  // checked.
  p.ReadRotation();
  p.ReadColor();
  EXPECT_EQ(p.ReadInt(), 1);
  EXPECT_EQ(p.ReadInt(), 2);
  EXPECT_EQ(p.ReadInt(), 6);
  EXPECT_EQ(p.UnreadLength(), 0);

  uint16_t fromPort = 0;
  auto registration = server.udp.Receive(3000ms, &fromPort);
  ASSERT_TRUE(registration);
  // The registration is the bare slot number, four bytes with neither a length prefix nor a
  // message id.
  EXPECT_EQ(*registration, Int32Bytes(3));
  EXPECT_EQ(fromPort, client->TcpLocalPort());
  EXPECT_EQ(client->myId, 3);
  EXPECT_EQ(client->TickRate, 30);
  // The whole log is compared, so an added, missing or reordered line fails the test.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Initialize packets.",
                                                   "Message from server: Welcome to the server!",
                                                   "Client WelcomeReceived",
                                                   "WelcomeReceived sended packet"}));
}

TEST_F(ClientTest, UdpFallsBackToAFreePortWhenTheTcpPortNumberIsTaken) {
  LogCapture log;
  // The literal id 5 in the frames below is the id of this handler's message, playerLight.
  auto& lights = Record(ServerPackets::playerLight);
  ASSERT_TRUE(client->ConnectedToServer("127.0.0.1", server.port()));
  RawTcp accepted = server.listener.Accept();
  // The connection is completed in the background, so the local port reads 0 for a while after
  // ConnectedToServer returns.
  ASSERT_TRUE(PumpUntil([&] { return client->TcpLocalPort() != 0; }));
  const uint16_t tcpPort = client->TcpLocalPort();
  // TCP and UDP port numbers are separate, so this bind succeeds while the client's TCP socket
  // uses the number. It has to come before the welcome, since the client registers its UDP side in
  // response to that.
  RawUdp squatter("0.0.0.0", tcpPort);
  ASSERT_TRUE(squatter.bound());
  accepted.Send(WelcomeFrame(1, 25));
  uint16_t fromPort = 0;
  auto registration = server.udp.Receive(3000ms, &fromPort);
  ASSERT_TRUE(registration);
  EXPECT_EQ(*registration, Int32Bytes(1));
  EXPECT_NE(fromPort, tcpPort);
  EXPECT_TRUE(log.Contains("UDP port " + std::to_string(tcpPort) + " is in use, using a free one"));
  // And it still hears the server.
  server.udp.SendTo(IntFrame(5, 9), fromPort);
  // The frame went to the port the registration came from, which shows that the fallback socket
  // also receives.
  ASSERT_TRUE(PumpUntil([&] { return !lights.empty(); }));
}

TEST_F(ClientTest, PositionUpdateDatagramIs70BytesForFourWheels) {
  RawTcp accepted = Welcomed(3);
  const WheelMultiplayerInfo wheels[4] = {{100, true}, {200, false}, {300, true}, {400, false}};
  // The counter is static and carries on from earlier tests, so its value is saved instead of
  // assumed to be zero. The datagram holds the value from before the increment.
  const int32_t counter = ClientSend::counter;
  ClientSend::PlayerPositionAndRotation(*client, Vec3(10, 0.5f, -3), Quat(0.9f, 0.1f, 0.2f, 0.3f),
                                        12.5f, wheels, true, false);
  EXPECT_EQ(ClientSend::counter, counter + 1);
  auto datagram = server.udp.Receive();
  ASSERT_TRUE(datagram);
  // PositionDatagram is given only the slot, wheel count and counter, so its other values are
  // fixed in the helper and must match the arguments sent above.
  EXPECT_EQ(*datagram, PositionDatagram(3, 4, counter));
  EXPECT_EQ(datagram->size(), 70u);
}

TEST_F(ClientTest, LightChangesGoByTcp) {
  RawTcp accepted = Welcomed(2);
  ClientSend::PlayerLight(*client, 2);
  ClientSend::PlayerTurnLight(*client, 1);
  // TCP keeps the order of sending, so the light frame is read before the turn light frame.
  // Neither carries the slot number.
  EXPECT_EQ(accepted.ReadFrame(), IntFrame(static_cast<int32_t>(ClientPackets::playerLight), 2));
  EXPECT_EQ(accepted.ReadFrame(), IntFrame(static_cast<int32_t>(ClientPackets::playerTurnLight), 1));
}

TEST_F(ClientTest, StreamIsCutIntoMessagesWhateverTheReads) {
  auto& lights = Record(ServerPackets::playerLight);
  RawTcp accepted = Welcomed();
  const Bytes a = IntFrame(5, 1), b = IntFrame(5, 2), c = IntFrame(5, 3), d = IntFrame(5, 4);
  accepted.Send(Concat({a, b}));                               // two in one read
  // Six bytes are the whole length prefix and half of the id. The next send completes this frame
  // and adds two bytes of d's prefix, and the last one brings d's other ten bytes.
  accepted.Send(Bytes(c.begin(), c.begin() + 6));              // a split message
  // The pause lets the client read this piece on its own; sent back to back, TCP could join the
  // pieces and the split would not be tested.
  PumpFor(30ms);
  accepted.Send(Concat({Bytes(c.begin() + 6, c.end()), Bytes(d.begin(), d.begin() + 2)}));
  PumpFor(30ms);                                               // a split length prefix
  accepted.Send(Bytes(d.begin() + 2, d.end()));
  ASSERT_TRUE(PumpUntil([&] { return lights.size() == 4; }));
  EXPECT_EQ(lights, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST_F(ClientTest, MessageWithNoHandlerIsDroppedAndLaterOnesRun) {
  auto& lights = Record(ServerPackets::playerLight);
  RawTcp accepted = Welcomed();
  // This test sets no handler for the first two ids. All three frames travel in order on one
  // stream, so once 7 is recorded the other two have already been passed over.
  accepted.Send(Concat({IntFrame(99, 1), IntFrame(static_cast<int32_t>(ServerPackets::playerTurnLight), 2),
                        IntFrame(5, 7)}));
  ASSERT_TRUE(PumpUntil([&] { return !lights.empty(); }));
  EXPECT_EQ(lights, (std::vector<int32_t>{7}));
  EXPECT_TRUE(client->isConnected());
}

TEST_F(ClientTest, ServerDatagramsAreDispatchedAndOthersIgnored) {
  auto& positions = Record(ServerPackets::playerPositionAndRotation);
  RawTcp accepted = Welcomed();
  // The client's UDP socket normally has the same number as its TCP port, so this is also the port
  // for datagrams.
  const uint16_t clientPort = client->TcpLocalPort();
  Packet relay(static_cast<int32_t>(ServerPackets::playerPositionAndRotation));
  relay.Write(int32_t{4});
  const Bytes datagram = Frame(std::move(relay));

  RawUdp elsewhere;  // same address, another port: not the server
  elsewhere.SendTo(datagram, clientPort);
  // That nothing arrives can only be shown by waiting for a while.
  PumpFor(100ms);
  EXPECT_TRUE(positions.empty());

  // The bytes are the same as before, so only the sender's port can explain why this one is
  // dispatched.
  server.udp.SendTo(datagram, clientPort);
  ASSERT_TRUE(PumpUntil([&] { return !positions.empty(); }));
  EXPECT_EQ(positions, (std::vector<int32_t>{4}));
}

TEST_F(ClientTest, EndingsDisconnectTheClient) {
  struct Case {
    const char* what;
    std::function<void(StandInServer&, RawTcp&, uint16_t clientPort)> end;
    const char* extraLog;
  };
  const Case cases[] = {
      {"server closes", [](StandInServer&, RawTcp& tcp, uint16_t) { tcp.Close(); }, nullptr},
      {"3-byte datagram",
       [](StandInServer& s, RawTcp&, uint16_t port) { s.udp.SendTo(Bytes{1, 2, 3}, port); }, nullptr},
      {"datagram with a bad length",
       [](StandInServer& s, RawTcp&, uint16_t port) { s.udp.SendTo(Int32Bytes(50), port); }, nullptr},
      {"overlong frame",
       [](StandInServer&, RawTcp& tcp, uint16_t) { tcp.Send(Int32Bytes(1 << 20)); },
       "Error receiving TCP data: frame length 1048576 is over the limit of 65536 bytes"},
  };
  // The cases are a closed stream, a datagram too short for a length, a datagram announcing 50
  // bytes with none following, and a frame length of 1 << 20 = 1048576, above the limit of 65536.
  for (const Case& c : cases) {
    client = std::make_unique<Client>();
    // Created after the old client has been replaced, so whatever that client logs while it is
    // destroyed does not count towards this case.
    LogCapture log;
    RawTcp accepted = Welcomed();
    c.end(server, accepted, client->TcpLocalPort());
    ASSERT_TRUE(PumpUntil([&] { return !client->isConnected(); })) << c.what;
    EXPECT_EQ(log.Count("Disconnected from server."), 1) << c.what;
    if (c.extraLog) {
      EXPECT_TRUE(log.Contains(c.extraLog)) << c.what;
    }
    // In the first case the test closed this socket itself, so there is no peer close left to
    // observe.
    if (accepted.ok()) {
      EXPECT_TRUE(accepted.ClosedByPeer()) << c.what;
    }
  }
}

TEST_F(ClientTest, DisconnectWithoutAConnectionDoesNothing) {
  LogCapture log;
  client->Disconnect();
  EXPECT_TRUE(log.Texts().empty());
  EXPECT_FALSE(client->isConnected());
}

TEST_F(ClientTest, AddressMustBeAnIpLiteral) {
  LogCapture log;
  // Nothing is resolved or split: a host name, an octet above 255 and an address with a port
  // attached are each refused.
  for (const char* address : {"localhost", "", "300.1.1.1", "127.0.0.1:80"}) {
    EXPECT_FALSE(client->ConnectedToServer(address, server.port())) << address;
    EXPECT_FALSE(client->isConnected());
  }
  // No connection reaches the listener within 100 ms, so the refusal comes before any connection
  // attempt.
  EXPECT_FALSE(server.listener.Accept(100ms).ok());
  EXPECT_FALSE(log.Contains("Initialize packets."));
}

TEST_F(ClientTest, FailedConnectStaysConnectingAndSilent) {
  uint16_t closedPort = 0;
  {
    // The listener is given a free port and releases it at the end of this scope, leaving a number
    // on which nobody listens.
    RawListener gone;
    closedPort = gone.port();
  }
  LogCapture log;
  ASSERT_TRUE(client->ConnectedToServer("127.0.0.1", closedPort));
  PumpFor(100ms);
  // isConnected is already true once an attempt has started, so it does not prove that a server
  // answered.
  EXPECT_TRUE(client->isConnected());
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Initialize packets."}));
}

TEST_F(ClientTest, MessagesOfAnEarlierConnectionAreDropped) {
  auto& lights = Record(ServerPackets::playerLight);
  RawTcp first = Welcomed();
  first.Send(IntFrame(5, 1));
  // Let the worker queue it without running the queue, then connect anew.
  std::this_thread::sleep_for(100ms);
  StandInServer second;
  // The same client connects again while the message with value 1 still waits in the queue.
  // Welcomed always uses the fixture's server, so the steps are done by hand here.
  ASSERT_TRUE(client->ConnectedToServer("127.0.0.1", second.port()));
  RawTcp accepted = second.listener.Accept();
  // No welcome is sent on this connection; the light message is dispatched without one.
  accepted.Send(IntFrame(5, 2));
  ASSERT_TRUE(PumpUntil([&] { return !lights.empty(); }));
  // Gives the old message a last chance to turn up before the list is compared.
  PumpFor(50ms);
  EXPECT_EQ(lights, (std::vector<int32_t>{2}));
  EXPECT_TRUE(first.ClosedByPeer());
}

// Two game clients join the real server and see each other.
TEST_F(ClientTest, ClientsJoinTheServerAndSeeEachOther) {
  // Port 0 lets the system choose a free port, which is read back on the next line.
  ASSERT_TRUE(Server::Start("Real", 4, 0, 25));
  const uint16_t port = static_cast<uint16_t>(Server::Port());
  struct Seen {
    std::vector<int32_t> spawns, positions, left;
  };
  auto makeClient = [&](Seen& seen) {
    auto c = std::make_unique<Client>();
    c->SetHandler(ServerPackets::spawnPlayer, [&seen](Client&, Packet& p) { seen.spawns.push_back(p.ReadInt()); });
    c->SetHandler(ServerPackets::playerPositionAndRotation,
                  [&seen](Client&, Packet& p) { seen.positions.push_back(p.ReadInt()); });
    c->SetHandler(ServerPackets::playerDisconnected,
                  [&seen](Client&, Packet& p) { seen.left.push_back(p.ReadInt()); });
    EXPECT_TRUE(c->ConnectedToServer("127.0.0.1", port));
    return c;
  };
  // Declared before the clients, whose handlers refer to them, so they are destroyed after the
  // clients.
  Seen seenA, seenB;
  auto a = makeClient(seenA);
  // Waiting until the first client is fully registered fixes the slots: a gets 1 and b gets 2.
  ASSERT_TRUE(PumpUntil([&] { return seenA.spawns.size() == 1 && Server::Status(1).registered; }));
  auto b = makeClient(seenB);
  ASSERT_TRUE(PumpUntil([&] {
    return seenA.spawns.size() == 2 && seenB.spawns.size() == 2 && Server::Status(2).registered;
  }));
  // A client is also told of its own spawn, so both lists hold 1 and 2.
  EXPECT_EQ(seenA.spawns, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(seenB.spawns, (std::vector<int32_t>{1, 2}));

  const WheelMultiplayerInfo wheels[4]{};
  ClientSend::PlayerPositionAndRotation(*b, Vec3(1, 2, 3), Quat(1, 0, 0, 0), 0, wheels, false, false);
  ASSERT_TRUE(PumpUntil([&] { return !seenA.positions.empty(); }));
  // The first int of the relayed message is the sender's slot. The update goes to a but does not
  // come back to b.
  EXPECT_EQ(seenA.positions, (std::vector<int32_t>{2}));
  EXPECT_TRUE(seenB.positions.empty());

  // Destroying the client ends its connection, and the server then tells a that slot 2 has left.
  b.reset();
  ASSERT_TRUE(PumpUntil([&] { return !seenA.left.empty(); }));
  EXPECT_EQ(seenA.left, (std::vector<int32_t>{2}));
  EXPECT_EQ(Server::PlayersOnServer(), 1);
}

}  // namespace
}  // namespace rh::game::Multiplayer
