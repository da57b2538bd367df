#pragma once
#include <memory>
// Queries and settings of the physics world: gravity, layers and ray casts.
//
// Ray casts see every collider of an active object whose layer is in the mask, except triggers and
// wheel colliders. They see colliders at the pose of the last physics step (or where they were
// created since). Layers are 0..31; layer 2 ("Ignore Raycast") is left out of the default mask.
#include <cstdint>

#include "runtime/core/math.h"

namespace rh {

class Collider;
class Rigidbody;
class Transform;

struct RaycastHit {
  Vec3 point{0};       // world point where the ray met the collider
  Vec3 normal{0};      // surface normal there, facing the ray's origin
  float distance = 0;  // metres from the origin
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's attached body, or null for static geometry
  Transform* transform() const;    // the collider's transform
};

namespace Layers {
inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr uint32_t kAll = 0xffffffffu;
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycast);
}  // namespace Layers

class Physics {
 public:
  // World gravity in m/s²; read at each physics step.
  static Vec3 gravity;
  static constexpr Vec3 kDefaultGravity{0, -9.81f, 0};

  // Takes every moved or changed collider into the world now (static geometry is otherwise
  // checked a slice per step; bodies, triggers and wheels every step).
  static void SyncTransforms();

  // Closest hit along `direction` (need not be normalised) within maxDistance metres.
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = 1e9f,
                      RaycastHit* hit = nullptr,
                      uint32_t layerMask = Layers::kDefaultRaycastLayers);
  // Several rays near each other (a car's sensors) with one broadphase search for all of them:
  // got[i] and hits[i] as Raycast would answer ray i.
  struct Ray {
    Vec3 origin{0}, direction{0, 0, 1};
    float maxDistance = 0;
  };
  static void RaycastMany(const Ray* rays, int count, bool* got, RaycastHit* hits,
                          uint32_t layerMask = Layers::kDefaultRaycastLayers);
  // Whether Raycast would hit anything, found faster: the first hit met ends the search. For a
  // test repeated along nearly the same line (a lamp seen from the camera), `last` keeps the
  // collider that blocked the line last time; it (a body's: the whole body) is tried first.
  struct Blocker {
    Collider* collider = nullptr;
    std::weak_ptr<void> life;
  };
  static bool Blocked(const Vec3& origin, const Vec3& direction, float maxDistance,
                      uint32_t layerMask = Layers::kDefaultRaycastLayers, Blocker* last = nullptr);
};

}  // namespace rh
