#pragma once
// A lane waypoint. Traffic cars head for one waypoint at a time and move on by one of its links;
// the junction rules and lights hold it with `stop`; `zanyat` counts the cars heading for it.
// Waypoint objects are tagged "Point", or "Point1"/"Point2" where the pools may place cars.
#include <cstdint>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh::game {

class pointNext : public Behaviour<pointNext> {
 public:
  Vec3 pos{0};                    // world position, recorded when the waypoint starts
  Quat rot{1, 0, 0, 0};           // world orientation: a car placed here faces along the lane
  Ref<pointNext> nextL, nextP, nextR;  // the way on turning left, straight on, turning right
  float maxspeed = 60;            // limit towards this waypoint, speedometer units
  bool stop = false;              // held: cars may not pass
  int16_t zanyat = 0;             // traffic cars whose target this is

  // Reads the pose from the transform (also done when created, so the spawner's first frame
  // finds it whatever the start order).
  void Record();
  void Awake() override { Record(); }
  void Start() override { Record(); }
  const char* TypeName() const override { return "pointNext"; }
};

}  // namespace rh::game
