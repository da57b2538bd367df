#pragma once
// The delivery screen (the network's `openEndZakazMenu` object): the order in progress at the
// window the player stands at, and the delivery button (EndZakaz).
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {
class Text;
}

namespace rh::game {

class Sklads;
class Sklad;

class endzakazmenu : public Behaviour<endzakazmenu> {
 public:
  Ref<Sklads> based;
  Ref<Text> textopen, textstart, textdistan, texttype, textdamage, textves, textcost;

  // Fills the screen from the order in progress; window `skl` draws its next offer.
  void UpdateText(Sklad& skl);
  // The delivery button: hides the screen and completes the order.
  void EndZakaz();
  const char* TypeName() const override { return "endzakazmenu"; }
};

}  // namespace rh::game
