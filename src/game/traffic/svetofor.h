#pragma once
// A traffic light for one junction: a cycle of four phases (approach 1 goes, all held, approach
// 2 goes, all held) that starts at a random point. On each phase change it lights the lamps of
// that phase and switches the others off; every frame it holds the stop-line waypoints of the
// approach that may not go. Telemetry: traffic_phase {light, n} on each change.
#include <cstdint>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {
class GameObject;
}

namespace rh::game {

class pointNext;

class Svetofor : public Behaviour<Svetofor> {
 public:
  int32_t i = 0;
  float time = 0;  // seconds into the cycle, 0..t4
  float t1 = 15, t2 = 16, t3 = 31, t4 = 32;  // ends of phases 0..3, seconds
  int16_t n = -1, lastn = -1;
  std::vector<Ref<GameObject>> o1, o2, o3, o4;  // lamps lit in phase 0, 1, 2, 3
  bool ocher1 = false, ocher2 = false;          // approach 1 / 2 may go
  std::vector<Ref<pointNext>> pnt1, pnt2;       // stop-line waypoints of approach 1 / 2

  // One frame of `dt` seconds (Update passes the frame time).
  void Step(float dt);
  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "Svetofor"; }
};

}  // namespace rh::game
