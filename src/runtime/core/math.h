#pragma once
// Vectors, quaternions and the game's rotation convention.
//
// Coordinates are metres with y up, x right and z forward. Rotations are quaternions; Euler
// angles are degrees applied z first, then x, then y (q = qy * qx * qz), and read back with each
// angle in [0, 360). Euler (0, 90, 0) turns forward (0, 0, 1) into (1, 0, 0).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace rh {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat3 = glm::mat3;
using Mat4 = glm::mat4;

// An RGBA colour, each channel 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  bool operator==(const Color&) const = default;
  Vec4 vec() const { return {r, g, b, a}; }
  static Color Lerp(const Color& a, const Color& b, float t);
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};

inline Quat IdentityQuat() { return Quat(1, 0, 0, 0); }

// Rotation from Euler angles in degrees (z, then x, then y).
Quat EulerToQuat(const Vec3& eulerDegrees);
// Euler angles in degrees, each in [0, 360). At x = 90 or 270 the z angle reads 0.
Vec3 QuatToEuler(const Quat& q);
// Rotation of angleDegrees about axis (need not be normalised).
Quat AngleAxis(float angleDegrees, const Vec3& axis);
// Rotation whose forward is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
// The shortest rotation taking direction a to direction b.
Quat FromToRotation(const Vec3& a, const Vec3& b);
// Angle in degrees between two rotations.
float AngleBetween(const Quat& a, const Quat& b);
// Angle in degrees between two directions, 0..180.
float AngleBetween(const Vec3& a, const Vec3& b);
// Signed angle in degrees from a to b seen around axis.
float SignedAngle(const Vec3& a, const Vec3& b, const Vec3& axis);
Quat Slerp(const Quat& a, const Quat& b, float t);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);

float Clamp01(float v);
float Lerp(float a, float b, float t);
float InverseLerp(float a, float b, float v);
float MoveTowards(float current, float target, float maxDelta);
// Shortest signed difference between two angles in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// Wraps an angle in degrees into [0, 360).
float Repeat360(float degrees);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
float Magnitude(const Vec3& v);
Vec3 Normalized(const Vec3& v);  // zero stays zero

}  // namespace rh
