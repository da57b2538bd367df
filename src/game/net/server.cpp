#include "game/net/server.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <malloc.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "game/net/io_workers.h"
#include "game/net/server_handle.h"
#include "game/net/server_send.h"
#include "game/net/thread_manager.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {
namespace {

using asio::ip::tcp;
using asio::ip::udp;

constexpr int kWorkerThreads = 1;
constexpr size_t kMaxDatagram = 65536;
// Receiving: after the datagram that woke the UDP strand, up to kReceiveRounds calls of
// recvmmsg take kReceiveBatch datagrams each before the strand lets its sends run.
constexpr unsigned kReceiveBatch = 16;
constexpr int kReceiveRounds = 4;
// sendmmsg takes at most this many messages per call (the kernel's UIO_MAXIOV).
constexpr size_t kSendBatch = 1024;
// A queue that grew past this while busy gives its memory back once it is empty again.
constexpr size_t kKeptQueueBytes = 1 << 20;

template <typename Endpoint>
std::string EndpointText(const Endpoint& endpoint) {
  std::ostringstream out;
  out << endpoint;
  return out.str();
}

// The transport half of one slot; guarded by ServerRun::mutex.
struct Link {
  std::shared_ptr<TcpStream> tcp;  // none while the slot is free
  uint64_t connection = 0;
  std::string remoteText;
  asio::ip::address remoteAddress;
  std::optional<udp::endpoint> endPoint;  // none until registration
  bool welcomed = false;  // the client has answered the welcome
  // Frees the slot of a connection that never answers the welcome.
  std::shared_ptr<asio::steady_timer> welcomeTimer;
};

// Messages that one wake-up of the UDP strand received, in order, for the main thread.
struct InboundBatch {
  struct Message {
    int32_t slot;
    uint64_t connection;
    size_t offset, size;  // in bytes
  };
  std::vector<uint8_t> bytes;
  std::vector<Message> messages;
};

// Whole frames waiting to go out by UDP: each to one slot, or to every registered slot but one.
struct Outbound {
  struct Datagram {
    int32_t toClient;      // 0: every registered slot but exceptClient
    int32_t exceptClient;  // 0 excludes nobody
    size_t offset, size;   // in bytes
  };
  std::vector<uint8_t> bytes;
  std::vector<Datagram> datagrams;

  void Clear() {
    datagrams.clear();
    bytes.clear();
    if (bytes.capacity() > kKeptQueueBytes) {
      bytes.shrink_to_fit();
      datagrams.shrink_to_fit();
    }
  }
};

// Everything one Start() makes; Stop() tears it down whole, so nothing of an old run reaches a
// new one.
struct ServerRun {
  explicit ServerRun(uint64_t gen) : generation(gen) {}

  const uint64_t generation;
  std::string serverName;
  int32_t maxPlayers = 0;
  int32_t port = 0;

  // Declared first so that it outlives every socket below.
  IoWorkers workers{kWorkerThreads, "net-server"};
  tcp::acceptor acceptor{asio::make_strand(workers.context())};
  asio::steady_timer acceptRetry{acceptor.get_executor()};
  udp::socket udpListener{asio::make_strand(workers.context())};
  std::array<uint8_t, kMaxDatagram> udpBuffer{};
  udp::endpoint udpSender;

  // The UDP strand's own: the rest of a wake-up's datagrams (the buffers are touched only as far
  // as datagrams fill them), and the batch of messages they make for the main thread.
  std::unique_ptr<uint8_t[]> receiveBuffers{new uint8_t[kReceiveBatch * kMaxDatagram]};
  std::array<udp::endpoint, kReceiveBatch> receiveFrom;
  std::array<iovec, kReceiveBatch> receiveData{};
  std::array<mmsghdr, kReceiveBatch> receiveHeaders{};
  InboundBatch* inbound = nullptr;
  // Batches are the run's, whether filling, queued for the main thread or idle.
  std::mutex batchMutex;
  std::vector<std::unique_ptr<InboundBatch>> batches;
  std::vector<InboundBatch*> idleBatches;

  // Datagrams on their way out, queued from any thread; one posted flush sends all of them.
  std::mutex outMutex;
  Outbound queued;
  bool flushPosted = false;
  // The UDP strand's own: the queue being sent, its message headers, the slots' endpoints.
  Outbound sending;
  std::vector<iovec> sendData;
  std::vector<mmsghdr> sendHeaders;
  std::vector<std::optional<udp::endpoint>> roster;

  std::mutex mutex;
  std::vector<Link> links;             // index = slot id; 0 unused
  std::vector<ClientOnServer> slots;   // main thread only; index = slot id
};

std::atomic<uint64_t> gNextGeneration{1};
std::atomic<uint64_t> gNextConnection{1};
// Set and cleared on the main thread while no worker of the run exists, read by the workers.
ServerRun* gRun = nullptr;
std::map<int32_t, Server::PacketHandler> gPacketHandlers;

std::string gServerName;
int32_t gMaxPlayers = 0;
int32_t gPort = 0;
int32_t gTickRate = 0;

bool ValidSlot(const ServerRun& run, int32_t id) { return id >= 1 && id <= run.maxPlayers; }

// Runs a queued message on the main thread if its run and its connection are still there.
void Dispatch(uint64_t generation, int32_t slot, uint64_t connection, std::span<const uint8_t> bytes) {
  if (!gRun || gRun->generation != generation) return;
  if (Server::ConnectionOf(slot) != connection) return;
  // Handlers only read their packet and never dispatch: one buffer serves every message.
  thread_local Packet packet;
  packet.Reset();
  packet.SetBytes(bytes);
  const int32_t id = packet.ReadInt();
  if (packet.failed()) {
    Log::Error(packet.error());
    return;
  }
  auto it = gPacketHandlers.find(id);
  if (it == gPacketHandlers.end()) return;
  // A handler that throws costs its own message only, not the rest of a batch.
  try {
    it->second(slot, packet);
    if (packet.failed()) Log::Error(packet.error());
  } catch (const std::exception& e) {
    Log::Error(e.what());
  } catch (...) {
    Log::Error("Unknown error in a main-thread action");
  }
  if (packet.Bytes().capacity() > kKeptQueueBytes) packet = Packet();
}

void QueueDispatch(const ServerRun& run, int32_t slot, uint64_t connection,
                   std::vector<uint8_t>&& bytes) {
  ThreadManager::ExecuteOnMainThread(
      [generation = run.generation, slot, connection, bytes = std::move(bytes)] {
        Dispatch(generation, slot, connection, bytes);
      });
}

// UDP strand: the batch the next received message goes into.
InboundBatch& FillingBatch(ServerRun* run) {
  if (!run->inbound) {
    std::lock_guard lock(run->batchMutex);
    if (run->idleBatches.empty()) {
      run->batches.push_back(std::make_unique<InboundBatch>());
      run->inbound = run->batches.back().get();
    } else {
      run->inbound = run->idleBatches.back();
      run->idleBatches.pop_back();
    }
  }
  return *run->inbound;
}

void QueueDatagramMessage(ServerRun* run, int32_t slot, uint64_t connection,
                          std::span<const uint8_t> bytes) {
  InboundBatch& batch = FillingBatch(run);
  batch.messages.push_back({slot, connection, batch.bytes.size(), bytes.size()});
  batch.bytes.insert(batch.bytes.end(), bytes.begin(), bytes.end());
}

// UDP strand: hands the wake-up's messages to the main thread as one action. The batch stays the
// run's; the main thread gives it back once its messages have run.
void PassInboundBatch(ServerRun* run) {
  InboundBatch* batch = run->inbound;
  if (!batch) return;
  run->inbound = nullptr;
  ThreadManager::ExecuteOnMainThread([generation = run->generation, batch] {
    if (!gRun || gRun->generation != generation) return;  // gone with its run
    for (const InboundBatch::Message& m : batch->messages) {
      Dispatch(generation, m.slot, m.connection,
               std::span<const uint8_t>(batch->bytes.data() + m.offset, m.size));
    }
    if (!gRun || gRun->generation != generation) return;  // a handler stopped the server
    batch->messages.clear();
    batch->bytes.clear();
    if (batch->bytes.capacity() > kKeptQueueBytes) {
      batch->bytes.shrink_to_fit();
      batch->messages.shrink_to_fit();
    }
    std::lock_guard lock(gRun->batchMutex);
    gRun->idleBatches.push_back(batch);
  });
}

// How long a new connection may take to answer the welcome before its slot is freed.
constexpr int kWelcomeTimeoutSeconds = 10;

// Worker thread. The slot is freed at once; the player record goes, and the others hear of it,
// on the main thread, after every message the connection sent before. `why` (when given) is the
// log line's reason instead of an ordinary disconnect.
void DisconnectSlot(ServerRun* run, int32_t slot, uint64_t connection, const std::string& why = {},
                   bool abortive = false) {
  std::lock_guard lock(run->mutex);
  Link& link = run->links[slot];
  if (link.connection != connection) return;
  if (why.empty()) Log::Info(link.remoteText + " has disconnected.");
  else Log::Warning(link.remoteText + " " + why + "; disconnected.");
  if (link.welcomeTimer) link.welcomeTimer->cancel();
  ThreadManager::ExecuteOnMainThread([generation = run->generation, slot, connection,
                                      remote = link.remoteText] {
    if (!gRun || gRun->generation != generation) return;
    ClientOnServer& s = gRun->slots[slot];
    if (s.player && s.playerConnection == connection) {
      LogPlayerLeft(slot, s.player->username, remote);
      s.player.reset();
      s.playerConnection = 0;
    }
    ServerSend::PlayerDisconnected(slot);
  });
  link.tcp->Close(abortive);
  link = Link{};
}

void SendDatagram(ServerRun* run, const udp::endpoint& to, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  run->udpListener.send_to(asio::buffer(bytes), to, 0, ec);
  if (ec) Log::Error("Error sefing data to " + EndpointText(to) + "via UDP: " + ec.message());
}

// UDP strand: sends the prepared message headers with as few system calls as the kernel allows.
// A target the kernel refuses is logged as SendDatagram does and the rest go on.
void SendPrepared(ServerRun* run) {
  auto& headers = run->sendHeaders;
  const int fd = run->udpListener.native_handle();
  size_t next = 0;
  while (next < headers.size()) {
    const int sent = sendmmsg(fd, headers.data() + next, static_cast<unsigned>(headers.size() - next),
                              MSG_NOSIGNAL);
    if (sent > 0) {
      next += static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    const std::error_code ec(sent < 0 ? errno : EIO, std::system_category());
    udp::endpoint to;
    std::memcpy(to.data(), headers[next].msg_hdr.msg_name, headers[next].msg_hdr.msg_namelen);
    Log::Error("Error sefing data to " + EndpointText(to) + "via UDP: " + ec.message());
    ++next;  // that one is lost (a full buffer drops the datagram); the others still go
  }
  headers.clear();
}

// UDP strand: everything queued so far, in order, each datagram to the endpoints its slots have
// now, kSendBatch messages (of any number of fan-outs) per sendmmsg.
void FlushOutbound(ServerRun* run) {
  {
    std::lock_guard lock(run->outMutex);
    std::swap(run->queued, run->sending);
    run->flushPosted = false;
  }
  Outbound& out = run->sending;
  {
    std::lock_guard lock(run->mutex);
    run->roster.resize(run->links.size());
    for (size_t i = 0; i < run->links.size(); ++i) run->roster[i] = run->links[i].endPoint;
  }
  auto& data = run->sendData;
  auto& headers = run->sendHeaders;
  data.resize(out.datagrams.size());
  for (size_t d = 0; d < out.datagrams.size(); ++d) {
    const Outbound::Datagram& datagram = out.datagrams[d];
    data[d] = iovec{out.bytes.data() + datagram.offset, datagram.size};
    auto add = [&](const udp::endpoint& to) {
      mmsghdr h{};
      h.msg_hdr.msg_name = const_cast<sockaddr*>(to.data());
      h.msg_hdr.msg_namelen = static_cast<socklen_t>(to.size());
      h.msg_hdr.msg_iov = &data[d];
      h.msg_hdr.msg_iovlen = 1;
      headers.push_back(h);
      if (headers.size() == kSendBatch) SendPrepared(run);
    };
    if (datagram.toClient != 0) {
      if (ValidSlot(*run, datagram.toClient) && run->roster[datagram.toClient])
        add(*run->roster[datagram.toClient]);
      continue;
    }
    for (int32_t i = 1; i <= run->maxPlayers; ++i) {
      if (i != datagram.exceptClient && run->roster[i]) add(*run->roster[i]);
    }
  }
  SendPrepared(run);
  out.Clear();
}

// Any thread: queues one whole frame for the UDP strand.
void QueueOutbound(ServerRun* run, int32_t toClient, int32_t exceptClient,
                   std::span<const uint8_t> bytes) {
  std::lock_guard lock(run->outMutex);
  Outbound& q = run->queued;
  q.datagrams.push_back({toClient, exceptClient, q.bytes.size(), bytes.size()});
  q.bytes.insert(q.bytes.end(), bytes.begin(), bytes.end());
  if (run->flushPosted) return;
  run->flushPosted = true;
  asio::post(run->udpListener.get_executor(), [run] { FlushOutbound(run); });
}

void SendMessageOnGetBroadcastMessage(ServerRun* run, Packet& packet, const udp::endpoint& from) {
  const std::string text = packet.ReadString();
  if (packet.failed()) {
    Log::Error("Error receiving UDP data: " + packet.error());
    return;
  }
  Log::Info("Get message from " + EndpointText(from) + " - " + text);
  Packet reply;
  reply.Write(run->serverName);
  reply.Write(Server::PlayersOnServer());
  reply.Write(run->maxPlayers);
  SendDatagram(run, from, reply.Bytes());
}

// UDP strand. A message for the main thread goes into the wake-up's batch.
void UDPReceived(ServerRun* run, std::span<const uint8_t> data, const udp::endpoint& from) {
  if (data.size() < 4) return;
  int32_t k;
  std::memcpy(&k, data.data(), 4);
  if (k == 0) {
    Packet packet{data};
    packet.ReadInt();
    SendMessageOnGetBroadcastMessage(run, packet, from);
    return;
  }
  uint64_t connection = 0;
  {
    std::lock_guard lock(run->mutex);
    if (!ValidSlot(*run, k)) return;
    Link& link = run->links[k];
    if (!link.endPoint) {
      // Registration: only from the address of the slot's own TCP peer.
      if (link.tcp && link.remoteAddress == from.address()) link.endPoint = from;
      return;
    }
    if (*link.endPoint != from) return;
    connection = link.connection;
  }
  int32_t length = -1;
  if (data.size() > 8) std::memcpy(&length, data.data() + 4, 4);
  if (length < 0 || static_cast<size_t>(length) > data.size() - 8) {
    // Nothing after the length, or short of it: the packet's reads say what was missing.
    Packet packet{data};
    packet.ReadInt();
    packet.ReadBytes(packet.ReadInt());
    Log::Error("Error receiving UDP data: " + packet.error());
    return;
  }
  QueueDatagramMessage(run, k, connection, data.subspan(8, static_cast<size_t>(length)));
}

// UDP strand: the datagrams that are waiting behind the one that woke the strand, a batch per
// system call. Stops when the socket is empty or after kReceiveRounds full batches; an error
// is left to the next receive, which reports it.
void ReceiveWaiting(ServerRun* run) {
  const int fd = run->udpListener.native_handle();
  for (int round = 0; round < kReceiveRounds; ++round) {
    for (unsigned i = 0; i < kReceiveBatch; ++i) {
      run->receiveData[i] = iovec{run->receiveBuffers.get() + i * kMaxDatagram, kMaxDatagram};
      msghdr& h = run->receiveHeaders[i].msg_hdr;
      h = msghdr{};
      h.msg_name = run->receiveFrom[i].data();
      h.msg_namelen = static_cast<socklen_t>(run->receiveFrom[i].capacity());
      h.msg_iov = &run->receiveData[i];
      h.msg_iovlen = 1;
    }
    const int got = recvmmsg(fd, run->receiveHeaders.data(), kReceiveBatch, MSG_DONTWAIT, nullptr);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    for (int i = 0; i < got; ++i) {
      const mmsghdr& h = run->receiveHeaders[static_cast<size_t>(i)];
      udp::endpoint& from = run->receiveFrom[static_cast<size_t>(i)];
      from.resize(h.msg_hdr.msg_namelen);
      UDPReceived(run, std::span<const uint8_t>(run->receiveBuffers.get() + i * kMaxDatagram, h.msg_len),
                  from);
    }
    if (static_cast<unsigned>(got) < kReceiveBatch) return;
  }
}

void UDPReceiveNext(ServerRun* run) {
  run->udpListener.async_receive_from(
      asio::buffer(run->udpBuffer), run->udpSender, [run](const std::error_code& ec, std::size_t n) {
        if (ec) {
          // A failed receive ends reception (this is also how it ends when the socket closes).
          if (ec != asio::error::operation_aborted)
            Log::Error("Error receiving UDP data: " + ec.message());
          return;
        }
        UDPReceived(run, std::span<const uint8_t>(run->udpBuffer.data(), n), run->udpSender);
        ReceiveWaiting(run);
        PassInboundBatch(run);
        UDPReceiveNext(run);
      });
}

// Acceptor strand: give the connection the first free slot, or refuse it.
void TCPConnectCallback(ServerRun* run, tcp::socket socket) {
  std::error_code ec;
  const tcp::endpoint remote = socket.remote_endpoint(ec);
  const std::string remoteText = ec ? std::string("?") : EndpointText(remote);
  Log::Info("Incoming connection from " + remoteText + "...");

  socket.set_option(asio::socket_base::receive_buffer_size(TcpStream::dataBufferSize), ec);
  socket.set_option(asio::socket_base::send_buffer_size(TcpStream::dataBufferSize), ec);
  auto stream = std::make_shared<TcpStream>(std::move(socket));

  int32_t slot = 0;
  const uint64_t connection = gNextConnection.fetch_add(1);
  {
    std::lock_guard lock(run->mutex);
    for (int32_t i = 1; i <= run->maxPlayers; ++i) {
      Link& link = run->links[i];
      if (link.tcp) continue;
      link.tcp = stream;
      link.connection = connection;
      link.remoteText = remoteText;
      link.remoteAddress = remote.address();
      slot = i;
      break;
    }
  }
  if (slot == 0) {
    Log::Info(remoteText + "failed to connect: Server full!");
    stream->Close();
    return;
  }

  // A peer that never answers the welcome would hold its slot for good.
  auto timer = std::make_shared<asio::steady_timer>(stream->socket().get_executor());
  {
    std::lock_guard lock(run->mutex);
    if (run->links[slot].connection == connection) run->links[slot].welcomeTimer = timer;
  }
  timer->expires_after(std::chrono::seconds(kWelcomeTimeoutSeconds));
  timer->async_wait([run, slot, connection](const std::error_code& ec) {
    if (ec) return;
    {
      std::lock_guard lock(run->mutex);
      const Link& link = run->links[slot];
      if (link.connection != connection || link.welcomed) return;
    }
    DisconnectSlot(run, slot, connection,
                   "did not answer the welcome within " +
                       std::to_string(kWelcomeTimeoutSeconds) + " s");
  });

  TcpStream::Callbacks callbacks;
  callbacks.onMessage = [run, slot, connection, welcomed = false](std::vector<uint8_t>&& message) mutable {
    if (!welcomed && message.size() >= 4) {
      Packet peek{std::span<const uint8_t>(message.data(), 4)};
      if (peek.ReadInt() == static_cast<int32_t>(ClientPackets::welcomeReceived)) {
        welcomed = true;
        std::lock_guard lock(run->mutex);
        Link& link = run->links[slot];
        if (link.connection == connection) {
          link.welcomed = true;
          if (link.welcomeTimer) link.welcomeTimer->cancel();
        }
      }
    }
    QueueDispatch(*run, slot, connection, std::move(message));
  };
  callbacks.onEnd = [run, slot, connection](TcpStream::EndReason reason, const std::string& text) {
    if (reason != TcpStream::EndReason::ClosedByPeer)
      Log::Error("Error receiving TCP data: " + text);
    DisconnectSlot(run, slot, connection);
  };
  callbacks.onSendError = [slot](const std::string& text) {
    Log::Error("Error sending data to player " + std::to_string(slot) + " via TCP: " + text);
  };
  callbacks.onSendQueueFull = [run, slot, connection](const std::string& text) {
    DisconnectSlot(run, slot, connection, "is sent more than it reads (" + text + ")", true);
    // The queue's memory goes back to the system, not only to the allocator.
    malloc_trim(0);
  };
  stream->Start(std::move(callbacks));
  ServerSend::Welcome(slot, kWelcomeMessage, connection);
}

void AcceptNext(ServerRun* run) {
  run->acceptor.async_accept(
      asio::make_strand(run->workers.context()), [run](const std::error_code& ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !run->acceptor.is_open()) return;
        if (ec) {
          // Out of descriptors and the like: try again shortly instead of spinning.
          Log::Error("Error accepting TCP connection: " + ec.message());
          run->acceptRetry.expires_after(std::chrono::milliseconds(100));
          run->acceptRetry.async_wait([run](const std::error_code& waitError) {
            if (!waitError) AcceptNext(run);
          });
          return;
        }
        AcceptNext(run);
        TCPConnectCallback(run, std::move(socket));
      });
}

// Binds both listeners to one port number; with port 0, to a free number both can use.
bool Listen(ServerRun& run, int32_t port, std::string& error) {
  const int attempts = port == 0 ? 32 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::error_code ec;
    run.acceptor.close(ec);
    run.udpListener.close(ec);
    run.acceptor.open(tcp::v4(), ec);
    if (!ec) run.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) run.acceptor.bind(tcp::endpoint(tcp::v4(), static_cast<uint16_t>(port)), ec);
    if (!ec) run.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      error = ec.message();
      continue;
    }
    const uint16_t bound = run.acceptor.local_endpoint(ec).port();
    run.udpListener.open(udp::v4(), ec);
    if (!ec) run.udpListener.bind(udp::endpoint(udp::v4(), bound), ec);
    // Sends are made on the UDP strand and must never stall it: a full buffer drops the datagram.
    if (!ec) run.udpListener.non_blocking(true, ec);
    if (ec) {
      error = ec.message();
      continue;
    }
    run.port = bound;
    return true;
  }
  std::error_code ignored;
  run.acceptor.close(ignored);
  run.udpListener.close(ignored);
  return false;
}

// Main thread: stops the run's workers and closes everything it had.
void ShutdownRun() {
  if (!gRun) return;
  std::unique_ptr<ServerRun> run(gRun);
  run->workers.Stop();
  gRun = nullptr;
  std::error_code ignored;
  run->acceptor.close(ignored);
  run->acceptRetry.cancel();
  run->udpListener.close(ignored);
  for (size_t slot = 0; slot < run->links.size(); ++slot) {
    Link& link = run->links[slot];
    if (!link.tcp) continue;
    const ClientOnServer& s = run->slots[slot];
    if (s.player && s.playerConnection == link.connection) {
      LogPlayerLeft(static_cast<int32_t>(slot), s.player->username, link.remoteText);
    }
    link.tcp->CloseNow();
  }
  run->links.clear();
  run->slots.clear();
}

std::string PrintableName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) c = '?';
  }
  return out;
}

}  // namespace

void LogPlayerJoined(int32_t slot, const std::string& username, const std::string& remote) {
  Log::Info("Player " + std::to_string(slot) + " \"" + PrintableName(username) + "\" joined from " +
            remote);
}

void LogPlayerLeft(int32_t slot, const std::string& username, const std::string& remote) {
  Log::Info("Player " + std::to_string(slot) + " \"" + PrintableName(username) + "\" left (" +
            remote + ")");
}

bool Server::Start(std::string serverName, int32_t maxPlayers, int32_t port, int32_t tickRate) {
  ShutdownRun();
  if (tickRate <= 0) {
    Log::Warning("Tick rate " + std::to_string(tickRate) + " is not valid, using 1");
    tickRate = 1;
  }
  if (maxPlayers < 1) {
    Log::Error("Maximum players " + std::to_string(maxPlayers) +
               " is not valid: a server needs at least 1 slot");
    return false;
  }
  if (serverName.size() > kMaxServerNameBytes) {
    Log::Error("Server name of " + std::to_string(serverName.size()) +
               " bytes is too long for a discovery answer (at most " +
               std::to_string(kMaxServerNameBytes) + ")");
    return false;
  }
  if (maxPlayers > kMaxSlots) {
    Log::Warning("Maximum players " + std::to_string(maxPlayers) + " is too many, using " +
                 std::to_string(kMaxSlots));
    maxPlayers = kMaxSlots;
  }
  gServerName = std::move(serverName);
  gMaxPlayers = maxPlayers;
  gPort = port;
  gTickRate = tickRate;
  Log::Info("Starting server...");

  auto run = std::make_unique<ServerRun>(gNextGeneration.fetch_add(1));
  run->serverName = gServerName;
  run->maxPlayers = gMaxPlayers;
  gRun = run.get();
  InitializeServerData();

  std::string error;
  if (port < 0 || port > 65535 || !Listen(*run, port, error)) {
    if (error.empty()) error = "not a port number";
    Log::Error("Could not listen on port " + std::to_string(port) + ": " + error);
    gRun = nullptr;
    run->workers.Stop();
    return false;
  }
  gPort = run->port;
  ServerRun* live = run.release();
  asio::post(live->acceptor.get_executor(), [live] { AcceptNext(live); });
  asio::post(live->udpListener.get_executor(), [live] { UDPReceiveNext(live); });
  Log::Info("Server started on port=" + std::to_string(gPort) + ".");
  return true;
}

void Server::InitializeServerData() {
  ServerRun& run = *gRun;
  run.links.assign(run.maxPlayers + 1, Link{});
  run.slots.clear();
  run.slots.resize(run.maxPlayers + 1);
  for (int32_t i = 0; i <= run.maxPlayers; ++i) run.slots[i].id = i;
  gPacketHandlers = {
      {static_cast<int32_t>(ClientPackets::welcomeReceived), ServerHandle::WelcomeReceived},
      {static_cast<int32_t>(ClientPackets::playerPositionAndRotation),
       ServerHandle::PlayerPositionAndRotation},
      {static_cast<int32_t>(ClientPackets::playerLight), ServerHandle::PlayerLight},
      {static_cast<int32_t>(ClientPackets::playerTurnLight), ServerHandle::PlayerTurnLight},
      {static_cast<int32_t>(ClientPackets::findServer), ServerHandle::FindServer},
  };
  Log::Info("Initialized packets.");
}

void Server::Stop() {
  Log::Info("Server stop!");
  ShutdownRun();
}

bool Server::IsRunning() { return gRun != nullptr; }
const std::string& Server::ServerName() { return gServerName; }
int32_t Server::MaxPlayers() { return gMaxPlayers; }
int32_t Server::Port() { return gPort; }
int32_t Server::TickRate() { return gTickRate; }

int32_t Server::PlayersOnServer() {
  if (!gRun) return 0;
  std::lock_guard lock(gRun->mutex);
  int32_t count = 0;
  for (const Link& link : gRun->links) {
    if (link.endPoint) ++count;
  }
  return count;
}

ClientOnServer* Server::Slot(int32_t id) {
  if (!gRun || !ValidSlot(*gRun, id)) return nullptr;
  return &gRun->slots[id];
}

SlotStatus Server::Status(int32_t id) {
  SlotStatus status;
  if (!gRun || !ValidSlot(*gRun, id)) return status;
  std::lock_guard lock(gRun->mutex);
  const Link& link = gRun->links[id];
  status.connected = link.tcp != nullptr;
  status.registered = link.endPoint.has_value();
  status.connection = link.connection;
  status.remote = link.remoteText;
  if (link.endPoint) status.udpEndPoint = EndpointText(*link.endPoint);
  return status;
}

uint64_t Server::ConnectionOf(int32_t id) {
  if (!gRun || !ValidSlot(*gRun, id)) return 0;
  std::lock_guard lock(gRun->mutex);
  return gRun->links[id].connection;
}

void Server::SendTcpBytes(int32_t toClient, const SharedBytes& bytes, uint64_t onlyConnection) {
  if (!gRun || !ValidSlot(*gRun, toClient)) return;
  std::shared_ptr<TcpStream> stream;
  {
    std::lock_guard lock(gRun->mutex);
    const Link& link = gRun->links[toClient];
    if (onlyConnection != 0 && link.connection != onlyConnection) return;
    stream = link.tcp;
  }
  if (stream) stream->Send(bytes);
}

void Server::SendTcpBytesToAll(int32_t exceptClient, const SharedBytes& bytes) {
  if (!gRun) return;
  std::vector<std::shared_ptr<TcpStream>> streams;
  {
    std::lock_guard lock(gRun->mutex);
    for (int32_t i = 1; i <= gRun->maxPlayers; ++i) {
      if (i != exceptClient && gRun->links[i].tcp) streams.push_back(gRun->links[i].tcp);
    }
  }
  for (auto& stream : streams) stream->Send(bytes);
}

void Server::SendUdpBytes(int32_t toClient, std::span<const uint8_t> bytes) {
  if (!gRun || !ValidSlot(*gRun, toClient)) return;
  QueueOutbound(gRun, toClient, 0, bytes);
}

void Server::SendUdpBytesToAll(int32_t exceptClient, std::span<const uint8_t> bytes) {
  if (!gRun) return;
  QueueOutbound(gRun, 0, exceptClient, bytes);
}

bool Server::InjectTcpBytes(int32_t id, std::span<const uint8_t> bytes) {
  if (!gRun || !ValidSlot(*gRun, id)) return false;
  std::shared_ptr<TcpStream> stream;
  {
    std::lock_guard lock(gRun->mutex);
    stream = gRun->links[id].tcp;
  }
  if (!stream) return false;
  stream->InjectReceived(bytes);
  return true;
}

void Server::InjectDatagram(std::span<const uint8_t> bytes, const std::string& fromAddress,
                            uint16_t fromPort) {
  if (!gRun) return;
  std::error_code ec;
  const auto address = asio::ip::make_address(fromAddress, ec);
  if (ec) return;
  ServerRun* run = gRun;
  std::promise<void> done;
  asio::post(run->udpListener.get_executor(), [&] {
    UDPReceived(run, bytes, udp::endpoint(address, fromPort));
    PassInboundBatch(run);
    done.set_value();
  });
  done.get_future().wait();
}

}  // namespace rh::game::Multiplayer
