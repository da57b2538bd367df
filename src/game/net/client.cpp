/*
 * Keeps one client connected over TCP and UDP, with a worker thread doing the socket work and the
 * main thread running the handlers. ConnectedToServer makes both halves under a new generation
 * number and posts the TCP connect; the UDP half is opened later, through ConnectUdp. Received
 * messages travel through QueueDispatch to Dispatch, which looks up the handler by the message's
 * leading id. Callbacks carry the generation they were made for, so late ones from a replaced
 * connection are ignored. The mutex covers short looks at the shared state and is released before
 * closing, sending or calling a handler.
 */
#include "game/net/client.h"

#include <array>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include "game/net/client_send.h"
#include "game/net/io_workers.h"
#include "game/net/thread_manager.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {

using asio::ip::tcp;
using asio::ip::udp;

// The UDP half; its socket is only touched on its strand.
struct Client::UdpHalf {
  UdpHalf(asio::io_context& io, udp::endpoint server)
      : socket(asio::make_strand(io)), endPoint(server) {}
  udp::socket socket;
  udp::endpoint endPoint;  // the server's address and port
  // One receive is pending at a time, so one buffer is enough; a UDP length field has 16 bits, so
  // no datagram is cut short.
  std::array<uint8_t, 65536> receiveBuffer{};
  // Stays true after Close, so an open or send still waiting on the strand gives up instead of
  // reviving the socket.
  bool closed = false;

  void Close() {
    closed = true;
    std::error_code ignored;
    socket.close(ignored);
  }
};

Client::Client() : anchor_(std::make_shared<Client*>(this)) {}

// Disconnect only posts the UDP close, and stopping the workers may drop that post, so the sockets
// are closed again directly once the threads are joined. Resetting the anchor turns actions still
// queued for the main thread into no-ops.
Client::~Client() {
  Disconnect();
  if (workers_) workers_->Stop();
  anchor_.reset();
  // No worker runs any more: the sockets can be closed from here.
  if (tcp_) tcp_->CloseNow();
  if (udp_) udp_->Close();
  tcp_.reset();
  udp_.reset();
}

bool Client::ConnectedToServer(const std::string& adress, int32_t port) {
  std::error_code ec;
  const asio::ip::address address = asio::ip::make_address(adress, ec);
  // Only address literals parse here; no name is looked up. The range check also keeps the later
  // cast to uint16_t lossless.
  if (ec || port < 0 || port > 65535) {
    Log::Error("Cannot connect to " + adress + ":" + std::to_string(port) +
               ": not an IP address and port");
    return false;
  }
  if (isConnected()) Disconnect();
  if (!workers_) workers_ = std::make_unique<IoWorkers>(1, "net-client");
  asio::io_context& io = workers_->context();
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    // Changed under the same lock as the halves, so the two always match. A message queued under
    // generation 1 is dropped by Dispatch once a second connect has made it 2.
    generation = ++generation_;
    tcp_ = std::make_shared<TcpStream>(tcp::socket(asio::make_strand(io)));
    udp_ = std::make_shared<UdpHalf>(io, udp::endpoint(address, static_cast<uint16_t>(port)));
  }
  myId = 0;
  TickRate = 0;
  tcpLocalPort_ = 0;
  InitializeClientData();
  // Must be set before StartTcp: Disconnect returns early while this is false, so a connection
  // lost at once would otherwise go unnoticed.
  isConnected_ = true;
  StartTcp(generation);
  return true;
}

void Client::InitializeClientData() {
  packetHandlers_ = gameHandlers_;
  // Written after the copy, so this handler replaces one the game registered for the same id.
  packetHandlers_[static_cast<int32_t>(ServerPackets::welcome)] = ClientHandle::Welcome;
  Log::Info("Initialize packets.");
}

void Client::SetHandler(ServerPackets id, PacketHandler handler) {
  gameHandlers_[static_cast<int32_t>(id)] = std::move(handler);
}

void Client::StartTcp(uint64_t generation) {
  std::shared_ptr<TcpStream> stream;
  tcp::endpoint server;
  {
    std::lock_guard lock(mutex_);
    stream = tcp_;
    server = tcp::endpoint(udp_->endPoint.address(), udp_->endPoint.port());
  }
  // Runs on the socket's strand; the captured stream keeps the socket alive even if the client
  // moves on to another connection.
  asio::post(stream->socket().get_executor(), [this, stream, server, generation] {
    tcp::socket& socket = stream->socket();
    std::error_code ec;
    // Opened by hand so the buffer sizes are set before the handshake, when TCP settles its window
    // scaling. A size that cannot be set does not stop the connect.
    socket.open(server.protocol(), ec);
    if (ec) return;
    socket.set_option(asio::socket_base::receive_buffer_size(dataBufferSize), ec);
    socket.set_option(asio::socket_base::send_buffer_size(dataBufferSize), ec);
    socket.async_connect(server, [this, stream, generation](const std::error_code& error) {
      // A failed connect leaves the client connecting; nothing else happens.
      if (error || !stream->socket().is_open()) return;
      {
        std::lock_guard lock(mutex_);
        if (generation != generation_) return;
      }
      std::error_code ignored;
      // Stored before reading starts, so the port is known by the time the welcome handler passes
      // it to ConnectUdp. On failure it is 0, which lets the system pick the UDP port.
      tcpLocalPort_ = stream->socket().local_endpoint(ignored).port();
      TcpStream::Callbacks callbacks;
      callbacks.onMessage = [this, generation](std::vector<uint8_t>&& message) {
        QueueDispatch(generation, std::move(message));
      };
      callbacks.onEnd = [this, generation](TcpStream::EndReason reason, const std::string& text) {
        if (reason == TcpStream::EndReason::FrameTooLong)
          Log::Error("Error receiving TCP data: " + text);
        // However the stream ends, the connection is given up; only an overlong frame gets its own
        // error line. A plain send error below is just logged, while a full send queue also
        // disconnects.
        LostConnection(generation);
      };
      callbacks.onSendError = [](const std::string& text) {
        Log::Error("Error sending data to server via TCP: " + text);
      };
      callbacks.onSendQueueFull = [this, generation](const std::string& text) {
        Log::Error("Error sending data to server via TCP: " + text);
        LostConnection(generation);
      };
      stream->Start(std::move(callbacks));
    });
  });
}

void Client::LostConnection(uint64_t generation) {
  {
    std::lock_guard lock(mutex_);
    if (generation != generation_) return;
  }
  // Called after the lock is released, because Disconnect takes the same non-recursive mutex.
  Disconnect();
}

// Both the worker and the main thread may get here; the flag is tested and cleared under the lock,
// so one caller logs and closes. The generation stays as it is, so messages already queued are
// still dispatched until the next ConnectedToServer.
void Client::Disconnect() {
  std::shared_ptr<TcpStream> tcp;
  std::shared_ptr<UdpHalf> udp;
  {
    std::lock_guard lock(mutex_);
    if (!isConnected_) return;
    // Logged before the state changes, so whoever sees the client disconnected finds the line.
    Log::Info("Disconnected from server.");
    isConnected_ = false;
    tcp = tcp_;
    udp = udp_;
  }
  if (tcp) tcp->Close();
  if (udp) asio::post(udp->socket.get_executor(), [udp] { udp->Close(); });
}

void Client::SendTcpBytes(const SharedBytes& bytes) {
  std::shared_ptr<TcpStream> tcp;
  {
    std::lock_guard lock(mutex_);
    tcp = tcp_;
  }
  if (tcp) tcp->Send(bytes);
}

void Client::SendUdpData(Packet& packet) {
  // The caller has already written the length, so the datagram reads client id, length, message.
  packet.InsertInt(myId);
  std::shared_ptr<UdpHalf> udp;
  {
    std::lock_guard lock(mutex_);
    udp = udp_;
  }
  if (!udp) return;
  // The bytes are taken now, on the calling thread, because the packet may be gone when the strand
  // runs this.
  asio::post(udp->socket.get_executor(), [udp, bytes = ShareBytes(packet)] {
    if (udp->closed || !udp->socket.is_open()) return;
    std::error_code ec;
    udp->socket.send(asio::buffer(*bytes), 0, ec);
    if (ec) Log::Error("Error sending data to server via UDP: " + ec.message());
  });
}

void Client::ConnectUdp(uint16_t localPort) {
  std::shared_ptr<UdpHalf> udp;
  uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (!isConnected_ || !udp_) return;
    udp = udp_;
    generation = generation_;
  }
  asio::post(udp->socket.get_executor(), [this, udp, localPort, generation] {
    // A repeated call finds the socket open and leaves it alone.
    if (udp->closed || udp->socket.is_open()) return;
    std::error_code ec;
    udp->socket.open(udp->endPoint.protocol(), ec);
    if (!ec) udp->socket.bind(udp::endpoint(udp->endPoint.protocol(), localPort), ec);
    if (ec == asio::error::address_in_use) {
      // Another program holds that port number for UDP; the server accepts any port of this
      // address, so a free one does as well (without it the player would never be heard).
      Log::Warning("UDP port " + std::to_string(localPort) + " is in use, using a free one");
      ec.clear();
      udp->socket.bind(udp::endpoint(udp->endPoint.protocol(), 0), ec);
    }
    if (!ec) udp->socket.connect(udp->endPoint, ec);
    // Sends never stall the worker: a full buffer drops the datagram.
    if (!ec) udp->socket.non_blocking(true, ec);
    if (ec) {
      Log::Error("Error opening the UDP socket on port " + std::to_string(localPort) + ": " +
                 ec.message());
      udp->Close();
      return;
    }
    UdpReceiveNext(udp, generation);
  });
  // The registration datagram: the client id alone.
  Packet registration;
  // Posted to the same strand after the open above, so it finds the socket ready if opening
  // succeeded.
  SendUdpData(registration);
}

void Client::UdpReceiveNext(const std::shared_ptr<UdpHalf>& udp, uint64_t generation) {
  udp->socket.async_receive(
      asio::buffer(udp->receiveBuffer), [this, udp, generation](const std::error_code& ec, std::size_t n) {
        // Closing the socket ends the pending receive with an error; this return keeps that from
        // counting as a lost connection.
        if (udp->closed) return;
        if (ec || n < 4) {
          LostConnection(generation);
          return;
        }
        Packet packet{std::span<const uint8_t>(udp->receiveBuffer.data(), n)};
        // The first 4 bytes give the message length: a 24-byte datagram with length 20 is used
        // whole, and bytes beyond the stated length are ignored.
        const int32_t length = packet.ReadInt();
        std::vector<uint8_t> message = packet.ReadBytes(length);
        if (packet.failed()) {
          LostConnection(generation);
          return;
        }
        QueueDispatch(generation, std::move(message));
        // Asked for only after the message was copied out, since the next datagram overwrites the
        // buffer.
        UdpReceiveNext(udp, generation);
      });
}

void Client::QueueDispatch(uint64_t generation, std::vector<uint8_t>&& message) {
  ThreadManager::ExecuteOnMainThread(
      [anchor = std::weak_ptr<Client*>(anchor_), generation, message = std::move(message)] {
        // The anchor holds just the client's address and does not keep the client alive; this
        // relies on the client being destroyed on the main thread, where these actions run.
        if (auto self = anchor.lock()) (*self)->Dispatch(generation, message);
      });
}

void Client::Dispatch(uint64_t generation, const std::vector<uint8_t>& message) {
  {
    std::lock_guard lock(mutex_);
    // The lock ends with this block because a handler may call Disconnect or ConnectedToServer,
    // which lock the mutex themselves.
    if (generation != generation_) return;
  }
  Packet packet{std::span<const uint8_t>(message)};
  const int32_t id = packet.ReadInt();
  if (packet.failed()) {
    Log::Error(packet.error());
    return;
  }
  auto it = packetHandlers_.find(id);
  // An id without a handler is skipped silently.
  if (it == packetHandlers_.end()) return;
  // The handler may replace the table (a new connection): keep it alive while it runs.
  PacketHandler handler = it->second;
  handler(*this, packet);
  if (packet.failed()) Log::Error(packet.error());
}

}  // namespace rh::game::Multiplayer
