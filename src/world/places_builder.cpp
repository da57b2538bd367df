/*
 * Turns one planned place and the lot it stands on into boxes in the world's mesh layers and into
 * trigger places. BuildPlace first derives a frame from the lot's entrance direction, then
 * measures along it from the back edge, so the same code serves any lot orientation. Solid walls
 * go through AddBuilding, which also records their footprint in the world, while small items go
 * through AddProp and leave mesh only. A kind without a branch, such as "start", adds nothing.
 */
#include "world/places_builder.h"

#include <cmath>

#include "world/polyline.h"

namespace rh::world {

namespace {

MeshBuilder::Box OrientedBox(const Vec3& base, const Vec3& size, float yaw, int side, int top, Vec2 tile) {
  MeshBuilder::Box b;
  b.base = base;
  b.size = size;
  b.yawDegrees = yaw;
  b.side = side;
  b.top = top;
  b.sideTile = tile;
  b.topTile = 8;
  return b;
}

// The mesh box and the entry in w.buildings must keep the same base, size and yaw, or the list
// would no longer match what is drawn.
void AddBuilding(World& w, const Vec3& base, const Vec3& size, float yaw, int wall) {
  w.geo.At(layer::kBuildings, base, kBuildingMaterials).AddBox(OrientedBox(base, size, yaw, wall, kRoof, Vec2(8, 6)));
  w.buildings.push_back({base, size, yaw});
}

void AddProp(World& w, const Vec3& base, const Vec3& size, float yaw, int sub) {
  w.geo.At(layer::kProps, base, 2).AddBox(OrientedBox(base, size, yaw, sub, sub, Vec2(2, 2)));
}

// Leaves point and window at their defaults; the warehouse branch fills them in afterwards.
Place Trigger(const std::string& kind, const std::string& name, const LotFrame& lot, const Vec3& pos, float yaw,
              const Vec3& size, const std::string& object) {
  Place p;
  p.kind = kind;
  p.name = name;
  p.town = lot.town;
  p.townIndex = lot.townIndex;
  p.position = pos;
  p.yaw = yaw;
  p.size = size;
  p.object = object;
  return p;
}

}  // namespace

int TownIndex(const std::string& town) {
  if (town == "Maintown") return 0;
  if (town == "Intercity") return 1;
  if (town == "Secondtown") return 2;
  return -1;
}

// f points to the road, so back + f * n lies n metres inside the lot from its far edge, and front
// - f * n lies n metres in from the road side.
void BuildPlace(World& w, const PlacePlan& place, const LotFrame& lot) {
  const Vec3 f = lot.entrance;
  const Vec3 across = RightOf(f);
  const float faceYaw = YawOf(f);      // local forward towards the road
  const float inYaw = YawOf(-f);       // local forward into the lot, away from the road
  const Vec3 back = lot.centre - f * (lot.depth * 0.5f);
  const Vec3 front = lot.centre + f * (lot.depth * 0.5f);
  const float y = lot.centre.y;

  if (place.kind == "warehouse") {
    // Two windows ask for 40 m and three for 52 m, but a 50 m wide lot caps the shed at 42 m.
    float shedWidth = std::min(lot.width - 8, 12.0f * static_cast<float>(place.windows) + 16);
    Vec3 shedBase = back + f * 9.0f;
    AddBuilding(w, shedBase, Vec3(shedWidth, 8, 16), faceYaw, kWarehouseWall);
    for (int k = 0; k < place.windows; ++k) {
      // Centres the row of windows on the lot, 10 m apart: three windows give -10, 0 and 10.
      float offset = (static_cast<float>(k) - static_cast<float>(place.windows - 1) * 0.5f) * 10.0f;
      Vec3 pos = back + f * (17.5f + 5.0f) + across * offset;
      pos.y = y;
      std::string name = "okno_" + std::to_string(place.point) + "_" + std::to_string(k + 1);
      Place p = Trigger("warehouseWindow", name, lot, pos, inYaw, Vec3(5, 3, 9),
                        "Sklads/" + place.name + "/" + name);
      p.point = place.point;
      p.window = k + 1;
      w.places.push_back(p);
      // A loading dock bumper under each bay door.
      AddProp(w, back + f * 17.2f + across * offset, Vec3(4, 0.5f, 0.4f), faceYaw, 0);
    }
  } else if (place.kind == "fuel") {
    Vec3 c = lot.centre + f * (lot.depth * 0.1f);
    c.y = y;
    // Canopy on four columns, an island with two pumps under it, the shop at the back.
    AddProp(w, c + Vec3(0, 5.0f, 0), Vec3(16, 0.6f, 11), faceYaw, 1);
    // The columns are 5 m tall because the canopy's base sits 5 m above c.
    for (float sx : {-7.0f, 7.0f})
      for (float sz : {-4.5f, 4.5f}) AddProp(w, c + across * sx + f * sz, Vec3(0.4f, 5.0f, 0.4f), faceYaw, 0);
    AddProp(w, c, Vec3(9, 0.2f, 1.2f), faceYaw, 0);
    for (float sx : {-2.5f, 2.5f}) AddProp(w, c + across * sx + Vec3(0, 0.2f, 0), Vec3(0.8f, 1.7f, 0.5f), faceYaw, 1);
    AddBuilding(w, back + f * 5.0f, Vec3(14, 4.2f, 8), faceYaw, kShopWall);
    w.places.push_back(Trigger("fuel", place.name, lot, c, faceYaw, Vec3(16, 3, 11), "Zapravki/" + place.name));
  } else if (place.kind == "repair") {
    AddBuilding(w, back + f * 8.0f, Vec3(22, 6.5f, 14), faceYaw, kWarehouseWall);
    Vec3 pos = back + f * (15.5f + 5.0f);
    pos.y = y;
    w.places.push_back(Trigger("repair", place.name, lot, pos, inYaw, Vec3(8, 3, 9), "STOs/" + place.name));
  } else if (place.kind == "garage") {
    AddBuilding(w, back + f * 6.0f, Vec3(14, 5, 10), faceYaw, kShopWall);
    // The garage place has zero size, so it marks a pose rather than a volume.
    Vec3 pos = back + f * 18.0f;
    pos.y = y + 0.2f;
    w.places.push_back(Trigger("garage", place.name, lot, pos, inYaw, Vec3(0), place.name));
  }
  // Where the emergency call brings the car: inside the lot's entrance, facing the road.
  if (place.kind == "repair" || (place.kind == "fuel" && lot.town == "Intercity")) {
    int n = 1;
    // Numbers follow the stations already in w.places, so names depend on the order in which
    // places are built.
    for (const Place& p : w.places) n += p.kind == "repairStation";
    Vec3 pos = front - f * 6.0f + across * (lot.width * 0.25f);
    pos.y = y + 0.3f;
    std::string name = "RepairStation_" + std::to_string(n);
    w.places.push_back(Trigger("repairStation", name, lot, pos, faceYaw, Vec3(0), "RepairStations/" + name));
  }
}

}  // namespace rh::world
