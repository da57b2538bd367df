#include "runtime/physics/workers.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace rh::physics_detail {

namespace {

int DefaultThreads() {
  cpu_set_t set;
  int cpus = 0;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) cpus = CPU_COUNT(&set);
  if (cpus <= 0) cpus = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cpus - 1, 0, 3);
}

int gWanted = 0;  // -1: DefaultThreads()

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The loop being shared out is published as one word: the loop's number in the high half and the
// iterations not yet taken in the low half. A thread takes an iteration by counting it down, so
// that a late thread can only ever take an iteration of the loop that is running, whose function
// stays in place until all of its iterations are done.
class Pool {
 public:
  explicit Pool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~Pool() {
    stop_.store(true);
    ticket_.fetch_add(uint64_t(1) << 32);  // a new word, so that sleepers wake and see the stop
    ticket_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  int threads() const { return static_cast<int>(threads_.size()); }

  // Sleeping workers wake and wait awake for a while: a loop is coming.
  void Alert() {
    if (sleepers_.load(std::memory_order_seq_cst) == 0) return;
    ticket_.fetch_add(uint64_t(1) << 32, std::memory_order_seq_cst);
    ticket_.notify_all();
  }

  void Run(size_t n, const std::function<void(size_t)>& fn) {
    fn_ = &fn;
    count_ = n;
    done_.store(0, std::memory_order_relaxed);
    const uint64_t loop = (ticket_.load(std::memory_order_relaxed) >> 32) + 1;
    ticket_.store((loop << 32) | n, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) ticket_.notify_all();
    TakeAll();
    while (done_.load(std::memory_order_acquire) < n) Pause();
  }

 private:
  // Takes and runs iterations of the current loop until none is left.
  void TakeAll() {
    uint64_t t = ticket_.load(std::memory_order_acquire);
    while ((t & 0xffffffffu) != 0) {
      if (!ticket_.compare_exchange_weak(t, t - 1, std::memory_order_acq_rel, std::memory_order_acquire))
        continue;
      const size_t i = static_cast<size_t>(t & 0xffffffffu) - 1;
      (*fn_)(count_ - 1 - i);  // in order: the first iteration is taken first
      done_.fetch_add(1, std::memory_order_release);
      t = ticket_.load(std::memory_order_acquire);
    }
  }

  void Work() {
    uint64_t seen = ticket_.load(std::memory_order_acquire);
    for (;;) {
      // A while awake (the physics steps come one after another in a headless run), then asleep.
      int spins = 0;
      auto since = std::chrono::steady_clock::now();
      uint64_t t;
      while ((t = ticket_.load(std::memory_order_acquire)) == seen) {
        Pause();
        if ((++spins & 63) != 0 || std::chrono::steady_clock::now() - since < kAwake) continue;
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        ticket_.wait(seen, std::memory_order_seq_cst);
        sleepers_.fetch_sub(1, std::memory_order_seq_cst);
      }
      if (stop_.load()) return;
      TakeAll();
      seen = ticket_.load(std::memory_order_acquire);
    }
  }

  static constexpr std::chrono::microseconds kAwake{60};
  std::vector<std::thread> threads_;
  std::atomic<uint64_t> ticket_{0};
  std::atomic<size_t> done_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> stop_{false};
  const std::function<void(size_t)>* fn_ = nullptr;
  size_t count_ = 0;
};

std::unique_ptr<Pool>& ThePool() {
  static std::unique_ptr<Pool> pool;
  return pool;
}

}  // namespace

void SetWorkerThreads(int count) {
  gWanted = std::max(count, -1);
  if (ThePool() && ThePool()->threads() != WorkerThreads()) ThePool().reset();
}

int WorkerThreads() { return gWanted >= 0 ? gWanted : DefaultThreads(); }

void AlertWorkers() {
  if (WorkerThreads() == 0) return;
  std::unique_ptr<Pool>& pool = ThePool();
  if (!pool) pool = std::make_unique<Pool>(WorkerThreads());
  pool->Alert();
}

void ParallelFor(size_t n, const std::function<void(size_t)>& fn) {
  if (n == 0) return;
  const int threads = WorkerThreads();
  if (n == 1 || threads == 0) {
    for (size_t i = 0; i < n; ++i) fn(i);
    return;
  }
  std::unique_ptr<Pool>& pool = ThePool();
  if (!pool) pool = std::make_unique<Pool>(threads);
  pool->Run(n, fn);
}

}  // namespace rh::physics_detail
