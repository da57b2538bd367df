#pragma once
// Everything the generator works out from the plan before it writes files: the road network,
// the towns' areas, the levelled terrain, the static geometry in chunks, and the objects that
// the scene lists one by one (poles, barriers, signal heads, places).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "world/mesh_builder.h"
#include "world/plan.h"
#include "world/road_network.h"
#include "world/terrain.h"

namespace rh::world {

// Layer names of the chunked geometry; each chunk writes one object per layer.
namespace layer {
inline const char* const kRoad = "Road";          // asphalt01 (lane markings)
inline const char* const kJunction = "Junction";  // asphalt02
inline const char* const kShoulder = "Shoulder";  // obochina01
inline const char* const kPavement = "Pavement";  // pavement, kerb
inline const char* const kYard = "Yard";          // beton
inline const char* const kLawnCity = "Lawn_city01Grass";
inline const char* const kLawnPark = "Lawn_grass";
inline const char* const kBuildings = "Buildings";  // facade01..03, roof, warehouse, shop
inline const char* const kTrees = "Trees";          // bark, leaves
inline const char* const kTreeTrunks = "TreeTrunks";  // collision only
inline const char* const kProps = "Props";          // metal, canopy
}  // namespace layer

// Sub-mesh order of the Buildings layer.
enum BuildingMaterial { kFacade1 = 0, kFacade2, kFacade3, kRoof, kWarehouseWall, kShopWall, kBuildingMaterials };

struct Footprint {
  Vec3 base{0};
  Vec3 size{1};
  float yaw = 0;
};

struct Pole {
  Vec3 position{0};
  float yaw = 0;  // the arm reaches along the pole's forward, over the road
};

struct Tree {
  Vec3 position{0};
  float scale = 1;
  int kind = 0;  // 0 broadleaf, 1 pine
};

struct BarrierRun {
  MeshBuilder mesh{1};
  Vec3 centre{0};
};

// A named place of the town scene (trigger volumes and poses).
struct Place {
  std::string kind;  // warehouseWindow, fuel, repair, repairStation, garage, start
  std::string name;
  std::string town;
  int townIndex = 0;
  int point = 0, window = 0;
  Vec3 position{0};
  float yaw = 0;
  Vec3 size{0};        // trigger volume (zero for poses)
  std::string object;  // path of its object in scene 2
};

// A lay-by beside a road: a paved strip from the shoulder outwards.
struct Lot {
  const PlacePlan* place = nullptr;
  int road = -1;
  float from = 0, to = 0;  // distance along the road centre, metres
  float side = 1;          // +1 right of the road's direction, -1 left
  float inner = 0, outer = 0;  // lateral distances from the centre line
};

struct World {
  explicit World(const Plan& p);
  const Plan& plan;
  RoadNetwork net;
  std::vector<TownArea> towns;
  std::vector<Lot> lots;
  std::vector<Corridor> corridors;
  std::unique_ptr<Terrain> terrain;
  ChunkedGeometry geo;
  std::vector<Footprint> buildings;
  std::vector<std::pair<Vec2, Vec2>> pavedAreas, parkAreas, yardAreas;  // for the minimap
  std::vector<GroundRect> townGround;  // the towns' opaque ground inside their pavement rings
  std::vector<Pole> poles;
  std::vector<Tree> trees;
  std::vector<BarrierRun> barriers;
  std::vector<Place> places;
};

constexpr float kChunkSize = 200;
constexpr float kPavementWidth = 3;
constexpr float kKerbHeight = 0.15f;

// The steps, in the order the generator runs them; each logs and returns false on a plan fault.
bool LayOutTowns(World& w);                // town areas (before the terrain)
bool LayOutLots(World& w);                 // lay-bys beside roads and the corridors
void ShapeTerrain(World& w);
bool BuildTowns(World& w);                 // streets, blocks, buildings, parks, town places, poles
void BuildRoads(World& w);                 // roads between towns, shoulders, lay-bys, barriers
void BuildNature(World& w);                // terrain meshes, trees

// Deterministic per-object variation.
float Rand01(uint32_t a, uint32_t b, uint32_t salt);

}  // namespace rh::world
