#pragma once
// The hand-written world plan (data/world/*.json) as plain structs.
//
//   roads.json    street grids of the towns and the roads between them (centre lines, lanes,
//                 speed limits, junctions with traffic-light space)
//   terrain.json  the terrain outline: extent, hills and dips, lakes, ground surface areas, forests
//   places.json   named places (warehouses, fuel stations, repair shops, the garage, the start)
//                 and park blocks
//
// Positions in the plan are metres; 2D points are [x, z]. Loading reports every problem with a
// clear log line naming the file; a plan with errors is refused as a whole so that the build
// never writes half a world.
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/math.h"

namespace rh::world {

// A town's street grid: streets along each x (running north-south) and each z (east-west).
// Junction ids are "<prefix><column>_<row>"; block [c, r] lies between columns c, c+1 and rows
// r, r+1.
struct GridPlan {
  std::string town;
  int townIndex = 0;  // index in the warehouses' town table
  std::string prefix;
  float height = 0;   // road surface level, metres
  std::vector<float> x, z;
  int lanes = 2;
  float speedLimit = 60;  // speedometer units
  std::vector<std::pair<int, int>> trafficLights;  // [column, row]
};

// A road between two junctions; `points` are the inner points of its centre line [x, y, z]
// (the junctions themselves are the ends). Curved roads are smoothed through the points.
struct RoadPlan {
  std::string name;
  std::string kind = "road";
  std::string from, to;
  int lanes = 2;
  float speedLimit = 60;
  float shoulder = 0;  // width of the gravel shoulder each side, metres
  std::vector<Vec3> points;
};

struct HillPlan {
  Vec2 centre{0};  // x, z
  float radius = 100;
  float height = 0;  // negative for a dip
};

struct LakePlan {
  std::string name;
  Vec2 centre{0};
  float radius = 100;
  float depth = 3;
  float waterLevel = 0;
};

struct AreaPlan {
  std::string material;   // ground surface areas
  float density = 0;      // forests
  std::vector<Vec2> polygon;
};

struct TerrainPlan {
  Vec2 min{0};
  float size = 1000;  // square, metres
  float cell = 10;
  float baseHeight = 0;
  float townLevel = -0.1f;
  float townMargin = 20;
  float townBlend = 100;
  float townLawnMargin = 60;
  float roadCore = 4;   // flat strip beyond the road's outer edge
  float roadBlend = 40;
  float treeDensity = 0.01f;
  std::vector<HillPlan> hills;
  std::vector<LakePlan> lakes;
  std::vector<AreaPlan> surfaces;
  std::vector<AreaPlan> forests;
};

struct PlacePlan {
  std::string kind;  // start, garage, warehouse, fuel, repair
  std::string name;
  std::string town;
  int point = 0;     // warehouse loading point number
  int windows = 1;
  // In a town block...
  std::optional<std::pair<int, int>> block;
  std::string facing;  // north, south, east, west: the street the entrance opens to
  // ... or beside a road, at a fraction of its length.
  std::string road;
  float at = 0.5f;
  std::string side = "right";
  // Or at a fixed pose.
  std::optional<Vec3> position;
  Vec3 rotation{0};
};

struct ParkPlan {
  std::string town;
  std::pair<int, int> block{0, 0};
};

struct Plan {
  float laneWidth = 3.5f;
  std::vector<GridPlan> grids;
  std::vector<RoadPlan> roads;
  TerrainPlan terrain;
  std::vector<PlacePlan> places;
  std::vector<ParkPlan> parks;
  // Chase-camera distances of the cars, metres, by car number (from ../cars/car<N>.json beside
  // the world plan; empty when those files are absent).
  std::vector<float> cameraManual, cameraOrbit;
};

// Reads roads.json, terrain.json and places.json from `folder`, and the camera distances of the
// car files beside it; nullopt after logging errors.
std::optional<Plan> LoadPlan(const std::string& folder);

}  // namespace rh::world
