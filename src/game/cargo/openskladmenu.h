#pragma once
// The offer screen (the network's `openbutton` object): the window the player stands at, the
// offer's destination, distance, cargo, damage rating, weight and price, and the accept button
// (AccessZakaz). Filling it values the offer and keeps it for acceptance.
#include <cstdint>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {
class Text;
}

namespace rh::game {

class Sklads;
class Sklad;

class openskladmenu : public Behaviour<openskladmenu> {
 public:
  Ref<Sklads> based;
  Ref<Text> textopen, textfinish, textdistan, texttype, textdamage, textves, textcost;
  // The offer as last shown.
  Ref<Sklad> zakaz_st, zakaz_fn;
  float zakaz_distan = 0;  // metres
  int32_t zakaz_type = 0;
  int16_t zakaz_damage = 0;  // percent
  int32_t zakaz_ves = 0;     // kilograms
  int32_t zakaz_cost = 0;    // dollars

  // Fills the screen for window `skl` and values its offer.
  void UpdateText(Sklad& skl);
  // The accept button: the shown offer becomes the order in progress (nothing during an order).
  void AccessZakaz();
  const char* TypeName() const override { return "openskladmenu"; }
};

}  // namespace rh::game
