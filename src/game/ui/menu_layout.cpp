/*
 * Refreshes a menu's unit and font sizes when the screen width changes.
 */
#include "game/ui/menu_layout.h"

#include <cmath>

#include "runtime/gui/gui.h"
#include "runtime/render/screen.h"

namespace rh::game::menu_layout {

int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

void Relayout(int32_t* wight, int32_t* size, const std::shared_ptr<GUISkin>& skin, bool boxFont) {
  const int32_t W = Screen::width(), H = Screen::height();
  if (W != *wight) {
    *size = Unit(W, H);
    *wight = W;
    if (skin) {
      skin->button.fontSize = FontSize(*size, 0.25);
      skin->label.fontSize = FontSize(*size, 0.25);
      if (boxFont) skin->box.fontSize = FontSize(*size, 0.15);
    }
  }
  if (skin) GUI::SetSkin(skin);
}

}  // namespace rh::game::menu_layout
