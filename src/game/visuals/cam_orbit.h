#pragma once
// The garage camera: circles the car on display, turns by itself at 5 degrees a second when
// nobody touches the screen, follows a one-finger drag, zooms with a two-finger pinch, and holds
// its own turn for 7 s after either.
#include <cstdint>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh::game {

class camorbit : public Behaviour<camorbit> {
 public:
  Ref<GameObject> target;  // circled object (the parent when unset)
  float distance = 10;
  float xSpeed = 250, ySpeed = 120;  // a tenth of these, degrees per pixel of drag
  float yMinLimit = -20, yMaxLimit = 80;
  float MaxDist = 4.5f, MinDist = 3;
  float x = 0, y = 0;    // wanted yaw and pitch, degrees
  float x2 = 0, y2 = 0;  // smoothed yaw and pitch
  float speedPlavn = 1;  // smoothing rate, per second
  float timemovex = 0;   // seconds until the automatic turn resumes
  float magn = 0;        // finger distance at the last pinch frame, pixels

  static constexpr float kAutoTurn = 5;   // degrees per second
  static constexpr float kHold = 7;       // seconds

  // Wraps once into [-360, 360], then clamps to [min, max].
  static float ClampAngle(float angle, float min, float max);

  void Start() override;
  void LateUpdate() override;

  const char* TypeName() const override { return "camorbit"; }

 private:
  void AutoTurn(float dt);
};

}  // namespace rh::game
