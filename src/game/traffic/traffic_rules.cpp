/*
 * Pure functions behind the traffic components: each result depends on the arguments alone, with
 * no scene access and no stored state. For a driver the chain runs from ObstacleSpeed and
 * HoldSpeed through TargetSpeed to Command, whose Vertic has the sign convention EngineTorques
 * expects. The value 999 stands for no limit, so the waypoint's own limit wins the minimum.
 */
#include "game/traffic/traffic_rules.h"

#include <algorithm>
#include <cmath>

namespace rh::game::traffic_rules {

density DensityFor(int32_t bots, bool networkPlay) {
  density d;
  switch (bots) {
    case 0: d = {3, 150, 300}; break;
    case 1: d = {5, 200, 400}; break;
    case 2: d = {8, 200, 400}; break;
    default: break;
  }
  // Only the count is cleared; the ring distances stay as chosen.
  if (networkPlay) d.numb = 0;
  return d;
}

bool BlocksSpawn(const Vec3& offset, const Vec3& ahead, bool onRoad) {
  if (Magnitude(offset) < kBlockRadius) return true;
  if (!onRoad) return false;
  const Vec3 flat = Normalized(Vec3(ahead.x, 0, ahead.z));
  // Dot and cross products with the flat heading split the offset into along and across. Facing
  // +z, a car at (1, 0, -20) gives along -20 and across 1, so it blocks; at (1, 0, 20) it is ahead
  // and does not.
  const float along = offset.x * flat.x + offset.z * flat.z;
  const float across = std::fabs(offset.x * flat.z - offset.z * flat.x);
  return along <= 0 && along > -kBlockBehind && across < 2;
}

float ObstacleSpeed(bool seen, float distance) {
  if (!seen) return 999;
  return distance < 2 ? 0 : 2.5f * distance;
}

float HoldSpeed(bool held, float d) {
  if (!held) return 999;
  return d < 2 ? 0 : 2 * d;
}

float TargetSpeed(float obstacle, float hold, float maxspeed) {
  return std::min(std::min(obstacle, hold), maxspeed);
}

command Command(float s, float o, float defaultVer, int32_t spe) {
  command c;
  // The tests run in order and later ones overwrite earlier ones. With o = 60, a speed of 58 and
  // defaultVer 0.5 give 0.1, 62 coasts, and 72 gives -1.
  if (s < o) c.Vertic = std::min((o - s) * 0.1f * defaultVer, defaultVer);
  if (s >= o) c.Vertic = 0;
  // Just below zero, so EngineTorques gives a rolling car almost no brake torque, yet brakeLights
  // sees a nonzero value.
  if (s >= 1.1f * o) c.Vertic = -1e-13f;
  if (s >= 1.2f * o) c.Vertic = std::max((o - s) * 0.1f, -1.0f);
  if (o == 0) {
    c.stop = true;
    // The command opposes the rolling direction, which EngineTorques turns into braking; at spe 0
    // the zero command yields the full holding brake.
    c.Vertic = spe >= 1 ? -1.0f : spe < 0 ? 1.0f : 0.0f;
  }
  return c;
}

float Steering(float localX, float localZ) {
  if (localZ > 0) {
    float d = std::sqrt(localX * localX + localZ * localZ);
    // The sine of the bearing times 1.2: the point (3, 4) gives 0.6 * 1.2 = 0.72. Points level
    // with or behind the car get full lock instead.
    return std::clamp(localX / d * 1.2f, -1.0f, 1.0f);
  }
  return localX > 0 ? 1.0f : -1.0f;
}

link_choice ChooseLink(int32_t viborpovor, const bool has[3]) {
  // Orders by choice: links (0 L, 1 P, 2 R) and the povor of each.
  static const int order[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
  static const int povorOf[3] = {1, 0, 2};
  int v = viborpovor >= 0 && viborpovor < 3 ? viborpovor : 0;
  // The first existing link in the row wins: choice 2 with only a left link tries 2, then 0, and
  // returns link 0 with povor 1.
  for (int k : order[v])
    if (has[k]) return {k, povorOf[k]};
  return {};
}

torques EngineTorques(float V, int32_t spe, float mot, float brk) {
  torques t;
  if (V > 0) {
    if (spe < 0) t.brktorq = brk * V;
    else t.mottorq = mot * V;
  }
  if (V < 0) {
    if (spe > 0) t.brktorq = -brk * V;
    else t.mottorq = mot * V;
  }
  if (spe == 0 && V == 0) t.brktorq = brk;
  return t;
}

float WheelSpin(float rot, float rpm, float dt, bool rightleft) {
  float step = rpm * 360.0f / 60.0f * dt;
  rot += rightleft ? -step : step;
  if (rot > 360) rot -= 360;
  if (rot < -360) rot += 360;
  return rot;
}

float WheelYaw(float startY, bool povorot, float steer, float localScaleX) {
  if (!povorot) return startY;
  return localScaleX > 0 ? startY + steer : startY - steer;
}

bool LeftTurnHolds(waypoint_state E, waypoint_state S, bool checkvstrturn, int32_t vstrTurnCount,
                   bool playerStraight) {
  if (E.busy) return true;
  // Cars at a held start are waiting, so they do not count as crossing.
  bool startInWay = S.busy && !S.held;
  if (startInWay && (!checkvstrturn || vstrTurnCount == 0)) return true;
  return playerStraight && !S.held;
}

bool RightLaneHolds(waypoint_state end, waypoint_state start) { return end.busy || (start.busy && !start.held); }

bool TurnRightHolds(waypoint_state end, waypoint_state start, bool playerStraight) {
  return end.busy || start.busy || playerStraight;
}

trigger_flags FlagsFor(int32_t povor) {
  switch (povor) {
    case 0: return {false, true, false};
    case 1: return {true, false, false};
    case 2: return {false, false, true};
    default: return {};
  }
}

int16_t LightPhase(float time, float t1, float t2, float t3, float t4, int16_t last) {
  // Strict bounds leave gaps: with t1 = 15, a time of exactly 15 keeps the last phase.
  if (0 < time && time < t1) return 0;
  if (t1 < time && time < t2) return 1;
  if (t2 < time && time < t3) return 2;
  if (t3 < time && time < t4) return 3;
  return last;
}

}  // namespace rh::game::traffic_rules
