// What the traffic subsystem adds to the generated scenes: the lane waypoints of the town, laid
// out from the road network (lanes, their movements through each junction and the stop lines),
// the junction rules and player triggers, the traffic lights' cycles, the spawner with its car
// models, and the traffic car templates with their meshes, materials and engine sound.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "world/mesh_builder.h"
#include "world/scene_parts.h"
#include "world/scenes.h"

namespace rh::world {

namespace {

// --- lane layout (metres, speedometer units) ---
constexpr float kSpacing = 5;          // between lane waypoints
constexpr float kExitOffset = 9;       // a movement's exit waypoint into the next lane
constexpr float kStopBack = 4;         // the stop waypoint before the stop line
// A movement's gate waypoint before the stop line: a car held there stops about 2 m short of it,
// so the longest van stands with its nose at the line, clear of the paths across the junction.
constexpr float kGateBack = 1.7f;
constexpr float kSecondGate = 1.0f;    // a left turn's second gate past the first
constexpr float kRightOutward = 0.6f;  // right-turn waypoints away from it
constexpr float kLeftOutward = 0.8f;   // left-turn waypoints, in the middle of the curve
constexpr float kPi = 3.14159265f;
constexpr float kApproachLeg = 45;     // the last leg before the stop waypoint: cars on it count
constexpr float kSpawnClear = 30;      // spawn waypoints this far from either lane end
// The fastest a traffic car drives: seeing a standing car at 2.5 speed units per metre of gap
// ahead, it brakes fully from a third of its speed in metres, and the tyres give some 7.5 m/s²;
// from the road between the towns' 90 it would run into it.
constexpr float kTopSpeed = 70;
constexpr float kApproachSpeed = 25;   // towards a stop waypoint (held by lights and rules)
constexpr float kStraightSpeed = 30;   // through a junction
constexpr float kLeftSpeed = 18;
constexpr float kRightSpeed = 12;
constexpr float kExitSpeed = 30;
constexpr float kLateral = 3.5f;       // m/s² allowed in curves of the open road
constexpr float kTriggerLength = 25;   // player triggers over the last metres of an approach
constexpr float kWaypointLift = 0.25f; // waypoints (and cars placed there) above the road

struct Waypoint {
  std::string name;
  Vec3 pos{0};
  float yaw = 0;
  std::string tag = "Point";
  float maxspeed = 60;
  int link[3] = {-1, -1, -1};  // nextL, nextP, nextR
  ojson rules = ojson::array();
};

struct Movement {
  int from = -1, to = -1;  // lanes
  Turn turn = Turn::Straight;
  std::vector<int> points;  // path waypoints: the gates where rules hold, then the path
  int gates = 1;            // left turns have a second gate, for the opposite left turn
  int exit = -1;
};

// The approach of one incoming lane to a junction.
struct Approach {
  int lane = -1;
  Vec3 heading{0};
  int movement[3] = {-1, -1, -1};  // left, straight, right
  int trigger = -1;                // index into the player triggers
};

struct Layout {
  std::vector<Waypoint> points;
  std::vector<Movement> movements;
  std::map<int, std::vector<int>> laneWaypoints;  // lane -> waypoints in order, stop last
  std::map<int, int> laneExitStart;               // lane -> its first regular waypoint
  std::vector<ojson> triggers;                    // player trigger objects
};

float Length(const std::vector<Vec3>& pts, std::vector<float>* acc) {
  acc->assign(1, 0.0f);
  for (size_t k = 1; k < pts.size(); ++k) {
    Vec3 d = pts[k] - pts[k - 1];
    d.y = 0;
    acc->push_back(acc->back() + Magnitude(d));
  }
  return acc->back();
}

// Point and heading at distance s along a polyline.
Vec3 At(const std::vector<Vec3>& pts, const std::vector<float>& acc, float s, Vec3* dir) {
  size_t k = 1;
  while (k + 1 < pts.size() && acc[k] < s) ++k;
  float seg = std::max(acc[k] - acc[k - 1], 1e-4f);
  float t = std::clamp((s - acc[k - 1]) / seg, 0.0f, 1.0f);
  Vec3 d = pts[k] - pts[k - 1];
  d.y = 0;
  if (dir) *dir = Normalized(d);
  return pts[k - 1] + (pts[k] - pts[k - 1]) * t;
}

float YawOf(const Vec3& dir) { return std::atan2(dir.x, dir.z) * kRad2Deg; }
Vec3 RightOf(const Vec3& h) { return Vec3(h.z, 0, -h.x); }

// Curve radius at s from the heading change over a few metres either side.
float RadiusAt(const std::vector<Vec3>& pts, const std::vector<float>& acc, float s) {
  const float span = 6;
  Vec3 a, b;
  At(pts, acc, std::max(0.0f, s - span), &a);
  At(pts, acc, std::min(acc.back(), s + span), &b);
  float turn = std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f));
  return turn < 1e-4f ? 1e9f : 2 * span / turn;
}

int AddPoint(Layout& l, Waypoint w) {
  l.points.push_back(std::move(w));
  return static_cast<int>(l.points.size()) - 1;
}

const char* TurnLetter(Turn t) { return t == Turn::Left ? "L" : t == Turn::Right ? "R" : "P"; }
int LinkOf(Turn t) { return t == Turn::Left ? 0 : t == Turn::Right ? 2 : 1; }

void LayLanes(const RoadNetwork& net, Layout& l) {
  for (const Lane& lane : net.lanes) {
    std::vector<float> acc;
    const float len = Length(lane.points, &acc);
    const bool open = net.roads[static_cast<size_t>(lane.road)].kind == "intercity";
    std::vector<int>& list = l.laneWaypoints[lane.id];
    const float last = len - kStopBack - kApproachLeg;
    const float spacing = open ? 2 * kSpacing : kSpacing;
    int spawn = 0;
    for (float s = kExitOffset + spacing; s <= last + 1e-3f; s += spacing) {
      Vec3 dir;
      Waypoint w;
      w.name = "L" + std::to_string(lane.id) + "_" + std::to_string(list.size());
      w.pos = At(lane.points, acc, s, &dir) + Vec3(0, kWaypointLift, 0);
      w.yaw = YawOf(dir);
      const float r = RadiusAt(lane.points, acc, s);
      w.maxspeed = std::min({lane.speedLimit, kTopSpeed, std::floor(4.1f * std::sqrt(kLateral * r))});
      if (s >= kSpawnClear && s <= len - kSpawnClear && r > 150) w.tag = (spawn++ % 2 == 0) ? "Point1" : "Point2";
      list.push_back(AddPoint(l, std::move(w)));
    }
    Vec3 dir;
    Waypoint stop;
    stop.name = "L" + std::to_string(lane.id) + "_" + std::to_string(list.size());
    stop.pos = At(lane.points, acc, len - kStopBack, &dir) + Vec3(0, kWaypointLift, 0);
    stop.yaw = YawOf(dir);
    stop.maxspeed = std::min(lane.speedLimit, kApproachSpeed);
    list.push_back(AddPoint(l, std::move(stop)));
    for (size_t k = 0; k + 1 < list.size(); ++k) l.points[static_cast<size_t>(list[k])].link[1] = list[k + 1];
  }
}

Vec3 ArrivalHeading(const Lane& lane) {
  const Vec3& a = lane.points[lane.points.size() - 2];
  const Vec3& b = lane.points.back();
  return Normalized(Vec3(b.x - a.x, 0, b.z - a.z));
}

// The lanes that give way where they end: at a junction without lights the through road has
// priority (the two opposite arms of a T junction, the east-west road of a crossing).
std::set<int> GiveWayLanes(const RoadNetwork& net) {
  std::set<int> out;
  for (const Junction& j : net.junctions) {
    if (j.trafficLight || j.incoming.size() < 3) continue;
    for (int laneId : j.incoming) {
      const Vec3 h = ArrivalHeading(net.lanes[static_cast<size_t>(laneId)]);
      bool major = std::fabs(h.x) > std::fabs(h.z);
      if (j.incoming.size() == 3) {
        major = false;
        for (int other : j.incoming)
          if (glm::dot(ArrivalHeading(net.lanes[static_cast<size_t>(other)]), -h) > 0.7f) major = true;
      }
      if (!major) out.insert(laneId);
    }
  }
  return out;
}

// Interior waypoints of a movement's path (turns pushed a little to the outside of the curve,
// as the driver cuts corners), then its exit waypoint on the next lane.
void LayMovements(const RoadNetwork& net, const std::set<int>& giveWay, Layout& l) {
  for (const Lane& lane : net.lanes) {
    for (const LaneLink& link : lane.next) {
      if (link.turn == Turn::Back || link.path.size() < 2) continue;
      Movement m;
      m.from = lane.id;
      m.to = link.lane;
      m.turn = link.turn;
      std::vector<float> acc;
      const float len = Length(link.path, &acc);
      const std::vector<float> fractions = link.turn == Turn::Straight ? std::vector<float>{0.5f}
                                           : link.turn == Turn::Left   ? std::vector<float>{0.3f, 0.7f, 1.0f}
                                                                       : std::vector<float>{0.5f};
      const Vec3 a = Normalized(link.path[1] - link.path[0]), b = Normalized(link.path.back() - link.path[link.path.size() - 2]);
      const std::string base = "L" + std::to_string(lane.id) + "_" + TurnLetter(link.turn) + std::to_string(link.lane) + "_";
      const float speed = link.turn == Turn::Straight ? kStraightSpeed : link.turn == Turn::Left ? kLeftSpeed : kRightSpeed;
      // Straight on where nothing holds it (lights hold the stop waypoint, the through road of a
      // junction without lights has priority) a car drives from its stop waypoint to the exit in
      // one line: the rules that watch it see it heading for the stop waypoint or the exit all
      // the way through the crossing.
      const bool crossing = lane.to >= 0 && net.junctions[static_cast<size_t>(lane.to)].incoming.size() >= 3;
      const bool free = link.turn == Turn::Straight && crossing && !giveWay.count(lane.id);
      // The gate at the stop line, where the junction rules hold the movement: a car waiting
      // for it stands before the crossing.
      if (!free) {
        Waypoint gate;
        gate.name = base + "0";
        gate.pos = link.path[0] - a * kGateBack + Vec3(0, kWaypointLift, 0);
        gate.yaw = YawOf(a);
        gate.maxspeed = speed;
        m.points.push_back(AddPoint(l, std::move(gate)));
        if (link.turn == Turn::Left) {
          Waypoint second = l.points[static_cast<size_t>(m.points[0])];
          second.name = base + "1";
          second.pos += a * kSecondGate;
          m.points.push_back(AddPoint(l, std::move(second)));
          m.gates = 2;
        }
        for (size_t k = 0; k < fractions.size(); ++k) {
          Vec3 dir;
          Waypoint w;
          w.name = base + std::to_string(k + static_cast<size_t>(m.gates));
          Vec3 p = At(link.path, acc, fractions[k] * len, &dir);
          if (link.turn != Turn::Straight) {
            // Right turns a little outward: the driver cuts the corner towards the kerb.
            Vec3 out = Normalized(a - b);
            if (link.turn == Turn::Right) p += out * kRightOutward;
            // Left turns too, most at the middle of the curve: a car cutting it passes the
            // oncoming lane's stop line.
            if (link.turn == Turn::Left) p += out * (kLeftOutward * std::sin(fractions[k] * kPi));
          }
          w.pos = p + Vec3(0, kWaypointLift, 0);
          w.yaw = YawOf(dir);
          w.maxspeed = speed;
          m.points.push_back(AddPoint(l, std::move(w)));
        }
      } else {
        m.gates = 0;
      }
      const Lane& next = net.lanes[static_cast<size_t>(link.lane)];
      std::vector<float> nacc;
      Length(next.points, &nacc);
      Vec3 dir;
      Waypoint x;
      x.name = base + "x";
      x.pos = At(next.points, nacc, kExitOffset, &dir) + Vec3(0, kWaypointLift, 0);
      x.yaw = YawOf(dir);
      x.maxspeed = std::min(next.speedLimit, kExitSpeed);
      m.exit = AddPoint(l, std::move(x));
      // Links: stop -> path -> exit by the movement's own turn, then straight on into the lane.
      const int turnLink = LinkOf(link.turn);
      int prev = l.laneWaypoints[lane.id].back();
      for (int p : m.points) {
        l.points[static_cast<size_t>(prev)].link[turnLink] = p;
        prev = p;
      }
      l.points[static_cast<size_t>(prev)].link[turnLink] = m.exit;
      l.points[static_cast<size_t>(m.exit)].link[turnLink] = l.laneWaypoints[next.id].front();
      l.movements.push_back(std::move(m));
    }
  }
}

std::string PathOf(const Layout& l, int point) { return "Traffic/" + l.points[static_cast<size_t>(point)].name; }
ojson WpRef(const Layout& l, int point) { return point < 0 ? ojson(nullptr) : ojson(PathOf(l, point)); }

int StopOf(const Layout& l, int lane) { return l.laneWaypoints.at(lane).back(); }

// The waypoints a car heads for only while it moves through the junction (not where it waits).
std::vector<int> Moving(const Layout& l, int movement) {
  std::vector<int> v;
  if (movement < 0) return v;
  const Movement& m = l.movements[static_cast<size_t>(movement)];
  v.assign(m.points.begin() + m.gates, m.points.end());
  v.push_back(m.exit);
  return v;
}
// From the second gate on (where a left turn has passed its first rule).
std::vector<int> PastFirstGate(const Layout& l, int movement) {
  const Movement& m = l.movements[static_cast<size_t>(movement)];
  std::vector<int> v(m.points.begin() + 1, m.points.end());
  v.push_back(m.exit);
  return v;
}
std::vector<int> All(const Layout& l, int movement) {
  std::vector<int> v;
  if (movement < 0) return v;
  const Movement& m = l.movements[static_cast<size_t>(movement)];
  v = m.points;
  v.push_back(m.exit);
  return v;
}

ojson RefList(const Layout& l, const std::vector<int>& points) {
  ojson a = ojson::array();
  for (int p : points) a.push_back(WpRef(l, p));
  return a;
}

std::string TriggerPath(const Layout& l, const Approach* a) {
  (void)l;
  return a && a->trigger >= 0 ? "Traffic/PT_" + std::to_string(a->lane) : std::string();
}
ojson TriggerRef(const Layout& l, const Approach* a) {
  std::string p = TriggerPath(l, a);
  return p.empty() ? ojson(nullptr) : ojson(p);
}

int AddTrigger(const RoadNetwork& net, Layout& l, int laneId) {
  const Lane& lane = net.lanes[static_cast<size_t>(laneId)];
  std::vector<float> acc;
  const float len = Length(lane.points, &acc);
  const float length = std::min(kTriggerLength, len * 0.5f);
  Vec3 dir;
  Vec3 p = At(lane.points, acc, len - length * 0.5f, &dir);
  ojson t = Object("PT_" + std::to_string(laneId), p - Vec3(0, 0.5f, 0), Vec3(0, YawOf(dir), 0));
  t["components"].push_back(Trigger(Vec3(net.laneWidth - 0.2f, 3.5f, length)));
  t["components"].push_back(Component("bot_playertrigger", ojson::object()));
  l.triggers.push_back(std::move(t));
  return static_cast<int>(l.triggers.size()) - 1;
}

void AddRule(Layout& l, int movement, ojson rule, int gate = 0) {
  if (movement < 0) return;
  l.points[static_cast<size_t>(l.movements[static_cast<size_t>(movement)].points[static_cast<size_t>(gate)])].rules.push_back(std::move(rule));
}

// The second gate of a left turn, just short of the stop line. The two opposite left turns meet
// in the middle of the junction: the one from the lower lane goes first. It waits only for the
// other one under way; the other waits also while it is at its second gate. On the through road
// of a junction without lights the left turn waits here too while the oncoming right turn, which
// goes into the same lane, is on its way round the corner (the rule at the first gate sees it
// only at the oncoming stop waypoint and at its exit).
void SecondGate(Layout& l, const Approach& a, const Approach* opp, bool giveWayToRight) {
  if (!opp || a.movement[0] < 0) return;
  std::vector<int> list;
  if (opp->movement[0] >= 0) list = a.lane < opp->lane ? Moving(l, opp->movement[0]) : PastFirstGate(l, opp->movement[0]);
  if (giveWayToRight)
    for (int p : All(l, opp->movement[2])) list.push_back(p);
  if (!list.empty()) AddRule(l, a.movement[0], Component("bot_ifzanyat", {{"ifzanyatstop", RefList(l, list)}}), 1);
}

// Junction rules: lights split the two axes by phase; within an axis a left turn gives way to
// the oncoming lane and the oncoming right turn gives way to a left turn under way. Without
// lights the through road has priority: its left turns give way to oncoming traffic, the side
// road gives way to the through road (and to the player's car there).
void LayJunctionRules(const RoadNetwork& net, const std::set<int>& giveWay, Layout& l) {
  for (const Junction& j : net.junctions) {
    std::vector<Approach> ap;
    for (int laneId : j.incoming) {
      const Lane& lane = net.lanes[static_cast<size_t>(laneId)];
      Approach a;
      a.lane = laneId;
      a.heading = ArrivalHeading(lane);
      for (size_t k = 0; k < l.movements.size(); ++k)
        if (l.movements[k].from == laneId) a.movement[LinkOf(l.movements[k].turn)] = static_cast<int>(k);
      ap.push_back(a);
    }
    if (ap.size() < 3) continue;  // a bend: nothing crosses
    for (Approach& a : ap) a.trigger = AddTrigger(net, l, a.lane);
    auto find = [&](const Vec3& heading) -> const Approach* {
      for (const Approach& a : ap)
        if (glm::dot(a.heading, heading) > 0.7f) return &a;
      return nullptr;
    };
    auto major = [&](const Approach& a) { return !giveWay.count(a.lane); };
    for (const Approach& a : ap) {
      const Approach* opp = find(-a.heading);
      const Approach* fromLeft = find(RightOf(a.heading));
      const Approach* fromRight = find(-RightOf(a.heading));
      const int L = a.movement[0], S = a.movement[1], R = a.movement[2];
      SecondGate(l, a, opp, !j.trafficLight && major(a));
      if (j.trafficLight) {
        if (L >= 0 && opp) {
          const int turn = opp->movement[2] >= 0 ? l.movements[static_cast<size_t>(opp->movement[2])].points.front() : -1;
          AddRule(l, L, Component("bot_turnleft1x1", {{"vstr_end", WpRef(l, opp->movement[1] >= 0 ? l.movements[static_cast<size_t>(opp->movement[1])].exit : -1)},
                                                      {"vstr_start", WpRef(l, StopOf(l, opp->lane))},
                                                      {"checkvstrturn", turn >= 0},
                                                      {"vstr_turn", WpRef(l, turn)},
                                                      {"player_trigger", TriggerRef(l, opp)}}));
        }
        // The right turn gives way to the oncoming left turn from the moment it passes its
        // first gate (both go into the same lane).
        if (R >= 0 && opp && opp->movement[0] >= 0)
          AddRule(l, R, Component("bot_ifzanyat", {{"ifzanyatstop", RefList(l, PastFirstGate(l, opp->movement[0]))}}));
        continue;
      }
      if (major(a)) {
        if (L >= 0 && opp) {
          const int oppS = opp->movement[1] >= 0 ? l.movements[static_cast<size_t>(opp->movement[1])].exit : -1;
          if (opp->movement[2] >= 0)
            AddRule(l, L, Component("bot_turnleft", {{"vstr_left_end", WpRef(l, oppS)},
                                                     {"vstr_left_start", WpRef(l, StopOf(l, opp->lane))},
                                                     {"checkright", true},
                                                     {"vstr_right_end", WpRef(l, l.movements[static_cast<size_t>(opp->movement[2])].exit)},
                                                     {"vstr_right_start", WpRef(l, StopOf(l, opp->lane))},
                                                     {"checkvstrturn", false},
                                                     {"vstr_turn", nullptr},
                                                     {"player_trigger", TriggerRef(l, opp)}}));
          else
            AddRule(l, L, Component("bot_turnleft1x1", {{"vstr_end", WpRef(l, oppS)},
                                                        {"vstr_start", WpRef(l, StopOf(l, opp->lane))},
                                                        {"checkvstrturn", false},
                                                        {"vstr_turn", nullptr},
                                                        {"player_trigger", TriggerRef(l, opp)}}));
        }
        continue;
      }
      // A side road: everything on the through road first.
      std::vector<int> through;
      for (const Approach& m : ap) {
        if (!major(m)) continue;
        through.push_back(StopOf(l, m.lane));
        for (int mv : m.movement)
          for (int p : All(l, mv)) through.push_back(p);
      }
      for (int mv : {L, S}) {
        if (mv < 0) continue;
        std::vector<int> list = through;
        if (opp) {
          // The oncoming straight and right turn go before a left turn: it waits for them from
          // their gates on; they wait only for a left turn under way.
          const std::vector<int> cross = mv == L ? All(l, opp->movement[1]) : Moving(l, opp->movement[0]);
          list.insert(list.end(), cross.begin(), cross.end());
          if (mv == L)
            for (int p : All(l, opp->movement[2])) list.push_back(p);
        }
        AddRule(l, mv, Component("bot_turn_ustup_1x1", {{"ifzanyatstop", RefList(l, list)},
                                                        {"left_player_trigger", TriggerRef(l, fromLeft)},
                                                        {"right_player_trigger", TriggerRef(l, fromRight)}}));
      }
      if (R >= 0 && fromLeft) {
        const int leftS = fromLeft->movement[1];
        if (!opp) {
          AddRule(l, R, Component("bot_turnright1x1", {{"vstr_end", WpRef(l, leftS >= 0 ? l.movements[static_cast<size_t>(leftS)].exit : -1)},
                                                       {"vstr_start", WpRef(l, StopOf(l, fromLeft->lane))},
                                                       {"player_trigger", TriggerRef(l, fromLeft)}}));
        } else {
          std::vector<int> list{StopOf(l, fromLeft->lane)};
          for (int p : All(l, leftS)) list.push_back(p);
          for (int p : Moving(l, opp->movement[0])) list.push_back(p);
          AddRule(l, R, Component("bot_ifzanyat", {{"ifzanyatstop", RefList(l, list)}}));
          // The player going straight on the through road from the left holds the merge too.
          AddRule(l, R, Component("bot_check_player_trigger", {{"player_trigger", TriggerRef(l, fromLeft)}}));
        }
      }
    }
  }
}

// The lights: approach 1 is light group 1 of the junction, approach 2 group 2; o1..o4 the
// lamps of the four phases.
void LayLights(const RoadNetwork& net, const Layout& l, SceneDocs& scenes) {
  for (const Junction& j : net.junctions) {
    if (!j.trafficLight) continue;
    ojson* group = FindObject(scenes.town, "TrafficLights/Svetofor_" + j.name);
    if (!group) continue;
    ojson pnt[2] = {ojson::array(), ojson::array()};
    ojson lamps[2][3] = {{ojson::array(), ojson::array(), ojson::array()}, {ojson::array(), ojson::array(), ojson::array()}};
    for (const SignalPost& s : j.lights) {
      const int g = s.group == 2 ? 1 : 0;
      pnt[g].push_back(WpRef(l, StopOf(l, s.lane)));
      const std::string head = "TrafficLights/Svetofor_" + j.name + "/head_" + std::to_string(s.lane) + "/";
      const char* names[3] = {"red", "yellow", "green"};
      for (int k = 0; k < 3; ++k) lamps[g][k].push_back(head + names[k]);
    }
    auto join = [](const ojson& a, const ojson& b) {
      ojson r = a;
      for (const auto& x : b) r.push_back(x);
      return r;
    };
    // Red, yellow, green = 0, 1, 2.
    (*group)["components"].push_back(Component("Svetofor", {{"t1", 15},
                                                             {"t2", 18},
                                                             {"t3", 33},
                                                             {"t4", 36},
                                                             {"o1", join(lamps[0][2], lamps[1][0])},
                                                             {"o2", join(lamps[0][1], lamps[1][0])},
                                                             {"o3", join(lamps[0][0], lamps[1][2])},
                                                             {"o4", join(lamps[0][0], lamps[1][1])},
                                                             {"pnt1", pnt[0]},
                                                             {"pnt2", pnt[1]}}));
  }
}

// --- traffic cars ---

struct CarModel {
  const char* name;
  float length, width;
  float bodyHeight;                 // the lower body, from 0.3 m up
  float cabinFrom, cabinTo, cabinHeight;  // along z (from the centre), on the body
  float mass;                       // kg, on the scale of the player's cars
  float wheelBase;
  bool bed;                         // a pickup's open bed behind the cab
};

const CarModel kModels[] = {
    {"hatchback", 3.9f, 1.7f, 0.65f, -1.75f, 0.5f, 0.6f, 110, 2.45f, false},
    {"saloon", 4.5f, 1.78f, 0.62f, -1.2f, 0.9f, 0.6f, 130, 2.7f, false},
    {"estate", 4.6f, 1.78f, 0.65f, -2.1f, 0.9f, 0.62f, 135, 2.7f, false},
    {"van", 4.9f, 1.9f, 1.45f, -2.3f, 1.3f, 0.3f, 190, 3.0f, false},
    {"pickup", 5.0f, 1.85f, 0.75f, -0.1f, 1.3f, 0.75f, 170, 3.0f, true},
};

struct Paint {
  const char* name;
  Color color;
};
const Paint kPaints[] = {{"red", {0.72f, 0.1f, 0.08f, 1}}, {"white", {0.88f, 0.88f, 0.86f, 1}},
                         {"blue", {0.12f, 0.25f, 0.62f, 1}}, {"silver", {0.6f, 0.62f, 0.64f, 1}},
                         {"green", {0.14f, 0.42f, 0.2f, 1}}, {"yellow", {0.85f, 0.68f, 0.1f, 1}}};
// Two paints per model, and the weights of the ten templates (vans and pickups a little rarer).
const int kModelPaints[5][2] = {{0, 3}, {2, 1}, {4, 3}, {1, 5}, {3, 0}};
const int kWeights[5] = {3, 3, 2, 1, 1};

constexpr float kWheelRadius = 0.32f;
constexpr float kSuspension = 0.2f;

void Box(MeshBuilder& m, int sub, Vec3 base, Vec3 size, int top) {
  MeshBuilder::Box b;
  b.base = base;
  b.size = size;
  b.side = sub;
  b.top = top;
  b.bottom = true;
  m.AddBox(b);
}

MeshData BodyMesh(const CarModel& c) {
  MeshBuilder m(3);  // paint, glass, dark
  const float bodyBase = 0.3f;
  Box(m, 0, Vec3(0, bodyBase, 0), Vec3(c.width, c.bodyHeight, c.length), 0);
  const float cabLen = c.cabinTo - c.cabinFrom, cabMid = (c.cabinTo + c.cabinFrom) * 0.5f;
  const float top = bodyBase + c.bodyHeight;
  Box(m, 1, Vec3(0, top, cabMid), Vec3(c.width * 0.9f, c.cabinHeight, cabLen), -1);
  Box(m, 0, Vec3(0, top + c.cabinHeight, cabMid), Vec3(c.width * 0.92f, 0.06f, cabLen + 0.04f), 0);
  if (c.bed) Box(m, 2, Vec3(0, top - 0.02f, (c.cabinFrom - c.length * 0.5f) * 0.5f - 0.05f),
                 Vec3(c.width * 0.86f, 0.04f, -c.cabinFrom - c.length * 0.5f - 0.2f), 2);
  for (float end : {1.0f, -1.0f})
    Box(m, 2, Vec3(0, bodyBase - 0.05f, end * (c.length * 0.5f + 0.05f)), Vec3(c.width, 0.22f, 0.12f), 2);
  Box(m, 2, Vec3(0, bodyBase + c.bodyHeight * 0.3f, c.length * 0.5f + 0.005f), Vec3(c.width * 0.45f, c.bodyHeight * 0.35f, 0.02f), 2);
  return m.Take();
}

// Small lamp boxes at the given points (one mesh per lamp object).
MeshData LampMesh(const std::vector<Vec3>& at, Vec3 size) {
  MeshBuilder m(1);
  for (const Vec3& p : at) Box(m, 0, p - Vec3(0, size.y * 0.5f, 0), size, 0);
  return m.Take();
}

// A wheel: a cylinder along z (its axle); the template turns it across the car.
MeshData WheelMesh() {
  MeshBuilder m(2);
  const int n = 16;
  const float hw = 0.11f, r = kWheelRadius;
  for (int i = 0; i < n; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / n, a1 = 2 * kPi * static_cast<float>(i + 1) / n;
    Vec3 p0(std::cos(a0) * r, std::sin(a0) * r, 0), p1(std::cos(a1) * r, std::sin(a1) * r, 0);
    const Vec3 q[4] = {p0 - Vec3(0, 0, hw), p1 - Vec3(0, 0, hw), p1 + Vec3(0, 0, hw), p0 + Vec3(0, 0, hw)};
    const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.Quad(0, q, uv, Normalized(p0 + p1));
    for (float side : {-1.0f, 1.0f}) {
      const Vec3 z(0, 0, side * hw);
      const Vec3 t[3] = {z, p0 + z, p1 + z};
      const Vec2 tuv[3] = {{0.5f, 0.5f}, {0, 0}, {1, 0}};
      m.Triangle(i % 4 == 0 ? 0 : 1, t, tuv, Vec3(0, 0, side));
    }
  }
  return m.Take();
}

std::string CarTemplateName(int model, int paint) {
  return std::string("bot_") + kModels[model].name + "_" + kPaints[kModelPaints[model][paint]].name;
}

ojson Child(const std::string& name, const Vec3& pos, const Vec3& euler = Vec3(0)) { return Object(name, pos, euler); }

ojson CarTemplate(int model, int paint) {
  const CarModel& c = kModels[model];
  const std::string paintMat = std::string("traffic_paint_") + kPaints[kModelPaints[model][paint]].name;
  ojson root = Object(CarTemplateName(model, paint), Vec3(0));
  root["tag"] = "AI";
  AddRenderer(root, std::string("meshes/traffic_") + c.name + ".mesh", {paintMat, "traffic_glass", "traffic_dark"}, true, false);
  // Each car made from the template takes one body colour of a list (the paint is its first
  // material), so the town's traffic comes in mixed colours.
  ojson colours = ojson::array();
  for (const Color& k : {Color(0.8f, 0.1f, 0.08f, 1), Color(0.92f, 0.92f, 0.9f, 1), Color(0.1f, 0.1f, 0.12f, 1),
                         Color(0.62f, 0.64f, 0.67f, 1), Color(0.1f, 0.25f, 0.6f, 1), Color(0.12f, 0.42f, 0.2f, 1),
                         Color(0.9f, 0.75f, 0.15f, 1), Color(0.45f, 0.12f, 0.15f, 1), Color(0.35f, 0.55f, 0.75f, 1),
                         Color(0.55f, 0.45f, 0.32f, 1)})
    colours.push_back(J(k));
  root["components"].push_back(Component("random_color", {{"body", ojson::array({"."})}, {"col", colours}}));
  const float halfL = c.length * 0.5f;
  // Speed sensor first, so the driver reads this frame's rounded speed.
  root["components"].push_back(Component("Rigidbody", {{"mass", c.mass}, {"drag", 0.01}, {"angularDrag", 0.1}}));
  root["components"].push_back(Component("BoxCollider", {{"center", J(Vec3(0, 0.3f + c.bodyHeight * 0.5f, 0))},
                                                         {"size", J(Vec3(c.width, c.bodyHeight, c.length))}}));
  const float cabLen = c.cabinTo - c.cabinFrom;
  root["components"].push_back(Component("BoxCollider", {{"center", J(Vec3(0, 0.3f + c.bodyHeight + c.cabinHeight * 0.5f, (c.cabinTo + c.cabinFrom) * 0.5f))},
                                                         {"size", J(Vec3(c.width * 0.9f, c.cabinHeight, cabLen))}}));
  root["components"].push_back(Component("realspeed", ojson::object()));
  // Stopping from the top speed (17 m/s) behind a standing car at about 7.5 m/s² takes some
  // 19 m; full braking starts 23 m short of it and the rays reach 26 m. Pulling away at 2.5 m/s².
  const float brk = 7.0f * c.mass * kWheelRadius / 4;
  const float mot = 2.5f * c.mass * kWheelRadius / (2 * 0.7f);
  root["components"].push_back(Component("bot_AI", {{"distFromPoint", 3.5},
                                                    {"heigh", 0.8},
                                                    {"sensorLength", 26},
                                                    {"frontSensorStartPoint", Round3(halfL + 0.3f)},
                                                    {"frontSensorSideDist", Round3(c.width * 0.5f)},
                                                    {"PovorL", "./PovorL"},
                                                    {"PovorR", "./PovorR"}}));
  root["components"].push_back(Component("bot_engine", {{"com", "./com"}, {"stopsign", "./stop"}, {"mot", Round3(mot)}, {"brk", Round3(brk)}}));
  root["children"].push_back(Child("com", Vec3(0, 0.35f, 0.05f)));
  // Indicators at the four corners, brake lamps at the back.
  for (int side = 0; side < 2; ++side) {
    ojson lamp = Child(side == 0 ? "PovorL" : "PovorR", Vec3(0));
    lamp["active"] = false;
    AddRenderer(lamp, side == 0 ? "meshes/traffic_povorL_" + std::string(c.name) + ".mesh" : "meshes/traffic_povorR_" + std::string(c.name) + ".mesh",
                {"lamp_yellow"}, false, false);
    root["children"].push_back(std::move(lamp));
  }
  ojson stop = Child("stop", Vec3(0));
  stop["active"] = false;
  AddRenderer(stop, std::string("meshes/traffic_stop_") + c.name + ".mesh", {"lamp_red"}, false, false);
  root["children"].push_back(std::move(stop));
  ojson sound = Child("zvuk", Vec3(0, 0.6f, halfL - 0.8f));
  sound["components"].push_back(Component("AudioSource", {{"clip", "sounds/traffic_engine.wav"},
                                                          {"loop", true},
                                                          {"volume", 0.25},
                                                          {"playOnAwake", true},
                                                          {"spatialBlend", 1},
                                                          {"minDistance", 3},
                                                          {"maxDistance", 60}}));
  root["children"].push_back(std::move(sound));
  const float wx = c.width * 0.5f - 0.12f, wz = c.wheelBase * 0.5f;
  const struct {
    const char* name;
    float x, z;
    bool front;
  } wheels[] = {{"FL", -wx, wz, true}, {"FR", wx, wz, true}, {"RL", -wx, -wz, false}, {"RR", wx, -wz, false}};
  for (const auto& w : wheels) {
    ojson wo = Child(w.name, Vec3(w.x, kWheelRadius + kSuspension * 0.5f, w.z));
    wo["components"].push_back(Component("WheelCollider", {{"mass", 15},
                                                           {"radius", kWheelRadius},
                                                           {"suspensionDistance", kSuspension},
                                                           {"spring", Round3(c.mass * 9.81f / 4 / 0.03f)},
                                                           {"damper", Round3(c.mass * 10)},
                                                           {"targetPosition", 0.5},
                                                           {"forwardAsymptoteValue", 0.6}}));
    wo["components"].push_back(Component("bot_wheels", {{"wheelcol", "."},
                                                        {"wheeltrans", "./model"},
                                                        {"povorot", w.front},
                                                        {"privod", !w.front},
                                                        {"tormoz", true},
                                                        {"startY", -90}}));
    ojson model = Child("model", Vec3(0, -kSuspension * 0.5f, 0), Vec3(0, -90, 0));
    AddRenderer(model, "meshes/traffic_wheel.mesh", {"traffic_tyre", "traffic_rim"}, true, false);
    wo["children"].push_back(std::move(model));
    root["children"].push_back(std::move(wo));
  }
  return root;
}

void AddCarContent(Content& out) {
  for (const CarModel& c : kModels) {
    out.Put(std::string("meshes/traffic_") + c.name + ".mesh", BodyMesh(c).Serialize());
    const float halfL = c.length * 0.5f, lampY = 0.3f + c.bodyHeight * 0.7f, ix = c.width * 0.5f - 0.06f;
    const Vec3 small(0.12f, 0.09f, 0.06f);
    out.Put(std::string("meshes/traffic_povorL_") + c.name + ".mesh",
            LampMesh({{-ix, lampY, halfL}, {-ix, lampY, -halfL}}, small).Serialize());
    out.Put(std::string("meshes/traffic_povorR_") + c.name + ".mesh",
            LampMesh({{ix, lampY, halfL}, {ix, lampY, -halfL}}, small).Serialize());
    out.Put(std::string("meshes/traffic_stop_") + c.name + ".mesh",
            LampMesh({{-ix + 0.2f, lampY, -halfL - 0.01f}, {ix - 0.2f, lampY, -halfL - 0.01f}}, Vec3(0.25f, 0.12f, 0.04f)).Serialize());
  }
  out.Put("meshes/traffic_wheel.mesh", WheelMesh().Serialize());
  // The waypoint marker: a small arrow-like post, only seen where the markers are not hidden.
  MeshBuilder marker(1);
  Box(marker, 0, Vec3(0), Vec3(0.3f, 0.6f, 0.3f), 0);
  Box(marker, 0, Vec3(0, 0.25f, 0.3f), Vec3(0.12f, 0.12f, 0.6f), 0);
  out.Put("meshes/traffic_point.mesh", marker.Take().Serialize());
  auto material = [&](const std::string& name, const char* shader, Color c) {
    ojson m;
    m["name"] = name;
    m["shader"] = shader;
    m["color"] = J(c);
    out.PutJson(MaterialPath(name), m);
  };
  for (const Paint& p : kPaints) material(std::string("traffic_paint_") + p.name, "standard", p.color);
  material("traffic_glass", "transparent", Color(0.12f, 0.16f, 0.2f, 0.7f));
  material("traffic_dark", "standard", Color(0.07f, 0.07f, 0.08f, 1));
  material("traffic_tyre", "standard", Color(0.05f, 0.05f, 0.05f, 1));
  material("traffic_rim", "standard", Color(0.55f, 0.56f, 0.58f, 1));
  material("traffic_point", "emissive", Color(0.1f, 0.9f, 1, 1));
  for (int m = 0; m < 5; ++m)
    for (int p = 0; p < 2; ++p) out.PutJson("templates/" + CarTemplateName(m, p) + ".json", {{"template", CarTemplate(m, p)}});
}

// The engine's hum: a low, slightly rough loop of whole periods (16-bit mono WAV).
std::string EngineWav() {
  const int rate = 22050, samples = rate;  // 1 s, 45 periods of the base tone
  std::string pcm;
  for (int k = 0; k < samples; ++k) {
    const double t = static_cast<double>(k) / rate;
    double v = 0.5 * std::sin(2 * kPi * 45 * t) + 0.25 * std::sin(2 * kPi * 90 * t) + 0.12 * std::sin(2 * kPi * 135 * t) +
               0.08 * std::sin(2 * kPi * 225 * t + std::sin(2 * kPi * 5 * t));
    int16_t s = static_cast<int16_t>(std::clamp(v * 0.6, -1.0, 1.0) * 32000);
    pcm.push_back(static_cast<char>(s & 0xff));
    pcm.push_back(static_cast<char>((s >> 8) & 0xff));
  }
  std::string w;
  auto u32 = [&](uint32_t v) { for (int b = 0; b < 4; ++b) w.push_back(static_cast<char>((v >> (8 * b)) & 0xff)); };
  auto u16 = [&](uint16_t v) { for (int b = 0; b < 2; ++b) w.push_back(static_cast<char>((v >> (8 * b)) & 0xff)); };
  w += "RIFF";
  u32(static_cast<uint32_t>(36 + pcm.size()));
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  w += "data";
  u32(static_cast<uint32_t>(pcm.size()));
  return w + pcm;
}

ojson WaypointObject(const Layout& l, const Waypoint& w) {
  ojson o = Object(w.name, w.pos, Vec3(0, Round3(w.yaw), 0));
  o["tag"] = w.tag;
  AddRenderer(o, "meshes/traffic_point.mesh", {"traffic_point"}, false, false);
  ojson f;
  const char* links[3] = {"nextL", "nextP", "nextR"};
  for (int k = 0; k < 3; ++k)
    if (w.link[k] >= 0) f[links[k]] = PathOf(l, w.link[k]);
  f["maxspeed"] = w.maxspeed;
  o["components"].push_back(Component("pointNext", std::move(f)));
  for (const ojson& r : w.rules) o["components"].push_back(r);
  return o;
}

}  // namespace

void AddTrafficScenes(const World& w, SceneDocs& scenes, Content& out) {
  Layout l;
  LayLanes(w.net, l);
  const std::set<int> giveWay = GiveWayLanes(w.net);
  LayMovements(w.net, giveWay, l);
  LayJunctionRules(w.net, giveWay, l);
  LayLights(w.net, l, scenes);
  AddCarContent(out);
  out.Put("sounds/traffic_engine.wav", EngineWav());

  ojson traffic = Object("Traffic", Vec3(0));
  ojson models = ojson::array(), weights = ojson::array();
  for (int m = 0; m < 5; ++m)
    for (int p = 0; p < 2; ++p) {
      models.push_back({{"template", CarTemplateName(m, p)}});
      weights.push_back(kWeights[m]);
    }
  traffic["components"].push_back(Component("bot_spawn", {{"Player", "MainCamera"}, {"PrefBot", models}, {"BotCountRare", weights}}));
  for (const Waypoint& p : l.points) traffic["children"].push_back(WaypointObject(l, p));
  for (ojson& t : l.triggers) traffic["children"].push_back(std::move(t));
  scenes.town.push_back(std::move(traffic));
}

}  // namespace rh::world
