#pragma once
// The arithmetic of the town camera's five views, kept apart from the component so that it can be
// checked without a scene: the view ring, angle smoothing the short way round, the chase and orbit
// placement behind the car, the orbit drag and the tilt roll.
//
// Angles are degrees; Euler angles follow the engine (z, then x, then y).
#include "runtime/core/math.h"

namespace rh::game::chase_view {

// Views: 0 chase, 1 orbit, 2, 3, 4 fixed anchors inside the car (2 is the cab).
inline constexpr int kViewCount = 5;
inline constexpr int kCabView = 2;

// The view after the camera button has pushed it past the last one: 5 and above become 0.
int WrapView(int view);
// Name of the car's child that anchors a fixed view ("camcar4", "camcar5", "camcar6"), or nullptr
// for the chase, the orbit and anything outside the ring.
const char* AnchorName(int view);

// Remainder of a division by 360 that keeps the dividend's sign: -30 stays -30, 370 becomes 10.
float Remainder360(float degrees);
// Moves `from` towards `to` by the fraction t (clamped to 0..1) the short way round.
float AngleBlend(float from, float to, float t);

// One smoothing step of views 0 and 1: the smoothed yaw x2 and pitch y2 move towards the wanted
// x and y by t, then each keeps its remainder of 360.
void SmoothAngles(float* x2, float* y2, float x, float y, float t);

// The orbit drag of one frame: yaw follows the finger across (half a degree per pixel, kept
// within ±360), pitch follows it up and down (-0.2 degree per pixel) and stops at ±90.
void OrbitDrag(float* x, float* y, Vec2 fingerMovedPixels);

// Orientation looking at the car from the smoothed angles: Euler (pitch, yaw, 0).
Quat ViewRotation(float pitch, float yaw);
// Where views 0 and 1 want the camera: `distance` metres behind the car along the view, half a
// metre above the line through the car's origin, then lowered half a metre.
Vec3 WantedPosition(const Vec3& carPosition, const Quat& view, float distance);

struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
};
// The camera eases into the wanted pose over the first second of play (t = seconds played,
// clamped to 0..1); from then on it sits exactly there.
Pose Approach(const Pose& current, const Pose& wanted, float t);

// One tilt-smoothing step of the phone's acceleration (factor clamped to 0..1).
Vec3 LowPass(const Vec3& smoothed, const Vec3& acceleration, float factor);
// Roll of the camera in tilt steering, degrees: -20 at full tilt to the right (x of 0.5 g or more).
float TiltRollDegrees(float smoothedX);

}  // namespace rh::game::chase_view
