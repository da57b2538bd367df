// What the paint subsystem adds to the generated scenes.
#include "world/scene_parts.h"
#include "world/scenes.h"

namespace rh::world {

void AddPaintScenes(const World& w, SceneDocs& scenes, Content& out) {
  (void)w;
  (void)scenes;
  (void)out;
}

}  // namespace rh::world
