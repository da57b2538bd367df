#pragma once
// Server: the host's side of network play.
//
// It owns numbered client slots (1 to MaxPlayers), listens for TCP connections and UDP datagrams
// on one port, gives each accepted connection the first free slot and sends it the welcome, cuts
// each connection's stream into messages, matches datagrams to slots by their sender, answers LAN
// discovery requests and relays what clients send. It has no loop of its own: its message
// handlers (ServerHandle) run on the main thread through ThreadManager.
//
// Threads: Start, Stop and every handler run on the main thread. Socket completions (accepts,
// reads, datagrams, the welcome, discovery answers) run on the server's worker thread. A slot's
// connection and UDP endpoint are guarded by one lock; the player records are main-thread only.
//
// Datagrams: each wake-up of the UDP strand takes every datagram waiting (recvmmsg, up to a bound)
// and hands their messages to the main thread as one queued action. What the handlers send by
// UDP is queued whole and sent by one flush on the UDP strand: every datagram of every fan-out
// queued by then, in order, with as few sendmmsg calls as the kernel allows.
//
// Slot states: Free (no connection) -> Connected (welcome sent) -> Registered (UDP endpoint
// known) and In game (player record made), in either order -> Free again on disconnect.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "game/net/packet.h"
#include "game/net/protocol.h"
#include "game/net/tcp_stream.h"

namespace rh::game::Multiplayer {

// One slot's main-thread state.
struct ClientOnServer {
  int32_t id = 0;  // the slot number, fixed
  // The slot's player once the client has joined the game, else none.
  std::unique_ptr<PlayerOnServer> player;
  // Which connection the player record belongs to (records of a connection that has gone are
  // dropped, and never sent, once the slot has a new connection).
  uint64_t playerConnection = 0;
};

// A snapshot of one slot's transport state, for tests and tools.
struct SlotStatus {
  bool connected = false;   // has a TCP connection
  bool registered = false;  // has a UDP endpoint
  uint64_t connection = 0;  // id of the connection, 0 when free
  std::string remote;       // "address:port" of the TCP peer
  std::string udpEndPoint;  // "address:port", empty until registration
};

// The one log line a player's join or leave makes: "Player <slot> "<name>" joined from
// <address:port>" or "... left (<address:port>)". Control characters of the name (it comes off
// the wire) become '?', so a name can neither split the line nor fake another.
void LogPlayerJoined(int32_t slot, const std::string& username, const std::string& remote);
void LogPlayerLeft(int32_t slot, const std::string& username, const std::string& remote);

class Server {
 public:
  using PacketHandler = std::function<void(int32_t fromClient, Packet& packet)>;

  // The longest server name a discovery answer can carry: a datagram's payload holds at most
  // 65507 bytes, and the answer adds the name's length and two counts.
  static constexpr size_t kMaxServerNameBytes = 65507 - 12;

  // Stores the settings, makes a clean slot table and the handler table, and listens on `port`
  // (TCP and UDP, all interfaces; 0 picks a free port). The previous run, if any, is stopped
  // first. A tick rate of 0 or less is taken as 1; more than kMaxSlots players as kMaxSlots (both
  // with a warning). false (with an error line) when the port cannot be bound, when maxPlayers
  // is below 1 or when the name is longer than kMaxServerNameBytes.
  //
  // A connection that has not answered the welcome within the welcome timeout (10 s) is closed
  // and its slot freed; one whose send queue passes TcpStream's bounds is closed too.
  static bool Start(std::string serverName, int32_t maxPlayers, int32_t port, int32_t tickRate);

  // Logs "Server stop!", closes the listeners and every connection of the run and frees every
  // slot. Main thread.
  static void Stop();
  static bool IsRunning();

  static const std::string& ServerName();
  static int32_t MaxPlayers();
  // The port listened on (the bound one when Start was given 0).
  static int32_t Port();
  static int32_t TickRate();

  // Slots whose UDP half has an endpoint. Any thread.
  static int32_t PlayersOnServer();

  // Main thread. nullptr for a number outside 1..MaxPlayers or when stopped.
  static ClientOnServer* Slot(int32_t id);
  static SlotStatus Status(int32_t id);
  // The id of the connection a slot has now (0 when free). Any thread.
  static uint64_t ConnectionOf(int32_t id);

  // Transport entry points of ServerSend (the bytes are one whole frame). Slots without a
  // connection, or without a UDP endpoint, are skipped. `onlyConnection` (when not 0) sends only
  // if the slot still has that connection. An `exceptClient` of 0 excludes nobody.
  static void SendTcpBytes(int32_t toClient, const SharedBytes& bytes, uint64_t onlyConnection = 0);
  static void SendTcpBytesToAll(int32_t exceptClient, const SharedBytes& bytes);
  // UDP frames are copied into the UDP strand's queue; one flush sends everything queued until it
  // runs, in order, to the endpoints the slots have then.
  static void SendUdpBytes(int32_t toClient, std::span<const uint8_t> bytes);
  static void SendUdpBytesToAll(int32_t exceptClient, std::span<const uint8_t> bytes);

  // Fuzzing and tests only: runs the read path of slot `id`'s connection (framing and queueing)
  // on bytes as if they had arrived on it; false when the slot has no connection. Waits until done.
  static bool InjectTcpBytes(int32_t id, std::span<const uint8_t> bytes);
  // Same for the UDP receive path, as if `bytes` came from `fromAddress`:`fromPort`.
  static void InjectDatagram(std::span<const uint8_t> bytes, const std::string& fromAddress,
                             uint16_t fromPort);

 private:
  static void InitializeServerData();
};

}  // namespace rh::game::Multiplayer
