#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "runtime/app/app.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#if __has_include("runtime/gui/gui_module.h")
#include "runtime/gui/gui_module.h"
#endif

namespace rh {

namespace {
// Headless runs (scenarios, benchmarks, tests) load the town into a heap that the kernel may
// back with huge pages: a few hundred page faults at the load instead of thousands, and fewer
// TLB misses in the physics after it. The heap is grown once by enough for a town, and freed
// memory stays in it (a headless run's footprint is its peak anyway). Where the kernel gives no
// huge pages on request, or another allocator stands in (sanitisers, valgrind), nothing changes.
void AskHugePagesForTheHeap() {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)
  static bool asked = false;
  if (asked) return;
  asked = true;
  constexpr size_t kHuge = 2u << 20, kBlock = 16u << 20, kPad = 64u << 20;
  char* start = static_cast<char*>(sbrk(0));
  if (start == reinterpret_cast<char*>(-1)) return;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // large buffers from the heap too
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, kPad);
  void* volatile block = malloc(kBlock);  // the heap grows by the block and the pad at once
  free(block);
  char* end = static_cast<char*>(sbrk(0));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(uintptr_t{kHuge} - 1);
  if (end != reinterpret_cast<char*>(-1) && to > from)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}
}  // namespace

int RunHeadless(const AppOptions& o) {
  AskHugePagesForTheHeap();
  InstallRuntime(true);
#if __has_include("runtime/gui/gui_module.h")
  SetGuiDrawn(false);  // nobody sees the screens: their layout and touches are enough
#endif
  if (!StartScriptedInput(o)) return 2;
  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  const auto frame = std::chrono::duration<double>(o.headlessFrameSeconds);
  long frames = 0;
  double elapsed = 0;
  while (!Engine::QuitRequested()) {
    if (o.frames && frames >= *o.frames) break;
    if (o.seconds && elapsed >= *o.seconds - 1e-9) break;
    std::optional<float> step = FrameStep(frames, o.headlessFrameSeconds);
    if (!step) break;  // the recording being replayed has no more frames
    float dt = *step;
    if (o.realtime) {
      // Frames follow the wall clock so that several processes share one time line.
      auto next = last + std::chrono::duration_cast<Clock::duration>(frame);
      std::this_thread::sleep_until(next);
      auto now = Clock::now();
      dt = static_cast<float>(std::chrono::duration<double>(now - last).count());
      last = now;
    }
    Engine::RunFrame(dt);
    Telemetry::EndFrame();
    ++frames;
    elapsed += dt;
  }
  bool recorded = FinishRecording();
  Engine::Shutdown();
  Telemetry::Close();
  return recorded ? 0 : 1;
}

}  // namespace rh
