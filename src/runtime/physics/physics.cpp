#include "runtime/physics/physics.h"

#include "runtime/core/game_object.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/physics_world.h"

namespace rh {

Vec3 Physics::gravity = Physics::kDefaultGravity;

Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

void Physics::SyncTransforms() {
  auto& w = physics_detail::PhysicsWorld::Get();
  w.SyncAll();
}

bool Physics::Blocked(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask) {
  auto& w = physics_detail::PhysicsWorld::Get();
  w.Flush();
  return w.AnyHit(origin, direction, maxDistance, layerMask, nullptr);
}

bool Physics::Blocked(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      Blocker* last) {
  auto& w = physics_detail::PhysicsWorld::Get();
  w.Flush();
  return w.AnyHit(origin, direction, maxDistance, layerMask, last);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                      RaycastHit* hit, uint32_t layerMask) {
  auto& w = physics_detail::PhysicsWorld::Get();
  w.Flush();
  physics_detail::RaycastHitOut out;
  if (!w.Raycast(origin, direction, maxDistance, &out, layerMask, nullptr)) return false;
  if (hit) {
    hit->point = out.point;
    hit->normal = out.normal;
    hit->distance = out.distance;
    hit->collider = out.collider;
    hit->rigidbody = out.collider ? out.collider->attachedRigidbody() : nullptr;
  }
  return true;
}

}  // namespace rh
