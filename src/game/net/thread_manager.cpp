#include "game/net/thread_manager.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

#include "runtime/core/log.h"

namespace rh::game::Multiplayer {
namespace {

std::mutex gInboxMutex;
std::vector<ThreadManager::Action> gExecuteOnMainThread;
std::atomic<bool> gActionToExecuteOnMainThread{false};

}  // namespace

void ThreadManager::ExecuteOnMainThread(Action action) {
  if (!action) {
    Log::Info("No action to execute on main thread!");
    return;
  }
  std::lock_guard lock(gInboxMutex);
  gExecuteOnMainThread.push_back(std::move(action));
  gActionToExecuteOnMainThread.store(true, std::memory_order_release);
}

void ThreadManager::UpdateMain() {
  if (!gActionToExecuteOnMainThread.load(std::memory_order_acquire)) return;
  // The list that ran last time comes back empty with its memory, so a steady stream of actions
  // allocates no lists (a drain run from inside an action starts a list of its own).
  thread_local std::vector<Action> spare;
  std::vector<Action> executeCopiedOnMainThread = std::move(spare);
  spare.clear();
  {
    std::lock_guard lock(gInboxMutex);
    executeCopiedOnMainThread.swap(gExecuteOnMainThread);
    gActionToExecuteOnMainThread.store(false, std::memory_order_relaxed);
  }
  for (auto& action : executeCopiedOnMainThread) {
    try {
      action();
    } catch (const std::exception& e) {
      Log::Error(e.what());
    } catch (...) {
      Log::Error("Unknown error in a main-thread action");
    }
  }
  executeCopiedOnMainThread.clear();
  spare = std::move(executeCopiedOnMainThread);
}

void ThreadManager::Clear() {
  std::vector<Action> dropped;
  {
    std::lock_guard lock(gInboxMutex);
    dropped.swap(gExecuteOnMainThread);
    gActionToExecuteOnMainThread.store(false, std::memory_order_relaxed);
  }
  // The actions are destroyed here, outside the lock.
}

}  // namespace rh::game::Multiplayer
