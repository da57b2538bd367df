#pragma once
// One wheel of a traffic car: hands the engine's torques and steering to its physics wheel by
// its flags, spins and steers the visible wheel and keeps it on the ground.
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class GameObject;
class WheelCollider;
}  // namespace rh

namespace rh::game {

class bot_engine;

class bot_wheels : public Behaviour<bot_wheels> {
 public:
  Ref<WheelCollider> wheelcol;
  Ref<GameObject> wheeltrans;  // the visible wheel
  Vec3 wheelStartPos{0};       // its local position when the car was made
  Ref<bot_engine> SKRengine;   // on the parent
  bool povorot = false;        // steers
  bool privod = false;         // driven
  bool tormoz = false;         // brakes
  float startX = 0, startY = 0, startZ = 0;  // rest orientation of the visible wheel, degrees
  float rot = 0;               // spin of the visible wheel, degrees, -360..360
  bool rightleft = false;      // spins the other way (mirrored side)

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "bot_wheels"; }
};

}  // namespace rh::game
