#pragma once
// The layout units of the menu screens. Every screen derives its rectangles from one unit
// measured on the screen height; the unit is capped by the width so that the widest page (the
// settings page, 7 units across) stays on a screen narrower than 16:9 (at 16:9 and wider the cap
// changes nothing).
#include <cstdint>
#include <memory>

namespace rh::game::menu_layout {

// The widest page spans 7 units: the unit is at most W * 25 / 175.
inline int32_t WidthCap(int32_t W) { return W * 25 / 175; }
// H * 25 / 100 (integer), capped: menuoptions, menu, menupause, languages.
inline int32_t Unit(int32_t W, int32_t H) {
  int32_t s = H * 25 / 100, cap = WidthCap(W);
  return s < cap ? s : cap;
}
// (H / 100) * 25 (integer division first), capped: movenumbcar, controlGar.
inline int32_t CoarseUnit(int32_t W, int32_t H) {
  int32_t s = (H / 100) * 25, cap = WidthCap(W);
  return s < cap ? s : cap;
}
// A fraction of the unit rounded to the nearest integer, halves to even (font sizes).
int32_t RoundHalfEven(double v);
inline int32_t FontSize(int32_t s, double fraction) { return RoundHalfEven(s * fraction); }

}  // namespace rh::game::menu_layout

namespace rh {
struct GUISkin;
}

namespace rh::game::menu_layout {

// The layout of a menu screen, redone when the screen width differs from *wight: *size becomes
// the capped unit and the skin's button and label fonts 0.25 of it (the box font 0.15 when
// `boxFont`). Then the skin is put in use for this pass.
void Relayout(int32_t* wight, int32_t* size, const std::shared_ptr<GUISkin>& skin, bool boxFont);

}  // namespace rh::game::menu_layout
