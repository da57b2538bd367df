#pragma once
// Reading back what the window shows, for --screenshot and the render tests.
#include <cstdint>
#include <string>
#include <vector>

namespace rh {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // rows from the top
  // x from the left, y from the top; {0,0,0,0} outside.
  struct Px {
    uint8_t r, g, b, a;
  };
  Px At(int x, int y) const;
};

// The current GL framebuffer (the window's back buffer after a frame), rows from the top.
Picture CaptureFramebuffer(int width, int height);
// Writes a PNG; false (and an error line) on failure. Replaces the file atomically.
bool WritePng(const std::string& path, const Picture& p);

}  // namespace rh
