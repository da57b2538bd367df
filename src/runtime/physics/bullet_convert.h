#pragma once
// Conversions between the game's glm types and Bullet's. Both use the same axes (y up, z forward),
// so positions and rotations map one to one.
#include <btBulletDynamicsCommon.h>

#include "runtime/core/math.h"

namespace rh::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat ToGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

}  // namespace rh::physics_detail
