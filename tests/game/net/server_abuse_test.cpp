// Peers that would hold the dedicated server hostage: connections that never answer the welcome,
// and a player that stops reading while others keep the relays coming.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "raw_player.h"
#include "server_process.h"

namespace rh::game::Multiplayer {
namespace {

using namespace testing;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers keep freed memory; sizes mean nothing there
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A sanitized server is many times slower and falls far behind the flood below.
constexpr auto kSlack = kSanitized ? std::chrono::milliseconds(60s) : std::chrono::milliseconds(10s);

TEST(ServerAbuse, SilentConnectionsLoseTheirSlotsAfterTheWelcomeTimeout) {
  ServerProcess server({"--port", "0", "--max-players", "4"});
  const auto port = server.WaitForPort();
  ASSERT_TRUE(port);
  RawPlayer early(*port);
  early.Join("Early");
  std::vector<RawTcp> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(RawTcp::Connect(*port));
  ASSERT_TRUE(server.WaitForLine("Incoming connection from 127.0.0.1:" +
                                     std::to_string(silent.back().localPort()), 5s));
  RawTcp refused = RawTcp::Connect(*port);
  EXPECT_TRUE(refused.ClosedByPeer());
  EXPECT_TRUE(server.WaitForLine("failed to connect: Server full!", 5s));

  // 10 s after the welcome each silent one is dropped, with one line naming it; the player who
  // answered keeps the slot.
  for (auto& s : silent) {
    const std::string line = "127.0.0.1:" + std::to_string(s.localPort()) +
                             " did not answer the welcome within 10 s; disconnected.";
    EXPECT_TRUE(server.WaitForLine(line, 15s)) << line;
    EXPECT_EQ(server.Count(line), 1);
    EXPECT_TRUE(s.ClosedByPeer());
  }
  EXPECT_EQ(server.Count("did not answer the welcome"), 3);
  EXPECT_EQ(server.Count("has disconnected."), 0);
  RawPlayer late(*port);
  EXPECT_GE(late.id, 2);
  late.Join("Late");
  early.tcp.Send(IntMessageFrame(ClientPackets::playerLight, 1));
  EXPECT_TRUE(late.ReadUntil(ServerPackets::playerLight));
}

// Reads every relay of one kind that arrives on `p` until `expected` came or the stream stalls.
int CountRelays(RawPlayer& p, ServerPackets id, int expected) {
  int got = 0;
  while (got < expected) {
    auto frame = p.tcp.ReadFrame(kSlack);
    if (!frame) break;
    got += Head(*frame).id == static_cast<int32_t>(id);
  }
  return got;
}

TEST(ServerAbuse, APlayerThatStopsReadingIsDroppedAndTheOthersGetEveryRelay) {
  ServerProcess server({"--port", "0", "--max-players", "8"});
  const auto port = server.WaitForPort();
  ASSERT_TRUE(port);
  RawPlayer sink(*port);
  // Keep the kernel from absorbing the flood: the server's queue has to take it.
  const int small = 4096;
  setsockopt(sink.tcp.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sink.Join("Sink");
  std::vector<std::unique_ptr<RawPlayer>> senders;
  for (int i = 0; i < 3; ++i) {
    senders.push_back(std::make_unique<RawPlayer>(*port));
    senders.back()->Join("Sender" + std::to_string(i));
  }
  RawPlayer observer(*port);
  observer.Join("Observer");
  std::this_thread::sleep_for(500ms);
  const long before = server.ResidentKb();

  // Each sender sends kLights light changes; every other player gets each one relayed by TCP.
  constexpr int kLights = 30'000;
  std::atomic<long> peak{before};
  std::atomic<bool> flooding{true};
  std::thread sampler([&] {
    while (flooding) {
      peak = std::max(peak.load(), server.ResidentKb());
      std::this_thread::sleep_for(50ms);
    }
  });
  std::vector<std::thread> threads;
  std::vector<int> received(senders.size(), 0);
  int observed = 0;
  for (size_t i = 0; i < senders.size(); ++i) {
    threads.emplace_back([&, i] {
      Bytes batch;
      for (int n = 0; n < kLights; ++n) {
        Bytes frame = IntMessageFrame(ClientPackets::playerLight, n);
        batch.insert(batch.end(), frame.begin(), frame.end());
        if (batch.size() > 12'000) {  // 1000 frames, then a breath: a fast sender, not a wall
          senders[i]->tcp.Send(batch);
          batch.clear();
          std::this_thread::sleep_for(5ms);
        }
      }
      senders[i]->tcp.Send(batch);
    });
    threads.emplace_back([&, i] {
      received[i] = CountRelays(*senders[i], ServerPackets::playerLight, 2 * kLights);
    });
  }
  threads.emplace_back([&] { observed = CountRelays(observer, ServerPackets::playerLight, 3 * kLights); });
  for (auto& t : threads) t.join();
  flooding = false;
  sampler.join();

  EXPECT_EQ(observed, 3 * kLights);
  for (int r : received) EXPECT_EQ(r, 2 * kLights);
  EXPECT_TRUE(server.WaitForLine("127.0.0.1:" + std::to_string(sink.tcp.localPort()) +
                                     " is sent more than it reads", kSlack));
  EXPECT_EQ(server.Count("is sent more than it reads"), 1);
  EXPECT_TRUE(sink.tcp.ClosedByPeer(kSlack));
  std::this_thread::sleep_for(500ms);
  const long after = server.ResidentKb();
  std::printf("server memory: %ld kB before, %ld kB at the peak, %ld kB after the drop\n", before,
              peak.load(), after);
  if (!kSanitized) {
    // The queue of one connection is bounded at 1 MiB of frames / 65536 frames (about 8 MB);
    // the rest is the flood in flight through the main-thread queue.
    EXPECT_LT(peak.load() - before, 24 * 1024);
    EXPECT_LT(after - before, 8 * 1024);
  }
}

}  // namespace
}  // namespace rh::game::Multiplayer
