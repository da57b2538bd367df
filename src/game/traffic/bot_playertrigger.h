#pragma once
// A trigger volume over one of the player's approaches to a junction: while the player's car
// (a collider tagged "Player") is inside it reports the player's indicator as L (left), P (none:
// straight on) or R (right); hazard lights report nothing. Leaving clears all three.
// Telemetry: traffic_ptrigger {trigger, L, P, R} on each change.
#include "runtime/core/component.h"

namespace rh::game {

class bot_playertrigger : public Behaviour<bot_playertrigger> {
 public:
  bool L = false, P = false, R = false;

  void OnTriggerStay(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  const char* TypeName() const override { return "bot_playertrigger"; }

 private:
  void Set(bool l, bool p, bool r);
};

}  // namespace rh::game
