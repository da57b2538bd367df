#pragma once
// A traffic car's engine: turns the driver's command into motor and brake torque and a steering
// angle for the bot_wheels, and lights the brake lamps while any brake torque is applied.
#include <cstdint>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {
class GameObject;
class Rigidbody;
}  // namespace rh

namespace rh::game {

class bot_AI;
class realspeed;

class bot_engine : public Behaviour<bot_engine> {
 public:
  float Hor = 0, Ver = 0;  // the driver's Horizon and Vertic of this frame
  Ref<realspeed> SKRrealspeed;
  Ref<bot_AI> SKRbot_AI;
  Ref<Rigidbody> SKRrigidbody;
  Ref<GameObject> com;       // marks the centre of mass (its local position)
  Ref<GameObject> stopsign;  // the brake lamps
  float mottorq = 0;  // N·m this frame
  float brktorq = 0;  // N·m this frame
  float strangl = 0;  // degrees this frame
  float mot = 50;     // motor torque at full throttle, N·m
  float brk = 40;     // brake torque at full brake, N·m
  float str = 45;     // steering angle at full lock, degrees
  int32_t sp = 0;     // realspeed.spe

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "bot_engine"; }

 private:
  bool lampOn_ = true;  // forced off on the first frame
};

}  // namespace rh::game
