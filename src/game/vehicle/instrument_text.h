#pragma once
// A text of the car's instrument canvas (speed, rpm, gear, fuel, health). The car's components
// set `text` and `color`; the GUI pass draws it at `anchor` (fractions of the screen from the
// top left) with a font of `size` layout units, while its object is active.
#include <string>

#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh::game {

class instrument_text : public Behaviour<instrument_text> {
 public:
  std::string text;
  Color color{0, 0, 0, 1};
  Vec2 anchor{0, 0};  // 0..1 of the screen, top left origin
  float size = 0.16f; // font size in layout units (screen height / 4)

  void OnGUI() override;
  const char* TypeName() const override { return "instrument_text"; }
};

}  // namespace rh::game
