/*
 * Drives one traffic car frame by frame. Update turns the target waypoint into a steering value,
 * hands over to the next waypoint when close enough, and then casts the sensor rays, which swing
 * with that steering. The nearest obstacle, a held waypoint and the speed limit give one target
 * speed, which becomes the Vertic that bot_engine reads. The zanyat counts are shared with the
 * spawner and the junction rules, so a claim on a waypoint has to be matched by one release.
 */
#include "game/traffic/bot_ai.h"

#include <cmath>

#include "game/traffic/bot_engine.h"
#include "game/traffic/bot_spawn.h"
#include "game/traffic/point_next.h"
#include "game/traffic/traffic_rules.h"
#include "game/vehicle/realspeed.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/random.h"
#include "runtime/core/time.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/collision.h"
#include "runtime/physics/rigidbody.h"

namespace rh::game {

namespace {

// last remembers the state asked for, so SetActive runs only on a change. It is updated even when
// there is no lamp object.
void SetLamp(Ref<GameObject>& lamp, bool on, bool& last) {
  if (on == last) return;
  last = on;
  if (lamp) lamp->SetActive(on);
}

}  // namespace

void bot_AI::Start() {
  // A random starting point in the rotation, so cars reaching the same waypoint do not all prefer
  // the same link.
  viborpovor = static_cast<int16_t>(Random::Range(0, 3));
  defaultVer = 0.5f + 0.1f * static_cast<float>(Random::Range(0, 5));
  SKRrealspeed = gameObject()->GetComponent<realspeed>();
  SKRrigidbody = gameObject()->GetComponent<Rigidbody>();
  SKRbot_engine = gameObject()->GetComponent<bot_engine>();
  // With povor at 0 this puts both lamps out: lastL_ and lastR_ start as true, so SetLamp sees a
  // change even if a lamp was left on in the template.
  Indicators(0);
}

float bot_AI::TargetDistance() const {
  if (!target) return 0;
  Vec3 p = target->pos;
  Vec3 here = transform().position();
  p.y = here.y;
  return Magnitude(p - here);
}

void bot_AI::MoveOn() {
  pointNext* from = target.get();
  const bool has[3] = {static_cast<bool>(from->nextL), static_cast<bool>(from->nextP), static_cast<bool>(from->nextR)};
  // Releases the old waypoint while it is still the target; the claim on the new one follows
  // below. If no link is chosen, target stays the same and the count goes down and up again,
  // ending unchanged.
  --from->zanyat;
  traffic_rules::link_choice c = traffic_rules::ChooseLink(viborpovor, has);
  const int16_t used = viborpovor;
  if (c.link >= 0) {
    pointNext* next = c.link == 0 ? from->nextL.get() : c.link == 1 ? from->nextP.get() : from->nextR.get();
    target = next;
    povor = c.povor;
  }
  // May reach 3 here; Update wraps it to 0 before the next choice.
  ++viborpovor;
  ++target->zanyat;
  maxSpeed = target->maxspeed;
  if (Telemetry::enabled() && c.link >= 0) {
    static const char* const kLink[3] = {"L", "P", "R"};
    Telemetry::Event("traffic_moveon", {{"car", gameObject()->name()},
                                        {"from", from->gameObject()->name()},
                                        {"to", target->gameObject()->name()},
                                        {"link", kLink[c.link]},
                                        {"viborpovor", used}});
  }
}

void bot_AI::Sensors() {
  prepyatstvie = false;
  Distprepyatstvie = 999;
  const Transform& t = transform();
  const Vec3 up = t.up(), right = t.right();
  // Turns the rays with the steering, so they look into the bend: Horizon 0.5 swings them 22.5
  // degrees, full lock 45.
  const Vec3 dir = AngleAxis(Horizon * 45.0f, up) * t.forward();
  const Vec3 origin = t.position() + Vec3(0, heigh, 0) + t.forward() * frontSensorStartPoint;
  const Physics::Ray rays[3] = {{origin, dir, sensorLength},
                                {origin + right * frontSensorSideDist, dir, sensorLength},
                                {origin - right * frontSensorSideDist, dir, sensorLength}};
  bool got[3];
  RaycastHit hits[3];
  Physics::RaycastMany(rays, 3, got, hits);
  for (int i = 0; i < 3; ++i) {
    if (!got[i]) continue;
    // Holds the hit of the last ray that struck something, a barrier included, so it need not be
    // the one behind Distprepyatstvie.
    hit = hits[i];
    if (hit.collider && hit.collider->gameObject()->CompareTag("barier")) continue;
    prepyatstvie = true;
    if (hit.distance < Distprepyatstvie) Distprepyatstvie = hit.distance;
  }
}

void bot_AI::Update() {
  if (!target) return;
  if (viborpovor >= 3) viborpovor = 0;
  // Steering towards the target at the car's own height.
  Vec3 p = target->pos;
  const Vec3 here = transform().position();
  p.y = here.y;
  // In the car's own space x is the sideways and z the forward offset, which is what Steering
  // works from.
  Vec3 local = transform().InverseTransformPoint(p);
  local.y = 0;
  float d = Magnitude(local);
  Horizon = traffic_rules::Steering(local.x, local.z);
  // A held waypoint stops the handover however close the car is, so the car keeps its claim and
  // waits until stop is cleared.
  if (d <= distFromPoint && !target->stop) {
    MoveOn();
    // Measures again to the new target, because HoldSpeed below pairs target->stop with d and both
    // must belong to the same waypoint.
    p = target->pos;
    p.y = here.y;
    local = transform().InverseTransformPoint(p);
    local.y = 0;
    d = Magnitude(local);
  }
  stop = false;
  Sensors();
  const float o = traffic_rules::TargetSpeed(traffic_rules::ObstacleSpeed(prepyatstvie, Distprepyatstvie),
                                             traffic_rules::HoldSpeed(target->stop, d), target->maxspeed);
  maxSpeed = o;
  const float s = SKRrealspeed ? SKRrealspeed->Speed : 0;
  const int32_t spe = SKRrealspeed ? SKRrealspeed->spe : 0;
  traffic_rules::command c = traffic_rules::Command(s, o, defaultVer, spe);
  Vertic = c.Vertic;
  stop = c.stop;
  Indicators(Time::Delta());
}

void bot_AI::Indicators(float dt) {
  if (povor != 0) {
    // povmigotch is 0 when a turn begins, so the lamp lights on the first frame of it. With both
    // times at 0.5 it is then lit for half a second and dark for half a second.
    if (povmigotch <= 0) {
      povormig = !povormig;
      povmigotch = povormig ? migtime1 : migtime2;
    }
    povmigotch -= dt;
  } else {
    povormig = false;
    povmigotch = 0;
  }
  SetLamp(PovorL, povormig && (povor == 1 || povor == 3), lastL_);
  SetLamp(PovorR, povormig && (povor == 2 || povor == 3), lastR_);
}

void bot_AI::OnCollisionEnter(const Collision& collision) {
  if (!Telemetry::enabled() || !collision.gameObject) return;
  // The object hit may be a part of a car, so tag, name and driver are taken from its root.
  GameObject* other = collision.gameObject->transform().root()->gameObject();
  std::string b;
  if (other->CompareTag("Player")) b = "Player";
  else if (other->CompareTag("AI") && other->GetComponent<bot_AI>()) {
    if (!(gameObject()->name() < other->name())) return;  // the other car reports this one
    b = other->name();
  } else {
    return;
  }
  const Vec3 point = collision.contacts.empty() ? transform().position() : collision.contacts[0].point;
  const std::string j = bot_spawn::JunctionAt(point);
  const auto r = [](float x) { return std::round(x * 100) / 100; };
  Telemetry::Event("traffic_contact", {{"a", gameObject()->name()},
                                       {"b", b},
                                       {"point", {r(point.x), r(point.y), r(point.z)}},
                                       {"junction", j.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(j)}});
}

}  // namespace rh::game
