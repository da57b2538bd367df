// Soak: 32 game clients on the dedicated server (its own process) send position updates at the
// tick rate for 60 s while 8 of them leave and rejoin at random. Every update must reach every
// other player in the game, the slot table must add up, and the server must end cleanly on
// SIGTERM (under the sanitizer presets that also means no leak and no race in the server).
//
// RH_NET_SOAK_SECONDS shortens (or lengthens) the run.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

#include "game/net/client.h"
#include "game/net/client_send.h"
#include "game/net/thread_manager.h"
#include "raw_player.h"
#include "server_process.h"

namespace rh::game::Multiplayer {
namespace {

using namespace testing;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 32;
constexpr int kChurners = 8;
constexpr int kWheels = 4;
// An update counts as due at a receiver when both were in the game this long around it: the join
// and the leave each take a round trip and a drain of the server's queue, and the UDP
// registration follows the welcome (on a loaded two-core machine that takes well over 0.3 s).
constexpr double kSettleAfterJoin = 1.0;
constexpr double kSettleBeforeLeave = 0.5;

double SoakSeconds() {
  if (const char* text = std::getenv("RH_NET_SOAK_SECONDS")) {
    const double s = std::atof(text);
    if (s > 0) return s;
  }
  return 60;
}

struct Interval {
  double start = 0;
  double end = 1e300;  // still in the game
};

struct SoakPlayer {
  std::unique_ptr<Client> client;
  bool churner = false;
  bool inGame = false;  // its own spawn has arrived
  double nextSend = 0;
  double nextChange = 0;  // churners: when to leave or come back
  std::vector<Interval> intervals;
  std::vector<uint8_t> received;  // by update counter
  int joins = 0;
};

struct SentUpdate {
  int32_t counter;
  int sender;
  double time;
};

class Soak {
 public:
  Soak(uint16_t port) : port_(port), start_(Clock::now()) {}

  double Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  void Join(int index) {
    SoakPlayer& p = players_[index];
    p.client = std::make_unique<Client>();
    p.inGame = false;
    Client* raw = p.client.get();
    p.client->SetHandler(ServerPackets::spawnPlayer, [this, index, raw](Client&, Packet& packet) {
      const int32_t id = packet.ReadInt();
      SoakPlayer& self = players_[index];
      if (packet.failed() || id != raw->myId || self.inGame) return;
      self.inGame = true;
      self.intervals.push_back({Now(), 1e300});
      self.nextSend = Now();
      ++self.joins;
    });
    p.client->SetHandler(ServerPackets::playerPositionAndRotation, [this, index](Client&, Packet& packet) {
      packet.ReadInt();
      packet.ReadVector();
      packet.ReadRotation();
      packet.ReadFloat();
      for (int w = 0; w < kWheels; ++w) {
        packet.ReadFloat();
        packet.ReadBool();
      }
      packet.ReadBool();
      packet.ReadBool();
      const int32_t counter = packet.ReadInt();
      if (packet.failed() || counter < 0) {
        ++malformed_;
        return;
      }
      auto& seen = players_[index].received;
      if (seen.size() <= static_cast<size_t>(counter)) seen.resize(counter + 1024, 0);
      seen[counter] = 1;
    });
    p.client->localPlayer = [index] {
      LocalPlayerInfo info;
      info.username = "Soak " + std::to_string(index);
      info.wheelsCount = kWheels;
      return info;
    };
    ASSERT_TRUE(p.client->ConnectedToServer("127.0.0.1", port_));
  }

  void Leave(int index) {
    SoakPlayer& p = players_[index];
    if (p.inGame) p.intervals.back().end = Now();
    p.inGame = false;
    p.client.reset();
  }

  void SendDue(double now) {
    static const WheelMultiplayerInfo wheels[kWheels] = {{10, false}, {20, true}, {30, false}, {40, true}};
    for (int i = 0; i < kClients; ++i) {
      SoakPlayer& p = players_[i];
      if (!p.inGame || p.client->TickRate <= 0) continue;
      const double interval = 1.0 / p.client->TickRate;
      while (p.nextSend <= now) {
        sent_.push_back({ClientSend::counter, i, now});
        ClientSend::PlayerPositionAndRotation(*p.client, Vec3(static_cast<float>(i), 0, now),
                                              Quat(1, 0, 0, 0), 0, wheels, false, false);
        p.nextSend += interval;
      }
    }
  }

  void Churn(double now, std::mt19937& random) {
    std::uniform_real_distribution<double> stay(2.0, 6.0), away(0.3, 1.5);
    for (int i = kClients - kChurners; i < kClients; ++i) {
      SoakPlayer& p = players_[i];
      if (now < p.nextChange) continue;
      if (p.client && p.inGame) {
        Leave(i);
        p.nextChange = now + away(random);
      } else if (!p.client) {
        Join(i);
        p.nextChange = now + stay(random) + 1.0;  // plus the time the join takes
      }
    }
  }

  bool AllInGame() const {
    for (const SoakPlayer& p : players_) {
      if (!p.inGame) return false;
    }
    return true;
  }

  static bool InGameAround(const std::vector<Interval>& intervals, double time) {
    for (const Interval& in : intervals) {
      if (in.start + kSettleAfterJoin <= time && time + kSettleBeforeLeave <= in.end) return true;
    }
    return false;
  }

  // Updates that were due at some receiver and did not arrive there.
  int64_t Missing(int64_t* due) const {
    int64_t missing = 0;
    *due = 0;
    for (const SentUpdate& u : sent_) {
      if (!InGameAround(players_[u.sender].intervals, u.time)) continue;
      for (int r = 0; r < kClients; ++r) {
        if (r == u.sender || !InGameAround(players_[r].intervals, u.time)) continue;
        ++*due;
        const auto& seen = players_[r].received;
        if (static_cast<size_t>(u.counter) >= seen.size() || !seen[u.counter]) ++missing;
      }
    }
    return missing;
  }

  std::array<SoakPlayer, kClients> players_;
  std::vector<SentUpdate> sent_;
  int malformed_ = 0;

 private:
  uint16_t port_;
  Clock::time_point start_;
};

int32_t PlayersOnServer(uint16_t port) {
  RawUdp searcher;
  Packet request;
  request.Write(int32_t{0});
  request.Write("Hello!");
  searcher.SendTo(request.ToArray(), port);
  auto reply = searcher.Receive();
  if (!reply) return -1;
  Packet answer{std::span<const uint8_t>(*reply)};
  answer.ReadString();
  const int32_t players = answer.ReadInt();
  return answer.failed() ? -1 : players;
}

TEST(NetSoak, ThirtyTwoClientsWithChurnKeepEveryRelayAndTheSlotTable) {
  ThreadManager::Clear();
  ServerProcess server({"--server", "--port", "0", "--max-players", "40", "--tick-rate", "25",
                        "--name", "Soak"});
  const auto port = server.WaitForPort();
  ASSERT_TRUE(port);

  Soak soak(*port);
  for (int i = 0; i < kClients; ++i) {
    soak.players_[i].churner = i >= kClients - kChurners;
    soak.Join(i);
  }
  ASSERT_TRUE(PumpUntil([&] { return soak.AllInGame(); }, std::chrono::seconds(20)));
  for (SoakPlayer& p : soak.players_) {
    EXPECT_EQ(p.client->TickRate, 25);
    p.nextChange = soak.Now() + 1.0;
  }

  std::mt19937 random(7);
  const double begin = soak.Now();
  const double end = begin + SoakSeconds();
  while (soak.Now() < end) {
    const double now = soak.Now();
    soak.SendDue(now);
    soak.Churn(now, random);
    ThreadManager::UpdateMain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // Everyone back in the game, then a settled second of updates.
  for (int i = 0; i < kClients; ++i) {
    if (!soak.players_[i].client) soak.Join(i);
  }
  ASSERT_TRUE(PumpUntil([&] { return soak.AllInGame(); }, std::chrono::seconds(20)));
  const double settle = soak.Now() + 1.5;
  while (soak.Now() < settle) {
    soak.SendDue(soak.Now());
    ThreadManager::UpdateMain();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Stop sending and let the last relays arrive.
  PumpFor(std::chrono::milliseconds(1000));
  const double last = soak.Now();
  for (SoakPlayer& p : soak.players_) p.intervals.back().end = last + 1;  // still in the game

  int64_t due = 0;
  const int64_t missing = soak.Missing(&due);
  int totalJoins = 0;
  std::set<int32_t> ids;
  for (const SoakPlayer& p : soak.players_) {
    totalJoins += p.joins;
    ids.insert(p.client->myId);
  }
  std::printf("soak: %zu updates sent, %lld relays due, %lld missing, %d joins\n", soak.sent_.size(),
              static_cast<long long>(due), static_cast<long long>(missing), totalJoins);
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(soak.malformed_, 0);
  EXPECT_GT(totalJoins, kClients + kChurners) << "the churners left and came back";
  EXPECT_EQ(ids.size(), static_cast<size_t>(kClients)) << "every client has a slot of its own";
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_LE(*ids.rbegin(), 40);

  // The slot table: every player registered, joins and leaves add up once everyone has gone.
  EXPECT_EQ(PlayersOnServer(*port), kClients);
  for (int i = 0; i < kClients; ++i) soak.Leave(i);
  ASSERT_TRUE(PumpUntil([&] { return PlayersOnServer(*port) == 0; }, std::chrono::seconds(10)));
  ASSERT_TRUE(PumpUntil([&] { return server.Count(" has disconnected.") >= totalJoins; },
                        std::chrono::seconds(10)));
  EXPECT_EQ(server.Count(" connected Successfully and is now player "), totalJoins);
  EXPECT_EQ(server.Count(" has disconnected."), totalJoins);
  EXPECT_EQ(server.Count("Server full!"), 0);
  // Players who answer and read are never taken for silent or stalled peers.
  EXPECT_EQ(server.Count("did not answer the welcome"), 0);
  EXPECT_EQ(server.Count("is sent more than it reads"), 0);
  EXPECT_EQ(server.Count("Could not read value"), 0);

  EXPECT_EQ(server.StopWith(SIGTERM, std::chrono::seconds(30)), 0);
  ThreadManager::Clear();
}

}  // namespace
}  // namespace rh::game::Multiplayer
