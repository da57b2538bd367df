/*
 * Decides each frame whether traffic has to wait at a waypoint. The player triggers turn the
 * player's indicator into flags; the rules combine these with the zanyat and stop values of other
 * waypoints and write the answer into stop of the waypoint on their own object, which bot_AI
 * obeys. Since rules also read stop values that other rules write, an answer can rest on this
 * frame's or the last frame's value, depending on the update order.
 */
#include "game/traffic/junction_rules.h"

#include "game/traffic/bot_ai.h"
#include "game/traffic/bot_playertrigger.h"
#include "game/traffic/point_next.h"
#include "game/traffic/traffic_rules.h"
#include "game/vehicle/driver_input.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/physics/collider.h"

namespace rh::game {

namespace {

// Each reference is looked up once (a lookup checks that its object still lives).
traffic_rules::waypoint_state State(const Ref<pointNext>& ref) {
  const pointNext* p = ref.get();
  // A reference that is not set gives the default state, so a rule can be used without filling in
  // all its waypoints.
  if (!p) return {};
  return {p->zanyat > 0, p->stop};
}

bool AnyBusy(const std::vector<Ref<pointNext>>& list) {
  for (const auto& ref : list)
    if (const pointNext* p = ref.get(); p && p->zanyat > 0) return true;
  return false;
}

bool Straight(const Ref<bot_playertrigger>& ref) {
  const bot_playertrigger* t = ref.get();
  return t && t->P;
}

pointNext* Own(Component& c) { return c.gameObject()->GetComponent<pointNext>(); }

}  // namespace

// --- player trigger ---

void bot_playertrigger::Set(bool l, bool p, bool r) {
  // OnTriggerStay repeats while the player is inside, so this keeps the telemetry to real changes.
  if (l == L && p == P && r == R) return;
  L = l;
  P = p;
  R = r;
  if (Telemetry::enabled())
    Telemetry::Event("traffic_ptrigger", {{"trigger", gameObject()->name()}, {"L", L}, {"P", P}, {"R", R}});
}

void bot_playertrigger::OnTriggerStay(Collider* other) {
  if (!other || !other->gameObject()->CompareTag("Player")) return;
  traffic_rules::trigger_flags f = traffic_rules::FlagsFor(driver_inputs::povor);
  Set(f.L, f.P, f.R);
}

void bot_playertrigger::OnTriggerExit(Collider* other) {
  if (!other || !other->gameObject()->CompareTag("Player")) return;
  Set(false, false, false);
}

// --- rules ---

template <class Rule>
void HoldingRule<Rule>::Start() {
  me = Own(*this);
}
template <class Rule>
void HoldingRule<Rule>::Update() {
  // Writes the answer every frame, false as well as true, so two holding rules on one waypoint
  // would overwrite each other. The cast calls the rule's own check without a virtual function.
  if (pointNext* p = me.get()) p->stop = static_cast<const Rule*>(this)->check();
}
// The template bodies are in this source file, so a new rule type needs its own line here or it
// will not link.
template class HoldingRule<bot_ifzanyat>;
template class HoldingRule<bot_turnleft>;
template class HoldingRule<bot_turnleft1x1>;
template class HoldingRule<bot_turnright1x1>;
template class HoldingRule<bot_turn_ustup_1x1>;

void bot_check_player_trigger::Start() { me = Own(*this); }
void bot_check_player_trigger::Update() {
  now = Straight(player_trigger);
  if (!me) return;
  // Sets stop again every frame while the player goes straight on, in case another rule cleared
  // it. It is cleared just once, when that ends, which leaves stop to other rules the rest of the
  // time.
  if (now) me->stop = true;
  if (now != old) {
    me->stop = now;
    old = now;
  }
}

bool bot_ifzanyat::check() const { return AnyBusy(ifzanyatstop); }

bool bot_turnleft::check() const {
  // The right lane alone is enough to hold the car; only when it does not is the oncoming side
  // looked at.
  if (checkright && traffic_rules::RightLaneHolds(State(vstr_right_end), State(vstr_right_start))) return true;
  return traffic_rules::LeftTurnHolds(State(vstr_left_end), State(vstr_left_start), checkvstrturn,
                                      vstr_turn ? vstr_turn->zanyat : 0, Straight(player_trigger));
}

bool bot_turnleft1x1::check() const {
  return traffic_rules::LeftTurnHolds(State(vstr_end), State(vstr_start), checkvstrturn,
                                      vstr_turn ? vstr_turn->zanyat : 0, Straight(player_trigger));
}

bool bot_turnright1x1::check() const {
  return traffic_rules::TurnRightHolds(State(vstr_end), State(vstr_start), Straight(player_trigger));
}

bool bot_turn_ustup_1x1::check() const {
  if (AnyBusy(ifzanyatstop)) return true;
  // A player going straight on or left holds the car from either side; one signalling right does
  // not.
  for (const auto* ref : {&left_player_trigger, &right_player_trigger})
    if (const bot_playertrigger* t = ref->get(); t && (t->P || t->L)) return true;
  return false;
}

// --- speed zones ---

void bot_SpeedSektor::OnTriggerEnter(Collider* other) {
  if (!other || !other->gameObject()->CompareTag("AI")) return;
  if (auto* ai = other->gameObject()->GetComponent<bot_AI>()) ai->maxSpeed = inspeed;
}

void bot_SpeedSektor::OnTriggerExit(Collider* other) {
  if (!other || !other->gameObject()->CompareTag("AI")) return;
  if (auto* ai = other->gameObject()->GetComponent<bot_AI>()) ai->maxSpeed = outspeed;
}

}  // namespace rh::game
