#include "game/net/io_workers.h"

#include <pthread.h>

#include <exception>
#include <string>

#include "runtime/core/log.h"

namespace rh::game::Multiplayer {

IoWorkers::IoWorkers(int threads, const char* name) : guard_(asio::make_work_guard(io_)) {
  for (int i = 0; i < threads; ++i) {
    threads_.emplace_back([this, name] {
      pthread_setname_np(pthread_self(), name);
      // A completion that throws must not end the worker: log it and go on.
      while (true) {
        try {
          io_.run();
          return;
        } catch (const std::exception& e) {
          Log::Error(std::string("Network worker error: ") + e.what());
        }
      }
    });
  }
}

IoWorkers::~IoWorkers() { Stop(); }

void IoWorkers::Stop() {
  guard_.reset();
  io_.stop();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
}

}  // namespace rh::game::Multiplayer
