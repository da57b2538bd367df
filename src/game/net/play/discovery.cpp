/*
 * Searches the local networks for game servers by UDP broadcast and reports their answers.
 * FindServer stops any earlier search, sends the request from the calling thread, queues a receive
 * and a timer on a fresh io_context, and then starts a thread that runs it. Receive re-arms itself
 * until the timer or Stop cancels it; the context then runs out of work and the thread ends.
 * Parsed answers leave that thread through ThreadManager. Once the thread is running, the socket
 * and timer belong to it, so Stop posts its work there and joins before touching them itself.
 */
#include "game/net/play/discovery.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>

#include "game/net/packet.h"
#include "game/net/protocol.h"
#include "game/net/thread_manager.h"
#include "runtime/core/log.h"

namespace rh::game::Multiplayer {

using asio::ip::udp;

namespace {

constexpr auto kListenTime = std::chrono::milliseconds(3000);

std::optional<uint32_t> ParseV4(const std::string& text) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

std::string V4Text(uint32_t hostOrder) {
  in_addr a{};
  a.s_addr = htonl(hostOrder);
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

// Every IPv4 interface address with its netmask; `up` only those that are up.
std::vector<std::pair<LocalAddress, bool>> Interfaces() {
  std::vector<std::pair<LocalAddress, bool>> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // getifaddrs may list an interface without an address, so the null test has to precede the
    // family test.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    // Unusable interfaces stay in the list with a false flag, because netmaskOf in DeviceAddresses
    // still looks up addresses among them.
    const bool usable = (i->ifa_flags & IFF_UP) && !(i->ifa_flags & IFF_LOOPBACK);
    LocalAddress a;
    a.address = V4Text(ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr));
    if (i->ifa_netmask) a.netmask = V4Text(ntohl(reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr));
    out.emplace_back(std::move(a), usable);
  }
  freeifaddrs(list);
  return out;
}

std::vector<std::string> ResolvedHostAddresses() {
  std::vector<std::string> out;
  char host[256] = {};
  // The last byte of the zeroed buffer is held back, so the name stays terminated even if it is
  // cut short.
  if (gethostname(host, sizeof host - 1) != 0) return out;
  addrinfo hints{};
  // Restricting the lookup to IPv4 is what makes the sockaddr_in cast below valid. No socket type
  // is set, so an address may come back several times; DeviceAddresses removes the repeats.
  hints.ai_family = AF_INET;
  addrinfo* res = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &res) != 0) return out;
  for (addrinfo* r = res; r; r = r->ai_next)
    out.push_back(V4Text(ntohl(reinterpret_cast<sockaddr_in*>(r->ai_addr)->sin_addr.s_addr)));
  freeaddrinfo(res);
  return out;
}

}  // namespace

std::vector<LocalAddress> Discovery::DeviceAddresses() {
  const auto interfaces = Interfaces();
  auto netmaskOf = [&](const std::string& address) -> std::optional<std::string> {
    for (const auto& [i, usable] : interfaces)
      if (i.address == address) return i.netmask;
    return std::nullopt;
  };
  std::vector<LocalAddress> out;
  // Keeps the first occurrence of an address, so the order of the calls below is the order in
  // which a search uses the addresses.
  auto add = [&](const std::string& address, bool withNetmask) {
    for (const LocalAddress& a : out)
      if (a.address == address) return;
    out.push_back({address, withNetmask ? netmaskOf(address) : std::nullopt});
  };
  if (lanAddresses) {
    for (const std::string& a : *lanAddresses) add(a, true);
  } else {
    for (const auto& [i, usable] : interfaces)
      if (usable) add(i.address, true);
    for (const std::string& a : ResolvedHostAddresses()) add(a, true);
  }
  // The loopback last: a server on this device answers through it.
  bool haveLoopback = false;
  for (const LocalAddress& a : out) haveLoopback = haveLoopback || a.address == "127.0.0.1";
  if (!haveLoopback) out.push_back({"127.0.0.1", std::nullopt});
  return out;
}

std::vector<std::string> Discovery::BroadcastAddresses(const LocalAddress& address) {
  std::vector<std::string> out;
  const std::optional<uint32_t> a = ParseV4(address.address);
  if (!a) return out;
  out.push_back(V4Text((*a & 0xFFFFFF00u) | 0xFFu));
  // A loopback address is reached by its /24 broadcast already.
  if (address.netmask && (*a >> 24) != 127) {
    // A netmask of all ones is left out because its "broadcast" would be the address itself.
    if (const std::optional<uint32_t> m = ParseV4(*address.netmask); m && *m != 0xFFFFFFFFu) {
      const std::string other = V4Text(*a | ~*m);
      if (other != out.front()) out.push_back(other);
    }
  }
  return out;
}

// The state of one search, shared by Discovery and the listener thread. `io` is declared first so
// that it is destroyed last, after the socket and timer that use it.
struct Discovery::Search {
  asio::io_context io;
  udp::socket udpClientForFind{io};
  asio::steady_timer stopper{io};
  std::array<uint8_t, 2048> buffer{};
  udp::endpoint sender;
  OnAnswer onAnswer;

  void Receive() {
    udpClientForFind.async_receive_from(asio::buffer(buffer), sender, [this](const std::error_code& ec, size_t n) {
      // Returning without a new Receive is what lets io.run() finish. Other errors are logged and
      // listening goes on.
      if (ec == asio::error::operation_aborted || !udpClientForFind.is_open()) return;
      if (ec) {
        Log::Warning(ec.message());
      } else {
        Packet reply{std::span<const uint8_t>(buffer.data(), n)};
        ServerAnswer answer;
        answer.serverName = reply.ReadString();
        answer.playersOnServer = reply.ReadInt();
        answer.maxPlayers = reply.ReadInt();
        answer.iPAddress = sender.address().to_string();
        answer.port = sender.port();
        if (reply.failed()) {
          Log::Warning(reply.error());
        } else {
          // The answer and the handler are copied into the task, so it can still run after this
          // search has been destroyed.
          ThreadManager::ExecuteOnMainThread([answer, handler = onAnswer] {
            if (handler) handler(answer);
          });
        }
      }
      // Re-armed only after the answer has been copied out, since `buffer` and `sender` are reused
      // by the next datagram.
      Receive();
    });
  }
};

Discovery::Discovery() = default;

// Stop must run first: destroying a joinable std::thread terminates the program, and the listener
// writes to listening_.
Discovery::~Discovery() { Stop(); }

void Discovery::Stop() {
  if (search_) {
    // The listener ends its search; the handler holds no share of the search, so one that never
    // runs (the listener already done) cannot keep the search and its context alive.
    Search* s = search_.get();
    if (listener_.joinable()) asio::post(s->io, [s] {
        std::error_code ignored;
        s->stopper.cancel();
        s->udpClientForFind.close(ignored);
      });
    if (listener_.joinable()) listener_.join();
    // Repeated after the join for a listener that had already ended, where the posted handler
    // never ran. No other thread uses the socket now.
    std::error_code ignored;
    s->stopper.cancel();
    s->udpClientForFind.close(ignored);
  }
  search_.reset();
  listening_ = false;
}

void Discovery::FindServer(int32_t port, OnAnswer onAnswer) {
  // Joins the old listener, which the assignment to listener_ below requires.
  Stop();
  auto search = std::make_shared<Search>();
  search->onAnswer = std::move(onAnswer);
  std::error_code ec;
  search->udpClientForFind.open(udp::v4(), ec);
  // Without the broadcast option the system refuses sends to a broadcast address.
  if (!ec) search->udpClientForFind.set_option(asio::socket_base::broadcast(true), ec);
  // Port 0 lets the system choose a free port. Being bound already, the socket queues answers that
  // arrive while requests are still going out.
  if (!ec) search->udpClientForFind.bind(udp::endpoint(udp::v4(), 0), ec);
  if (ec) {
    Log::Error("ERROR - " + ec.message());
    return;
  }
  Packet request;
  request.Write(int32_t{0});
  request.Write(kDiscoveryRequestText);
  const std::vector<uint8_t> bytes = request.ToArray();
  for (const LocalAddress& local : DeviceAddresses()) {
    for (const std::string& broadcast : BroadcastAddresses(local)) {
      Log::Info("My local ip - " + local.address + "; Broadcast packet was sended to " + broadcast);
      std::error_code sendError;
      const udp::endpoint to(asio::ip::make_address_v4(broadcast, sendError), static_cast<uint16_t>(port));
      // Errors are held per target, so one unreachable network does not end the search on the
      // others.
      if (!sendError) search->udpClientForFind.send_to(asio::buffer(bytes), to, 0, sendError);
      if (sendError) Log::Error("ERROR - " + sendError.message());
    }
  }
  // Queued before the thread starts, because io.run() returns at once when there is nothing to
  // wait for.
  search->Receive();
  search->stopper.expires_after(kListenTime);
  // Captures a plain pointer: a shared one stored inside the search's own context would keep the
  // search alive through itself. The listener's share keeps it valid while handlers run.
  search->stopper.async_wait([s = search.get()](const std::error_code& error) {
    if (error) return;
    std::error_code ignored;
    // The listener ends; the socket stays open until the next search.
    s->udpClientForFind.cancel(ignored);
  });
  search_ = search;
  // Set before the thread starts; set afterwards, it could overwrite the false of a listener that
  // had already finished.
  listening_ = true;
  listener_ = std::thread([this, search] {
    search->io.run();
    listening_ = false;
  });
}

}  // namespace rh::game::Multiplayer
