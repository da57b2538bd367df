#pragma once
// Loads scene 0 from `build` and runs it in a real window for `frames` frames, writing the last
// one to `png` (removed first). Returns the program's exit code.
#include <filesystem>
#include <functional>
#include <string>

#include "runtime/app/app.h"
#include "runtime/core/scene.h"

namespace rh::testscene {

inline int WindowShot(std::function<void()> build, int width, int height, int frames, const std::string& png) {
  std::filesystem::remove(png);
  SceneManager::SetBuilder(0, std::move(build));
  SceneManager::LoadScene(0);
  AppOptions o;
  o.width = width;
  o.height = height;
  o.frames = frames;
  o.screenshot = png;
  return RunWindow(o);
}

}  // namespace rh::testscene
