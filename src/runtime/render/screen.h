#pragma once
// The screen (window drawable or headless size) in pixels.
namespace rh {

struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
};

class Screen {
 public:
  static int width();
  static int height();
  // The window loop sets it on start and on every resize; headless runs use the options' size.
  // Values below 1 are raised to 1.
  static void SetSize(int w, int h);
  // The area of the screen not covered by notches or rounded corners (the whole screen on
  // desktop), bottom-left origin.
  static ScreenRect safeArea();
};

}  // namespace rh
