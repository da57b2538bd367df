// The main-thread queue: order, failures and missing actions.
#include "game/net/thread_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "runtime/core/log.h"

namespace rh::game::Multiplayer {
namespace {

class ThreadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ThreadManager::Clear(); }
  void TearDown() override { ThreadManager::Clear(); }
};

TEST_F(ThreadManagerTest, ActionsFromManyThreadsRunInTheOrderTheyEntered) {
  // Each action records (thread, sequence) under a shared ticket taken as it is queued; the drain
  // must give the tickets back in increasing order.
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  std::mutex ticketMutex;
  int nextTicket = 0;
  std::vector<int> ran;
  std::vector<std::thread> threads;
  std::atomic<int> queued{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kPerThread; ++i) {
        std::lock_guard lock(ticketMutex);
        const int ticket = nextTicket++;
        ThreadManager::ExecuteOnMainThread([&ran, ticket] { ran.push_back(ticket); });
        ++queued;
      }
    });
  }
  // Drain while the others are still queueing.
  while (queued.load() < kThreads * kPerThread) ThreadManager::UpdateMain();
  for (auto& t : threads) t.join();
  ThreadManager::UpdateMain();
  ASSERT_EQ(ran.size(), static_cast<size_t>(kThreads * kPerThread));
  for (size_t i = 0; i < ran.size(); ++i) ASSERT_EQ(ran[i], static_cast<int>(i));
}

TEST_F(ThreadManagerTest, AFailingActionIsLoggedAndTheNextOnesStillRun) {
  LogCapture log;
  std::vector<int> ran;
  ThreadManager::ExecuteOnMainThread([&] { ran.push_back(1); });
  ThreadManager::ExecuteOnMainThread([] { throw std::runtime_error("handler broke"); });
  ThreadManager::ExecuteOnMainThread([&] { ran.push_back(3); });
  ThreadManager::UpdateMain();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
  EXPECT_TRUE(log.Contains("handler broke"));
}

TEST_F(ThreadManagerTest, MissingActionIsLoggedAndNotQueued) {
  LogCapture log;
  ThreadManager::ExecuteOnMainThread(nullptr);
  EXPECT_TRUE(log.Contains("No action to execute on main thread!"));
  ThreadManager::UpdateMain();  // nothing to run, nothing breaks
}

TEST_F(ThreadManagerTest, ActionsQueuedWhileDrainingWaitForTheNextDrain) {
  int runs = 0;
  ThreadManager::ExecuteOnMainThread([&] {
    ++runs;
    ThreadManager::ExecuteOnMainThread([&] { ++runs; });
  });
  ThreadManager::UpdateMain();
  EXPECT_EQ(runs, 1);
  ThreadManager::UpdateMain();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace rh::game::Multiplayer
