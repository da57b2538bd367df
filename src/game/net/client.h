#pragma once
// Client: one device's connection to a server (a joining device's, or the host's own at
// "127.0.0.1"). One TCP connection carries the handshake, spawns, departures and light changes;
// one UDP socket carries the frequent position updates.
//
// Socket completions run on the client's worker thread, which cuts the TCP stream into messages
// and queues each message to the main thread (ThreadManager), where the handler registered for its
// id runs. The welcome is handled here (ClientHandle::Welcome); the game registers the handlers
// for the other server messages with SetHandler.
//
// The UDP socket is bound to the TCP connection's local port number (a free one, with a warning,
// when another socket holds that number for UDP) and connected to the server's address and port,
// so it takes datagrams from the server only.
//
// States: not connected -> connecting (ConnectedToServer; isConnected() is true) -> connected
// (the stream is read; the welcome brings myId, the UDP socket and TickRate) -> disconnected (the
// server closed the connection, a read failed, a datagram was shorter than 4 bytes, or
// Disconnect()). A failed connect leaves the client connecting and silent. Joining again needs a
// new ConnectedToServer; messages of an earlier connection still queued are dropped.
//
// Threads: everything but isConnected() and Disconnect() is for the main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "game/net/packet.h"
#include "game/net/protocol.h"
#include "game/net/tcp_stream.h"

namespace rh::game::Multiplayer {

class IoWorkers;

// What the local game tells the server when it joins (the fields of the welcome answer).
struct LocalPlayerInfo {
  std::string username = "Player";
  int32_t spawnCarNumber = 0;  // car model number
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Color bodyColor{1, 1, 1, 1};
  int32_t light = 0;        // main light mode
  int32_t turnLight = 0;    // turn signal mode
  int32_t wheelsCount = 4;  // wheels of the local car
};

class Client {
 public:
  using PacketHandler = std::function<void(Client& client, Packet& packet)>;
  // TCP receive chunk and socket buffer size.
  static constexpr int dataBufferSize = TcpStream::dataBufferSize;

  Client();
  // Disconnects and stops the worker thread.
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Connects to `adress` (an IP address literal) and `port`: makes new TCP and UDP halves, fills
  // the handler table, marks the client connected and starts the TCP connect. An address that is
  // not a literal connects nothing (false, with an error line). A client still connected is
  // disconnected first.
  bool ConnectedToServer(const std::string& adress, int32_t port);
  // Replaces the handler table (the welcome and the game's handlers); logs "Initialize packets.".
  void InitializeClientData();
  // Closes both sockets and logs "Disconnected from server."; does nothing when not connected.
  // Any thread.
  void Disconnect();
  bool isConnected() const { return isConnected_.load(); }

  // A handler for a server message, used from the next ConnectedToServer on.
  void SetHandler(ServerPackets id, PacketHandler handler);
  // What the welcome answer reports about the local player; defaults when empty.
  std::function<LocalPlayerInfo()> localPlayer;

  // The client id the server assigned in its welcome (1 to its maximum players); 0 before.
  int32_t myId = 0;
  // The server's tick rate from the welcome; 0 before.
  int32_t TickRate = 0;

  // The TCP half's send: one whole frame.
  void SendTcpBytes(const SharedBytes& bytes);
  // The UDP half's send: puts myId in front of the packet and sends it to the server.
  void SendUdpData(Packet& packet);
  // Opens the UDP half on `localPort` and sends the registration datagram (myId alone).
  void ConnectUdp(uint16_t localPort);
  // The local port of the TCP connection once connected, else 0. Any thread.
  uint16_t TcpLocalPort() const { return tcpLocalPort_.load(); }

 private:
  struct UdpHalf;
  void StartTcp(uint64_t generation);
  // A half of connection `generation` failed or ended: disconnect if it is still the live one.
  void LostConnection(uint64_t generation);
  void QueueDispatch(uint64_t generation, std::vector<uint8_t>&& message);
  void Dispatch(uint64_t generation, const std::vector<uint8_t>& message);
  void UdpReceiveNext(const std::shared_ptr<UdpHalf>& udp, uint64_t generation);

  // Declared first: outlives the sockets below.
  std::unique_ptr<IoWorkers> workers_;
  // Queued actions hold a weak reference, so none runs after the client has gone.
  std::shared_ptr<Client*> anchor_;

  mutable std::mutex mutex_;  // guards the halves and the generation
  std::shared_ptr<TcpStream> tcp_;
  std::shared_ptr<UdpHalf> udp_;
  uint64_t generation_ = 0;
  std::atomic<bool> isConnected_{false};
  std::atomic<uint16_t> tcpLocalPort_{0};

  std::map<int32_t, PacketHandler> packetHandlers_;  // main thread
  std::map<int32_t, PacketHandler> gameHandlers_;    // main thread
};

}  // namespace rh::game::Multiplayer
