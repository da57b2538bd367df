#pragma once
// ThreadManager: the main-thread queue of network play.
//
// Socket completions run on worker threads, which never touch the scene: they cut the byte
// streams into messages and queue one action per message here. The main thread drains the queue
// with UpdateMain(): the game once per physics step (so nothing runs while game time is stopped),
// the dedicated server 50 times a second. Actions run in the order they entered the queue, outside
// the lock; an action that throws is logged and the drain goes on with the next one.
#include <functional>

namespace rh::game::Multiplayer {

class ThreadManager {
 public:
  using Action = std::function<void()>;

  // Any thread. An empty action logs "No action to execute on main thread!" and is not queued.
  static void ExecuteOnMainThread(Action action);
  // Main thread only: runs every action queued so far.
  static void UpdateMain();
  // Main thread only: drops everything queued (between tests, and when a process shuts down).
  static void Clear();
};

}  // namespace rh::game::Multiplayer
