/*
 * Camera sums for the chase and orbit views, with no state kept between calls: angles in degrees
 * are smoothed the shorter way round, made into a pose behind the car and blended with the current
 * pose.
 */
#include "game/visuals/chase_view.h"

#include <algorithm>
#include <cmath>

namespace rh::game::chase_view {

int WrapView(int view) { return view >= kViewCount ? 0 : view; }

const char* AnchorName(int view) {
  switch (view) {
    case 2: return "camcar4";
    case 3: return "camcar5";
    case 4: return "camcar6";
    default: return nullptr;
  }
}

float Remainder360(float degrees) { return std::fmod(degrees, 360.0f); }

float AngleBlend(float from, float to, float t) {
  float d = to - from;
  // Brings the difference into 0..360, and the next line into -180..180: from 350 to 10, -340
  // becomes 20, so t = 0.5 gives 360, which SmoothAngles reduces to 0.
  d -= std::floor(d / 360.0f) * 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return from + d * Clamp01(t);
}

void SmoothAngles(float* x2, float* y2, float x, float y, float t) {
  *x2 = Remainder360(AngleBlend(*x2, x, t));
  *y2 = Remainder360(AngleBlend(*y2, y, t));
}

void OrbitDrag(float* x, float* y, Vec2 moved) {
  *x = Remainder360(*x + moved.x * 0.5f);
  *y = std::clamp(*y + moved.y * -0.2f, -90.0f, 90.0f);
}

Quat ViewRotation(float pitch, float yaw) { return EulerToQuat(Vec3(pitch, yaw, 0)); }

Vec3 WantedPosition(const Vec3& carPosition, const Quat& view, float distance) {
  // The two half-metre offsets cancel when the view is level, leaving the camera at the car's
  // height.
  return carPosition + view * Vec3(0, 0.5f, -distance) + Vec3(0, -0.5f, 0);
}

Pose Approach(const Pose& current, const Pose& wanted, float t) {
  t = Clamp01(t);
  Pose p;
  p.rotation = Slerp(current.rotation, wanted.rotation, t);
  p.position = current.position + (wanted.position - current.position) * t;
  return p;
}

Vec3 LowPass(const Vec3& smoothed, const Vec3& acceleration, float factor) {
  return smoothed + (acceleration - smoothed) * Clamp01(factor);
}

// Roll is full at 0.5 g; 0.25 gives -10 degrees.
float TiltRollDegrees(float smoothedX) { return -20.0f * std::clamp(2.0f * smoothedX, -1.0f, 1.0f); }

}  // namespace rh::game::chase_view
