#pragma once
// Builds the road network from the plan: the grid streets of each town, the roads between
// junctions (smoothed through their points), the lanes of each road trimmed to the stop lines,
// and every lane's ways on through the junction at its end.
#include <optional>

#include "world/plan.h"
#include "world/road_network.h"

namespace rh::world {

// Distance from a junction's centre to the stop lines of the lanes that enter it, metres.
float StopLineDistance(const Junction& j);

// nullopt (after logging what is wrong) when the plan names unknown junctions, roads too short
// for their junctions, or traffic lights where no roads cross.
std::optional<RoadNetwork> BuildRoadNetwork(const Plan& plan);

}  // namespace rh::world
