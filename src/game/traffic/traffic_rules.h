#pragma once
// The traffic rules without the scene: the spawn ring, the driver's target speed and command, the
// engine's torques, steering, the choice of link, and the junction and light rules. The
// components call these; the unit tables test them.
#include <cstdint>

#include "runtime/core/math.h"

namespace rh::game::traffic_rules {

// --- spawner ---
struct density {
  int32_t numb = 0;      // cars per pool
  int32_t distmin = 50;  // spawn ring, metres
  int32_t distmax = 100;
};
// From the traffic option (0 Low, 1 Medium, 2 High, other none); none at all in network play.
density DensityFor(int32_t bots, bool networkPlay);
// A car farther than distmax from the player is taken off the road (exactly distmax stays).
inline bool BeyondRing(float distance, int32_t distmax) { return distance > static_cast<float>(distmax); }
// A spawn waypoint strictly inside the ring.
inline bool InsideRing(float distance, int32_t distmin, int32_t distmax) {
  return distance > static_cast<float>(distmin) && distance < static_cast<float>(distmax);
}
// A spawn waypoint with a car of the same pool nearer than this is blocked, metres.
inline constexpr float kBlockRadius = 5;
// A car on the road this far behind a spawn waypoint in its lane blocks it too (it could not
// stop for a car placed in front of it), metres.
inline constexpr float kBlockBehind = 30;
// Whether a car at `offset` from a spawn waypoint facing `ahead` blocks it: nearer than
// kBlockRadius, or (when it is on the road) up to kBlockBehind behind it in the lane.
bool BlocksSpawn(const Vec3& offset, const Vec3& ahead, bool onRoad);

// --- driver ---
// Obstacle speed: 0 under 2 m, else 2.5 per metre; 999 with nothing seen.
float ObstacleSpeed(bool seen, float distance);
// Hold speed towards a held waypoint `d` metres away: 0 under 2 m, else 2 per metre; 999 when
// the waypoint is free.
float HoldSpeed(bool held, float d);
// The smaller of the two, at most the waypoint's limit (speedometer units).
float TargetSpeed(float obstacle, float hold, float maxspeed);

struct command {
  float Vertic = 0;
  bool stop = false;
};
// From the speed `s` (units), the target `o`, the full-throttle share and the rounded speed.
command Command(float s, float o, float defaultVer, int32_t spe);

// Steering towards a point in the car's frame (x right, z forward), height ignored: -1..1.
float Steering(float localX, float localZ);

// Links tried by the turn choice: the index 0 left, 1 straight, 2 right into the links array, and
// the `povor` that goes with it. `has` tells which links exist. -1 when none.
struct link_choice {
  int link = -1;   // 0 nextL, 1 nextP, 2 nextR
  int povor = 0;   // 1 left, 0 straight, 2 right
};
link_choice ChooseLink(int32_t viborpovor, const bool has[3]);

// --- engine ---
struct torques {
  float mottorq = 0, brktorq = 0;
  bool brakeLights() const { return brktorq != 0; }
};
torques EngineTorques(float V, int32_t spe, float mot, float brk);

// --- wheels ---
// Spin angle after a frame, kept within -360..360 (degrees).
float WheelSpin(float rot, float rpm, float dt, bool rightleft);
// The visible wheel's yaw: mirrored wheels (negative local x scale) steer the other way.
float WheelYaw(float startY, bool povorot, float steer, float localScaleX);

// --- junctions ---
struct waypoint_state {
  bool busy = false;  // zanyat > 0
  bool held = false;  // stop set
};
// The left-turn rule over the crossed lane's end E and start S, with the oncoming turn's count
// and the player's car going straight in the trigger. A car heading for E is in the crossing
// and always holds; a car heading for vstr_turn only excuses a busy start.
bool LeftTurnHolds(waypoint_state E, waypoint_state S, bool checkvstrturn, int32_t vstrTurnCount,
                   bool playerStraight);
// The right-lane rule of bot_turnleft.
bool RightLaneHolds(waypoint_state end, waypoint_state start);
// bot_turnright1x1: any car heading for the end or the start, or the player going straight.
bool TurnRightHolds(waypoint_state end, waypoint_state start, bool playerStraight);

// The player's indicator in a trigger: L, P, R.
struct trigger_flags {
  bool L = false, P = false, R = false;
  bool operator==(const trigger_flags&) const = default;
};
trigger_flags FlagsFor(int32_t povor);

// --- lights ---
// The phase at `time` for the bounds t1 < t2 < t3 < t4; exactly on a bound it keeps `last`.
int16_t LightPhase(float time, float t1, float t2, float t3, float t4, int16_t last);

}  // namespace rh::game::traffic_rules
