#pragma once
// The minimap picture of the whole world (north up, world x to the right) and its description:
// "world/minimap.json" = { "texture", "pixels", "nullpos": [x, 0, z] (world point at the
// picture's centre), "sizex", "sizey" (metres covered along x and z), "min": [x, z], "max": [x, z] }.
#include "world/content.h"
#include "world/world.h"

namespace rh::world {

constexpr int kMinimapPixels = 1024;

void AddMinimap(const World& w, Content& out);

}  // namespace rh::world
