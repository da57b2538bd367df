#pragma once
// The root of a retained screen, drawn in the GUI pass. Canvas units scale with the screen: with
// a reference resolution the canvas is scaled so that it matches the reference width and height
// (mixed by matchWidthOrHeight in log space, 0 width .. 1 height: 1 scales by the screen height
// alone); without one (0 x 0) a unit is a pixel.
//
// Drawing order: world-space canvases first, then screen canvases by sortingOrder; those below
// kOverImmediateMode draw under the immediate-mode GUI (OnGUI), the others over it. A touch acts
// on the topmost thing under it: a screen over the pass takes it from immediate-mode buttons,
// and an immediate-mode button (as drawn in the last pass) takes it from screens under the pass.
//
// A world-space canvas (renderMode WorldSpace) lies in the 3D world on its object's transform:
// canvas units are the object's local units (its scale sets metres per unit), x right, y up,
// centred on the object; its RectTransform's sizeDelta is its size. It is seen through the main
// camera and hidden while its centre is behind it (name tags over cars).
#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {

class Canvas : public Behaviour<Canvas> {
 public:
  const char* TypeName() const override { return "Canvas"; }
  enum RenderMode { ScreenSpaceOverlay = 0, WorldSpace = 2 };
  static constexpr int kOverImmediateMode = 100;

  Vec2 referenceResolution{1920, 1080};
  float matchWidthOrHeight = 0.5f;
  int sortingOrder = 0;  // higher draws later (on top)
  int renderMode = ScreenSpaceOverlay;

  // Pixels per canvas unit at the current screen size (screen canvases).
  float scaleFactor() const;
  bool overImmediateMode() const { return renderMode != WorldSpace && sortingOrder >= kOverImmediateMode; }
};

}  // namespace rh
