#pragma once
// The main of a benchmark that draws in a real window: a 1280x720 OpenGL 3.3 window without
// vsync (Xvfb + llvmpipe in CI), then every benchmark of the program.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "runtime/core/log.h"
#include "runtime/render/screen.h"

namespace rh::bench {

// Opens the window into `*window` and runs the benchmarks; 1 (with a line naming `program`) when
// there is no display or no GL 3.3 context.
inline int RunInWindow(const char* program, SDL_Window** window, int argc, char** argv) {
  Log::SetQuiet(true);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s needs a display: %s\n", program, SDL_GetError());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  *window = SDL_CreateWindow(program, 0, 0, 1280, 720, SDL_WINDOW_OPENGL);
  SDL_GLContext ctx = *window ? SDL_GL_CreateContext(*window) : nullptr;
  if (!ctx) {
    std::fprintf(stderr, "%s: no GL 3.3 context: %s\n", program, SDL_GetError());
    return 1;
  }
  SDL_GL_SetSwapInterval(0);
  Screen::SetSize(1280, 720);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace rh::bench
