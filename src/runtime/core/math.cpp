/*
 * Builds, reads back and compares rotations, and interpolates or steps numbers, vectors and
 * angles. Degrees are the unit at the interface and radians are used only inside, next to the glm
 * and trigonometric calls. Degenerate input such as a zero axis or equal range ends is mostly
 * caught by small thresholds before a division, and cosines are kept within acos's domain.
 */
#include "runtime/core/math.h"

#include <algorithm>
#include <cmath>

namespace rh {

Color Color::Lerp(const Color& a, const Color& b, float t) {
  t = Clamp01(t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Quat AngleAxis(float angleDegrees, const Vec3& axis) {
  float len = glm::length(axis);
  if (len < 1e-12f) return IdentityQuat();
  return glm::angleAxis(angleDegrees * kDeg2Rad, axis / len);
}

// The rightmost factor acts first, so this order gives z, then x, then y; QuatToEuler's matrix
// terms depend on it.
Quat EulerToQuat(const Vec3& e) {
  // AngleAxis about the unit axes, whose length is exactly 1: the same quaternions without
  // measuring the axes.
  return glm::angleAxis(e.y * kDeg2Rad, kUp) * glm::angleAxis(e.x * kDeg2Rad, kRight) *
         glm::angleAxis(e.z * kDeg2Rad, kForward);
}

float Repeat360(float d) {
  float r = std::fmod(d, 360.0f);
  // fmod keeps the sign of its input, so -90 stays -90 and becomes 270 here. A tiny negative such
  // as -0.000001 rounds to exactly 360 in the addition, which the next line turns into 0.
  if (r < 0) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

Vec3 QuatToEuler(const Quat& qIn) {
  // Double precision and atan2 for the pitch keep the angles accurate near x = +-90.
  glm::dquat q = glm::normalize(glm::dquat(qIn.w, qIn.x, qIn.y, qIn.z));
  glm::dmat3 m = glm::mat3_cast(q);  // m[column][row]
  auto at = [&](int row, int col) { return m[col][row]; };
  // With this rotation order, column 2 holds (sin y cos x, -sin x, cos y cos x), so cx is the size
  // of cos x and the pitch comes out between -90 and 90.
  double cx = std::hypot(at(0, 2), at(2, 2));
  double xr = std::atan2(-at(1, 2), cx);
  float x, y, z;
  if (cx < 1e-7) {
    // Gimbal lock: x is +-90 and only y - z (or y + z) is defined; put it all in y.
    x = xr > 0 ? 90.0f : -90.0f;
    z = 0;
    // At x = 90 these terms are the sine and cosine of y - z, so Euler (90, 50, 20) reads back as
    // (90, 30, 0). At -90 they give y + z, with the sine negated.
    double yr = xr > 0 ? std::atan2(at(0, 1), at(0, 0)) : std::atan2(-at(0, 1), at(0, 0));
    y = static_cast<float>(yr * (180.0 / 3.14159265358979323846));
  } else {
    constexpr double k = 180.0 / 3.14159265358979323846;
    x = static_cast<float>(xr * k);
    y = static_cast<float>(std::atan2(at(0, 2), at(2, 2)) * k);
    z = static_cast<float>(std::atan2(at(1, 0), at(1, 1)) * k);
  }
  auto clean = [](float a) {
    a = Repeat360(a);
    if (a > 359.9999f) a = 0;  // keep 360 - epsilon from showing up as 360 in texts
    return a;
  };
  return {clean(x), clean(y), clean(z)};
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  float len = glm::length(forwardIn);
  if (len < 1e-9f) return IdentityQuat();
  Vec3 f = forwardIn / len;
  Vec3 r = glm::cross(upIn, f);
  if (glm::length(r) < 1e-6f) {
    // Looking straight along up: pick any right axis.
    r = glm::cross(std::fabs(f.x) < 0.9f ? kRight : kForward, f);
    r = glm::cross(f, r);
  }
  r = glm::normalize(r);
  Vec3 u = glm::cross(f, r);
  Mat3 m(r, u, f);  // columns: right, up, forward
  return glm::normalize(glm::quat_cast(m));
}

Quat FromToRotation(const Vec3& a, const Vec3& b) {
  Vec3 na = Normalized(a), nb = Normalized(b);
  float d = glm::dot(na, nb);
  if (d > 0.999999f) return IdentityQuat();
  if (d < -0.999999f) {
    // Opposite directions have no unique rotation axis, so any perpendicular one serves for the
    // half turn; the cross with right vanishes when na lies along x, hence the second choice.
    Vec3 axis = glm::cross(kRight, na);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(kUp, na);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  return glm::normalize(glm::angleAxis(std::acos(d), glm::normalize(glm::cross(na, nb))));
}

float AngleBetween(const Quat& a, const Quat& b) {
  // q and -q are the same rotation, so the sign of the dot product is dropped. It is the cosine of
  // half the angle: 0.7071 gives 90 degrees.
  float d = std::fabs(glm::dot(glm::normalize(a), glm::normalize(b)));
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRad2Deg;
}

float AngleBetween(const Vec3& a, const Vec3& b) {
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-12f || lb < 1e-12f) return 0;
  return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * kRad2Deg;
}

float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis) {
  float ang = AngleBetween(a, b);
  return glm::dot(axis, glm::cross(a, b)) < 0 ? -ang : ang;
}

Quat Slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, Clamp01(t)); }

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
  float angle = AngleBetween(from, to);
  if (angle < 1e-6f) return to;
  // The step becomes a fraction of the whole angle: 30 of 90 degrees gives t = 1/3, and the cap at
  // 1 prevents overshoot.
  return glm::slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }

float MoveTowards(float current, float target, float maxDelta) {
  if (std::fabs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

float DeltaAngle(float current, float target) {
  // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340, which becomes -20
  // below.
  float d = Repeat360(target - current);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  Vec3 d = target - current;
  float len = glm::length(d);
  if (len <= maxDistance || len < 1e-9f) return target;
  return current + d / len * maxDistance;
}

float Magnitude(const Vec3& v) { return glm::length(v); }
Vec3 Normalized(const Vec3& v) {
  float l = glm::length(v);
  return l < 1e-12f ? Vec3(0) : v / l;
}

}  // namespace rh
