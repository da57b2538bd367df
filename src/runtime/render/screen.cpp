/*
 * Holds the screen size in two globals, 1280 x 720 until SetSize runs; the safe area is the whole
 * screen.
 */
#include "runtime/render/screen.h"

#include <algorithm>

namespace rh {

namespace {
int gWidth = 1280, gHeight = 720;
}

int Screen::width() { return gWidth; }
int Screen::height() { return gHeight; }
void Screen::SetSize(int w, int h) {
  gWidth = std::max(1, w);
  gHeight = std::max(1, h);
}
ScreenRect Screen::safeArea() {
  return {0, 0, static_cast<float>(gWidth), static_cast<float>(gHeight)};
}

}  // namespace rh
