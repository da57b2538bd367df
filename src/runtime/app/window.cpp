// The window loop: SDL2 window, OpenGL 3.3 core context, real frame time.
#include <SDL.h>

#include <chrono>
#include <deque>
#include <thread>

#include "runtime/app/app.h"
#include "runtime/app/platform.h"
#include "runtime/app/screenshot.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/input/input_module.h"
#include "runtime/render/render_module.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"

#if defined(__SANITIZE_ADDRESS__)
#define RH_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RH_LEAK_CHECKED 1
#endif
#endif
#ifdef RH_LEAK_CHECKED
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#endif

namespace rh {

namespace {

#ifdef RH_LEAK_CHECKED
// The leak checker runs at exit, after SDL has unloaded the GL driver: the driver's globals are
// gone by then and whatever they held is reported as leaked, with frames of no known module.
// Keeping the driver's libraries loaded keeps those roots, so only real leaks are reported.
void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                     std::strstr(name, "libGLX_mesa") || std::strstr(name, "libEGL_mesa")))
          dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}
#endif

struct Window {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Window() {
#ifdef RH_LEAK_CHECKED
    KeepGlDriverLoaded();
#endif
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

void Resized(SDL_Window* w) {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  Screen::SetSize(dw, dh);
  SetRenderTargetSize(Screen::width(), Screen::height());
}

}  // namespace

int RunWindow(const AppOptions& o) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("Cannot open a window (") + SDL_GetError() + "): running headless");
    return RunHeadless(o);
  }
  Window win;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  win.window = SDL_CreateWindow("Roadhaul", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                o.width, o.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (win.window) win.context = SDL_GL_CreateContext(win.window);
  if (!win.window || !win.context) {
    Log::Error(std::string("Cannot create an OpenGL 3.3 window (") + SDL_GetError() +
               "): running headless");
    return RunHeadless(o);
  }
  SDL_GL_MakeCurrent(win.window, win.context);
  bool vsync = QualitySettings::vSync();
  SDL_GL_SetSwapInterval(vsync ? 1 : 0);
  Resized(win.window);
  Platform::SetWindowed(true);
  InstallRuntime(false);
  OpenInputDevices();
  Resized(win.window);
  if (!StartScriptedInput(o)) {
    Engine::Shutdown();  // releases GL objects while the context still exists
    return 2;
  }

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  long frames = 0;
  double elapsed = 0;
  bool closed = false;
  float dt = 1.0f / 60.0f;
  std::deque<Clock::time_point> recent;  // ends of the frames of the last second
  while (!closed && !Engine::QuitRequested()) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      if (ev.type == SDL_QUIT) closed = true;
      if (ev.type == SDL_WINDOWEVENT && (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                         ev.window.event == SDL_WINDOWEVENT_RESIZED))
        Resized(win.window);
      HandleSdlEvent(ev);
    }
    if (closed) break;
    if (QualitySettings::vSync() != vsync) {
      vsync = QualitySettings::vSync();
      SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    }
    std::optional<float> step = FrameStep(frames, dt);
    if (!step) break;  // the recording being replayed has no more frames
    dt = *step;
    Engine::RunFrame(dt);
    if (Telemetry::enabled()) {
      // Frames per wall second over the last second (over the frames so far before that).
      const auto end = Clock::now();
      recent.push_back(end);
      while (recent.size() > 1 && end - recent.front() > std::chrono::seconds(1)) recent.pop_front();
      const double span = std::chrono::duration<double>(end - recent.front()).count();
      Telemetry::Set("render.fps", span > 0 ? static_cast<double>(recent.size() - 1) / span : 0.0);
      Telemetry::Set("render.drawCalls", LastRenderStats().drawCalls);
    }
    Telemetry::EndFrame();
    ++frames;
    elapsed += dt;
    bool last_frame = Engine::QuitRequested() || (o.frames && frames >= *o.frames) ||
                      (o.seconds && elapsed >= *o.seconds - 1e-9);
    if (last_frame && !o.screenshot.empty())
      WritePng(o.screenshot, CaptureFramebuffer(Screen::width(), Screen::height()));
    SDL_GL_SwapWindow(win.window);
    if (last_frame) break;
    // The frame-rate cap of the options.
    int fps = QualitySettings::targetFrameRate();
    if (fps > 0) {
      auto next = last + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
      std::this_thread::sleep_until(next);
    }
    auto now = Clock::now();
    // A stall (a dragged window, a debugger) counts as one long frame, which the frame loop caps.
    dt = static_cast<float>(std::min(1.0, std::chrono::duration<double>(now - last).count()));
    last = now;
  }
  bool recorded = FinishRecording();
  Engine::Shutdown();
  Telemetry::Close();
  return recorded ? 0 : 1;
}

}  // namespace rh
