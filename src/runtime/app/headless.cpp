#include <chrono>
#include <optional>
#include <thread>

#include "runtime/app/app.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#if __has_include("runtime/gui/gui_module.h")
#include "runtime/gui/gui_module.h"
#endif

namespace rh {

int RunHeadless(const AppOptions& o) {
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
