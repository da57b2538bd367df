#pragma once
// Worker threads running one Asio context: the threads on which socket completions happen.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <thread>
#include <vector>

namespace rh::game::Multiplayer {

class IoWorkers {
 public:
  // `name` (at most 15 bytes) is the threads' name in the system's tools (top -H, perf).
  IoWorkers(int threads, const char* name);
  ~IoWorkers();
  IoWorkers(const IoWorkers&) = delete;
  IoWorkers& operator=(const IoWorkers&) = delete;

  asio::io_context& context() { return io_; }
  // Stops the context and joins the threads; completions still pending never run. Never call it
  // from one of the workers.
  void Stop();

 private:
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::vector<std::thread> threads_;
};

}  // namespace rh::game::Multiplayer
