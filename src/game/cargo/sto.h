#pragma once
// A repair shop's volume: while the player's car stands in it (speedometer 0) the repair panel
// `Buttons` shows and its button acts on that car; moving or leaving hides the panel.
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class STO : public Behaviour<STO> {
 public:
  Ref<GameObject> Buttons;  // the repair panel (STOButton)

  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  const char* TypeName() const override { return "STO"; }
};

}  // namespace rh::game
