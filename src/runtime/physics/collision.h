#pragma once
// What a collision callback receives (OnCollisionEnter), seen from the object being called.
#include <vector>

#include "runtime/core/math.h"

namespace rh {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
  Vec3 point{0};
  Vec3 normal{0};  // unit, pointing from the other collider towards this one
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  float separation = 0;  // metres; negative while penetrating
};

struct Collision {
  std::vector<ContactPoint> contacts;
  // The other body's velocity minus this one's at the moment they met (m/s): its projection on a
  // contact normal is positive for an approaching pair.
  Vec3 relativeVelocity{0};
  Collider* collider = nullptr;        // the other collider (of the first contact)
  GameObject* gameObject = nullptr;    // its object
  Rigidbody* rigidbody = nullptr;      // its attached body, or null for static geometry
};

}  // namespace rh
