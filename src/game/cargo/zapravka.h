#pragma once
// A fuel station's volume: while the player's car stands in it (speedometer 0) the fuel panel
// `Buttons` shows and its button acts on that car; moving or leaving hides the panel.
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class Zapravka : public Behaviour<Zapravka> {
 public:
  Ref<GameObject> Buttons;  // the fuel panel (ZapravkaButton)

  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  const char* TypeName() const override { return "Zapravka"; }
};

}  // namespace rh::game
