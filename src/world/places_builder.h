#pragma once
// The buildings and trigger volumes of a named place (warehouse, fuel station, repair shop,
// garage) on its paved lot, wherever the lot lies (a town block or a lay-by).
#include "world/world.h"

namespace rh::world {

// The lot: its centre at surface height, `entrance` the unit direction from the lot towards
// the road it opens to, `depth` along that direction and `width` across it.
struct LotFrame {
  Vec3 centre{0};
  Vec3 entrance{0, 0, -1};
  float depth = 50, width = 50;
  std::string town;
  int townIndex = 0;
};

void BuildPlace(World& w, const PlacePlan& place, const LotFrame& lot);

// The town index of the warehouses' town table for a town name (Maintown 0, Intercity 1,
// Secondtown 2); -1 when unknown.
int TownIndex(const std::string& town);

}  // namespace rh::world
