#pragma once
// One node of the road graph: a point on a road with one-way links to the nodes a car can drive
// to from here (a two-way road links both ways). The GPS search (minimap_gps) writes `last` and
// `minrast`. The node's marker mesh helps placing it and is hidden by the route finder.
#include <limits>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh::game {

class minimap_checkpoints : public Behaviour<minimap_checkpoints> {
 public:
  // World position, metres: recorded when the node is created and again on its first frame
  // (nodes do not move).
  Vec3 pos{0};
  // Nodes reachable directly from this one (set in the scene).
  std::vector<Ref<minimap_checkpoints>> next;
  // Predecessor on the best way of the last search; empty when none.
  Ref<minimap_checkpoints> last;
  // Length of that way from the start node, metres; +infinity when none.
  float minrast = std::numeric_limits<float>::infinity();

  void Awake() override;
  void Start() override;
  const char* TypeName() const override { return "minimap_checkpoints"; }
};

}  // namespace rh::game
