#pragma once
// The root of a retained screen, drawn over the 3D view in the GUI pass, before the immediate-
// mode GUI. Canvas units scale with the screen: with a reference resolution the canvas is
// scaled so that it matches the reference width and height (mixed by matchWidthOrHeight in
// log space, 0 width .. 1 height); without one (0 x 0) a unit is a pixel.
#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {

class Canvas : public Behaviour<Canvas> {
 public:
  const char* TypeName() const override { return "Canvas"; }
  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;
  int sortingOrder = 0;  // higher draws later (on top)

  // Pixels per canvas unit at the current screen size.
  float scaleFactor() const;
};

}  // namespace rh
