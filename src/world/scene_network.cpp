// What the network subsystem adds to the generated scenes.
#include "world/scene_parts.h"
#include "world/scenes.h"

namespace rh::world {

void AddNetworkScenes(const World& w, SceneDocs& scenes, Content& out) {
  (void)w;
  (void)scenes;
  (void)out;
}

}  // namespace rh::world
