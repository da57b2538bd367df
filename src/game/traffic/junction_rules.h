#pragma once
// The junction rules: each sits on a lane waypoint (`me`, found on its first frame) and holds it
// (`me.stop`) every frame while its check is true. A waypoint is busy while traffic cars head
// for it (zanyat > 0) and held while its stop is set.
//
//   bot_ifzanyat              any of ifzanyatstop busy
//   bot_turnright1x1          vstr_end or vstr_start busy, or the player goes straight in the trigger
//   bot_turn_ustup_1x1        any of ifzanyatstop busy, or the player in either trigger goes
//                             straight or signals left
//   bot_turnleft1x1           the left-turn rule (traffic_rules::LeftTurnHolds)
//   bot_turnleft              the right-lane rule (when checkright), then the left-turn rule
//   bot_check_player_trigger  holds while the player goes straight in the trigger, releases
//                             once when that ends, otherwise leaves the flag to other writers
//   bot_SpeedSektor           sets bot_AI.maxSpeed of traffic entering / leaving its volume
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class pointNext;
class bot_playertrigger;

// A rule that holds its own waypoint (`me`) every frame while its check() is true.
template <class Rule>
class HoldingRule : public Behaviour<Rule> {
 public:
  Ref<pointNext> me;
  void Start() override;
  void Update() override;
};

class bot_check_player_trigger : public Behaviour<bot_check_player_trigger> {
 public:
  Ref<bot_playertrigger> player_trigger;
  Ref<pointNext> me;
  bool now = false, old = false;
  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "bot_check_player_trigger"; }
};

class bot_ifzanyat : public HoldingRule<bot_ifzanyat> {
 public:
  std::vector<Ref<pointNext>> ifzanyatstop;
  bool check() const;
  const char* TypeName() const override { return "bot_ifzanyat"; }
};

class bot_turnleft : public HoldingRule<bot_turnleft> {
 public:
  Ref<pointNext> vstr_left_end, vstr_left_start;
  bool checkright = true;
  Ref<pointNext> vstr_right_end, vstr_right_start;
  bool checkvstrturn = true;
  Ref<pointNext> vstr_turn;
  Ref<bot_playertrigger> player_trigger;
  bool check() const;
  const char* TypeName() const override { return "bot_turnleft"; }
};

class bot_turnleft1x1 : public HoldingRule<bot_turnleft1x1> {
 public:
  Ref<pointNext> vstr_end, vstr_start;
  bool checkvstrturn = true;
  Ref<pointNext> vstr_turn;
  Ref<bot_playertrigger> player_trigger;
  bool check() const;
  const char* TypeName() const override { return "bot_turnleft1x1"; }
};

class bot_turnright1x1 : public HoldingRule<bot_turnright1x1> {
 public:
  Ref<pointNext> vstr_end, vstr_start;
  Ref<bot_playertrigger> player_trigger;
  bool check() const;
  const char* TypeName() const override { return "bot_turnright1x1"; }
};

class bot_turn_ustup_1x1 : public HoldingRule<bot_turn_ustup_1x1> {
 public:
  std::vector<Ref<pointNext>> ifzanyatstop;
  Ref<bot_playertrigger> left_player_trigger, right_player_trigger;
  bool check() const;
  const char* TypeName() const override { return "bot_turn_ustup_1x1"; }
};

class bot_SpeedSektor : public Behaviour<bot_SpeedSektor> {
 public:
  float inspeed = 10, outspeed = 20;
  void OnTriggerEnter(Collider* other) override;
  void OnTriggerExit(Collider* other) override;
  const char* TypeName() const override { return "bot_SpeedSektor"; }
};

}  // namespace rh::game
