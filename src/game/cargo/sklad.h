#pragma once
// One warehouse window (loading bay): a trigger volume tagged "Sklad", two levels below the
// network (Sklads). It always holds an offer, drawn on its first frame, after its offer is taken
// and each time the delivery screen is filled at it. The player's car standing still in it (its
// speedometer reading 0) opens the offer screen, or the delivery screen during an order; moving
// or any collider leaving the volume closes them.
#include <cstdint>

#include "game/cargo/sklads.h"
#include "runtime/core/component.h"

namespace rh::game {

class Sklad : public Behaviour<Sklad> {
 public:
  int32_t ntown = -1;   // town index, for display
  int32_t npunkt = -1;  // loading point, unique over the world
  int32_t nokno = -1;   // window within its point
  Sklads::unitzakaz myzakaz;  // the offer held now

  // The network: the Sklads on the parent's parent.
  Sklads* Network() const;
  // Replaces the offer with a fresh draw.
  void GetNewZakaz();

  void Start() override;
  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  const char* TypeName() const override { return "Sklad"; }
};

}  // namespace rh::game
