#pragma once
// The road network of the world: roads between junctions, one lane each way, and how each lane
// continues through the junction at its end (left, straight on, right). The world generator
// builds it from the plan and writes "<content>/world/roads.json"; traffic and the GPS read it
// back with RoadNetwork::Load and derive their waypoints, junction rules and road graph from it.
//
// roads.json:
//   { "version": 1, "laneWidth": 3.5,
//     "roads":     [ { "id", "name", "kind" ("street" | "intercity"), "town", "from", "to"
//                      (junction ids), "width", "shoulder", "speedLimit", "lanes": [forward id,
//                      backward id], "centre": [[x, y, z], ...] } ],
//     "junctions": [ { "id", "name", "town", "position": [x, y, z], "size" (half the side of
//                      the crossing square), "trafficLight": bool, "roads": [...],
//                      "incoming": [lane ids], "outgoing": [lane ids],
//                      "lights": [ { "lane", "group" (1 north-south approaches, 2 east-west),
//                                    "position": [x, y, z] of the signal post, "yaw" } ] } ],
//     "lanes":     [ { "id", "road", "direction" ("forward" from -> to | "backward"), "from",
//                      "to" (junction ids), "speedLimit", "points": [[x, y, z], ...] from the
//                      stop line behind to the stop line ahead, "next": [ { "lane", "turn"
//                      ("left" | "straight" | "right" | "back"), "path": [[x, y, z], ...]
//                      through the junction } ] } ] }
// Speed limits are in speedometer units (forward m/s × 4.1). Lanes drive on the right.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/core/math.h"

namespace rh::world {

enum class Turn { Left, Straight, Right, Back };
const char* TurnName(Turn t);

struct LaneLink {
  int lane = -1;
  Turn turn = Turn::Straight;
  std::vector<Vec3> path;  // from this lane's last point to the next lane's first point
};

struct Lane {
  int id = -1;
  int road = -1;
  bool forward = true;
  int from = -1, to = -1;  // junctions
  float speedLimit = 60;
  std::vector<Vec3> points;
  std::vector<LaneLink> next;
};

struct Road {
  int id = -1;
  std::string name, kind, town;
  int from = -1, to = -1;
  float width = 7, shoulder = 0, speedLimit = 60;
  int forwardLane = -1, backwardLane = -1;
  std::vector<Vec3> centre;
};

struct SignalPost {
  int lane = -1;
  int group = 1;
  Vec3 position{0};
  float yaw = 0;
};

struct Junction {
  int id = -1;
  std::string name, town;
  Vec3 position{0};
  float size = 3.5f;
  bool trafficLight = false;
  std::vector<int> roads, incoming, outgoing;
  std::vector<SignalPost> lights;
};

// Where a point lies relative to the lanes.
struct LaneHit {
  int lane = -1;
  float distance = 1e30f;  // horizontal, from the lane's centre line
  Vec3 direction{0, 0, 1};
};

class RoadNetwork {
 public:
  float laneWidth = 3.5f;
  std::vector<Road> roads;
  std::vector<Junction> junctions;
  std::vector<Lane> lanes;

  // Reads roads.json; nullopt (with a log line naming the file) when it is missing or damaged.
  static std::optional<RoadNetwork> Load(const std::string& path);
  static std::optional<RoadNetwork> FromJson(const nlohmann::json& doc, const std::string& where);
  nlohmann::ordered_json ToJson() const;

  const Junction* FindJunction(const std::string& name) const;
  const Road* FindRoad(const std::string& name) const;
  // The lane whose centre line passes nearest to p (horizontally).
  LaneHit NearestLane(const Vec3& p) const;
  // True when p lies on a road's carriageway or inside a junction square (horizontally).
  bool OnCarriageway(const Vec3& p) const;
};

}  // namespace rh::world
