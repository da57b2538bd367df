#pragma once
// The rectangle of a retained-screen element, placed in its parent's rectangle by anchors, a
// pivot, an anchored position and a size delta, in canvas units with y up. Rotation (about the
// screen normal, counter-clockwise) and scale come from the object's Transform (local rotation
// and local scale), so Transform::SetRotation and SetLocalScale work on screen elements too.
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/gui/gui.h"

namespace rh {

class RectTransform : public Behaviour<RectTransform> {
 public:
  const char* TypeName() const override { return "RectTransform"; }

  Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent's rectangle, (0, 0) bottom left
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};      // fraction of this rectangle its position refers to
  Vec2 anchoredPosition{0};    // pivot offset from the anchors' reference point
  Vec2 sizeDelta{100, 100};    // size beyond the anchors' span

  // The z of a 3D anchored position has no effect on a screen-space canvas.
  void SetAnchoredPosition3D(Vec3 p) { anchoredPosition = Vec2(p); }
  void SetAnchoredPosition(Vec2 p) { anchoredPosition = p; }
  // Anchors and size for a fixed size at one anchor point.
  void SetAnchors(Vec2 anchor) { anchorMin = anchorMax = anchor; }

  // --- from the last layout (GUI pass or event processing) ---
  // Size in canvas units.
  Vec2 size() const { return size_; }
  // Local rectangle around the pivot (x, y = bottom-left corner), canvas units, y up.
  Rect rect() const { return Rect(-pivot.x * size_.x, -pivot.y * size_.y, size_.x, size_.y); }
  // Maps this element's local units (y up, origin at the pivot) to screen pixels (y up).
  const Mat3& localToScreen() const { return toScreen_; }
  // Screen point (pixels, bottom-left origin) inside the rectangle.
  bool ContainsScreenPoint(Vec2 p) const;
  // Corners on the screen (pixels, bottom-left origin): bottom left, top left, top right,
  // bottom right.
  void GetScreenCorners(Vec2 out[4]) const;

  // --- layout side ---
  void SetLayout(Vec2 size, const Mat3& toScreen) {
    size_ = size;
    toScreen_ = toScreen;
    laidOut_ = false;
  }
  // Everything the layout of this element reads: its parent's rectangle and map, its own
  // placement, and its Transform's local rotation and scale. The same inputs, bit for bit, give
  // the same size and map, so the layout keeps them until an input changes.
  struct LayoutInputs {
    Vec2 parentSize, parentPivot;
    Mat3 parentToScreen;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Quat rotation;
    Vec2 scale;
  };
  // The size and map stored were laid out from exactly these inputs.
  bool LaidOutFrom(const LayoutInputs& in) const;
  void SetLayout(Vec2 size, const Mat3& toScreen, const LayoutInputs& from) {
    size_ = size;
    toScreen_ = toScreen;
    laidOutFrom_ = from;
    laidOut_ = true;
  }

 private:
  Vec2 size_{100, 100};
  Mat3 toScreen_{1};
  LayoutInputs laidOutFrom_{};
  bool laidOut_ = false;
};

}  // namespace rh
