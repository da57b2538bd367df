#pragma once
// The traffic driver, on a traffic car's body. Each frame it steers towards its target waypoint,
// moves on by a link chosen in the rotation left, straight, right once it is within
// `distFromPoint` and the waypoint is not held, looks ahead with three rays, sets the target
// speed from the obstacle, the held waypoint and the limit, turns it into a throttle-or-brake
// command for bot_engine, and blinks the indicators. A parked car (no target) does nothing.
#include <cstdint>

#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/physics/physics.h"

namespace rh {
class GameObject;
class Rigidbody;
}  // namespace rh

namespace rh::game {

class pointNext;
class realspeed;
class bot_engine;

class bot_AI : public Behaviour<bot_AI> {
 public:
  // --- command of this frame ---
  float Vertic = 0;    // > 0 throttle share (0..1), < 0 brake share (down to -1)
  float Horizon = 0;   // steering, -1 full left .. 1 full right
  bool stop = false;   // the target speed is 0
  // --- sensing ---
  bool prepyatstvie = false;     // an obstacle was seen this frame
  float Distprepyatstvie = 999;  // nearest obstacle, metres
  float maxSpeed = 60;           // target speed of this frame, speedometer units
  Ref<pointNext> target;         // the waypoint heading for; set by the spawner
  float distFromPoint = 10;      // metres at which the car moves on
  float heigh = 0;               // sensor origin above the car's position, metres
  float sensorLength = 5;        // ray length, metres
  float frontSensorStartPoint = 5;  // sensor origin ahead of the car's position, metres
  float frontSensorSideDist = 5;    // sideways offset of the outer rays, metres
  RaycastHit hit;
  // --- turns and indicators ---
  int16_t viborpovor = 0;  // next choice: 0 prefers left, 1 straight, 2 right
  int32_t povor = 0;       // turn being made: 0 straight, 1 left, 2 right
  Ref<GameObject> PovorL, PovorR;
  float migtime1 = 0.5f, migtime2 = 0.5f;  // lit and dark seconds of a blink
  bool povormig = false;
  float povmigotch = 0;
  // --- found on the first frame ---
  Ref<realspeed> SKRrealspeed;
  Ref<Rigidbody> SKRrigidbody;
  Ref<bot_engine> SKRbot_engine;
  float defaultVer = 0.7f;  // full-throttle share: 0.5 .. 0.9, drawn on the first frame

  // Clears prepyatstvie and Distprepyatstvie, then casts the three rays.
  void Sensors();
  // Distance in metres from the car to its target in the ground plane (0 without a target).
  float TargetDistance() const;

  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;
  const char* TypeName() const override { return "bot_AI"; }

 private:
  void MoveOn();
  void Indicators(float dt);
  bool lastL_ = true, lastR_ = true;  // lamp states as last set (both forced off at start)
};

}  // namespace rh::game
