/*
 * Passes the game's ray queries to the single physics world and turns its answers into RaycastHit
 * values. Each ray query calls Flush before it casts, so keep that order in new ones. The attached
 * body is looked up per hit from the collider's object.
 */
#include "runtime/physics/physics.h"

#include <algorithm>
#include <vector>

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

bool Physics::Blocked(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                      Blocker* last) {
  auto& w = physics_detail::PhysicsWorld::Get();
  w.Flush();
  return w.AnyHit(origin, direction, maxDistance, layerMask, last);
}

namespace {
void Fill(const physics_detail::RaycastHitOut& out, RaycastHit* hit) {
  hit->point = out.point;
  hit->normal = out.normal;
  hit->distance = out.distance;
  hit->collider = out.collider;
  hit->rigidbody = out.collider ? out.collider->attachedRigidbody() : nullptr;
}
}  // namespace

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                      RaycastHit* hit, uint32_t layerMask) {
  auto& w = physics_detail::PhysicsWorld::Get();
  w.Flush();
  physics_detail::RaycastHitOut out;
  // On a miss `hit` keeps its old contents, so callers must test the result first.
  if (!w.Raycast(origin, direction, maxDistance, &out, layerMask, nullptr)) return false;
  if (hit) Fill(out, hit);
  return true;
}

void Physics::RaycastMany(const Ray* rays, int count, bool* got, RaycastHit* hits, uint32_t layerMask) {
  auto& w = physics_detail::PhysicsWorld::Get();
  w.Flush();
  // Shared by every call so its memory is reused; calls must not overlap.
  static std::vector<physics_detail::RaycastHitOut> outs;
  outs.resize(static_cast<size_t>(std::max(count, 0)));
  w.RaycastMany(rays, count, outs.data(), layerMask, nullptr);
  for (size_t i = 0; i < outs.size(); ++i) {
    got[i] = outs[i].object != nullptr;
    // Unlike Raycast, a miss here resets the entry, so no hit from an earlier batch survives in
    // the caller's array.
    hits[i] = RaycastHit{};
    if (got[i]) Fill(outs[i], &hits[i]);
  }
}

}  // namespace rh
