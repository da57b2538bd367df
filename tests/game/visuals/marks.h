#pragma once
// The skid marks lying in the scene now.
#include <vector>

#include "runtime/core/game_object.h"
#include "runtime/core/scene.h"

namespace rh::game::testing {

inline std::vector<GameObject*> Marks() {
  std::vector<GameObject*> out;
  Scene::Current().ForEachObject(false, [&](GameObject* go) {
    if (go->name() == "Mark") out.push_back(go);
    return true;
  });
  return out;
}

inline int MarkCount() { return static_cast<int>(Marks().size()); }

}  // namespace rh::game::testing
