#include "game/vehicle/instrument_text.h"

#include "runtime/gui/gui.h"
#include "runtime/render/screen.h"
#include "runtime/core/text_format.h"

namespace rh::game {

void instrument_text::OnGUI() {
  if (text.empty()) return;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  const float unit = static_cast<float>(Screen::height() * 25 / 100);
  GUIStyle style = GUI::skin().label;
  style.fontSize = text::RoundToEven(unit * size);
  style.textColor = color;
  style.background = Color(1, 1, 1, 0.55f);  // a light plate so black and red texts read on any view
  Vec2 extent = GUI::CalcSize(text, style);
  GUI::Label(Rect(anchor.x * w, anchor.y * h, extent.x, extent.y), text, style);
}

}  // namespace rh::game
