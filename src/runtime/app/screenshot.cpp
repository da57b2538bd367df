/*
 * Copies the window's back buffer into a top-down RGBA picture and saves it as a PNG; the capture
 * needs a current GL context and must come before the buffer swap, which leaves the back buffer
 * undefined.
 */
#include "runtime/app/screenshot.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <stb_image_write.h>

#include "runtime/core/files.h"
#include "runtime/core/log.h"

namespace rh {

Picture::Px Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

Picture CaptureFramebuffer(int w, int h) {
  Picture pic;
  pic.width = w;
  pic.height = h;
  std::vector<uint8_t> up(static_cast<size_t>(w) * h * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
  // GL reads bottom row first.
  pic.rgba.resize(up.size());
  const size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(&up[static_cast<size_t>(h - 1 - y) * row], row, &pic.rgba[y * row]);
  // Blending can leave any alpha in the framebuffer, which would make the PNG see-through.
  for (size_t i = 3; i < pic.rgba.size(); i += 4) pic.rgba[i] = 255;
  return pic;
}

bool WritePng(const std::string& path, const Picture& p) {
  std::string bytes;
  auto sink = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size);
  };
  // The encoder may call sink several times, so sink appends; the file is touched only once
  // encoding has succeeded.
  if (!stbi_write_png_to_func(sink, &bytes, p.width, p.height, 4, p.rgba.data(), p.width * 4)) {
    Log::Error("Cannot encode the screenshot " + path);
    return false;
  }
  if (!files::WriteAtomic(path, bytes)) return false;
  Log::Info("Screenshot written to " + path);
  return true;
}

}  // namespace rh
