// Short ray casts onto boxes of every size, as the wheels cast them: the hit must be where the face
// is, to the millimetre, however large the box; the first-hit search (Blocked) answers the same.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "physics_fixture.h"
#include "runtime/core/transform.h"
#include "runtime/physics/sphere_collider.h"

namespace rh::testing {
namespace {

using Raycasts = PhysicsTest;

using DVec3 = glm::dvec3;

struct BoxCase {
  const char* name;
  float width;      // along x and z; the box is 1 m thick (or `width` when smaller)
  Vec3 euler;       // the box's rotation in degrees
  bool body;        // the box belongs to a (kinematic) body rather than being static geometry
};

// Rays from above the top face towards it, tilted up to `maxTilt` degrees off its normal; each
// either reaches the face (expect the exact distance) or stops short of it (expect no hit).
void CastOntoTop(const BoxCase& c, GameObject* box, float maxTilt, int rays) {
  const Transform& t = box->transform();
  const DVec3 centre(t.position());
  const glm::dquat q(t.rotation());
  const DVec3 n = q * DVec3(0, 1, 0), ax = q * DVec3(1, 0, 0), az = q * DVec3(0, 0, 1);
  const double halfY = 0.5 * std::min(c.width, 1.0f), half = 0.5 * c.width;
  const float lengths[] = {0.03f, 0.2f, 1.0f, 4.0f};
  std::mt19937 rng(1234);
  std::uniform_real_distribution<double> unit(0, 1), side(-1, 1);
  for (int i = 0; i < rays; ++i) {
    const float len = lengths[i % 4];
    // Where the ray aims on the top face, kept off the edges by the tilt's sideways drift.
    const double margin = std::min(half * 0.5, 2.0 * len + 0.01);
    const DVec3 aim = centre + n * halfY + ax * (side(rng) * (half - margin)) +
                      az * (side(rng) * (half - margin));
    const double tilt = glm::radians(maxTilt * unit(rng)), turn = 6.2831853 * unit(rng);
    const DVec3 dir = -(n * std::cos(tilt) + (ax * std::cos(turn) + az * std::sin(turn)) * std::sin(tilt));
    const bool reaches = i % 3 != 2;
    const double along = len * (reaches ? 0.05 + 0.9 * unit(rng) : 1.05 + unit(rng));
    const Vec3 origin(aim - dir * along);
    // The exact answer for the origin as cast (rounded to floats): its height over the face plane
    // divided by how steeply the ray falls.
    const double height = glm::dot(DVec3(origin) - centre, n) - halfY;
    const double expected = height / glm::dot(-DVec3(Vec3(dir)), n);
    SCOPED_TRACE(::testing::Message() << c.name << " ray " << i << " length " << len << " height "
                                      << height << " expected " << expected);
    RaycastHit hit;
    const bool got = Physics::Raycast(origin, Vec3(dir), len, &hit);
    EXPECT_EQ(Physics::Blocked(origin, Vec3(dir), len), got) << "the first-hit search agrees";
    if (expected > len + 1e-3) {
      EXPECT_FALSE(got) << "hit at " << hit.distance;
    } else if (expected < len - 1e-3) {
      ASSERT_TRUE(got);
      EXPECT_NEAR(hit.distance, expected, 1e-3);
      EXPECT_EQ(hit.collider, box->GetComponent<Collider>());
      EXPECT_NEAR(glm::dot(DVec3(hit.normal), n), 1, 1e-5);
      EXPECT_LT(glm::length(DVec3(hit.point) - (DVec3(origin) + DVec3(Vec3(dir)) * expected)), 2e-3);
    }
  }
}

TEST_F(Raycasts, ShortRaysHitBoxesOfAnySizeAtTheFace) {
  const BoxCase cases[] = {
      {"1 m", 1, {0, 0, 0}, false},
      {"1000 m", 1000, {0, 0, 0}, false},
      {"4000 m", 4000, {0, 0, 0}, false},
      {"10000 m", 10000, {0, 0, 0}, false},
      {"4000 m turned", 4000, {0, 37, 0}, false},
      {"1 m tilted", 1, {20, 50, -10}, false},
      {"4000 m tilted", 4000, {3, 125, -2}, false},
      {"10000 m tilted", 10000, {-1.5f, 10, 4}, false},
      {"4000 m body", 4000, {0, 0, 0}, true},
      {"1000 m tilted body", 1000, {5, 60, 2}, true},
  };
  for (const BoxCase& c : cases) {
    GameObject* box = GameObject::Create(c.name);
    box->transform().SetPositionAndRotation({312.25f, -7.5f, -140.5f}, EulerToQuat(c.euler));
    box->AddComponent<BoxCollider>()->size = {c.width, std::min(c.width, 1.0f), c.width};
    if (c.body) box->AddComponent<Rigidbody>()->isKinematic = true;
    Physics::SyncTransforms();
    CastOntoTop(c, box, 0, 60);   // straight down onto the face
    CastOntoTop(c, box, 40, 60);  // and at an angle
    GameObject::Destroy(box);
    Steps(1);
  }
}

TEST_F(Raycasts, HitsOnABodyNameTheColliderHit) {
  GameObject* cart = Box("Cart", {0, 1, 0}, {2, 0.5f, 2}, 10);
  cart->GetComponent<Rigidbody>()->isKinematic = true;
  GameObject* ball = GameObject::Create("Ball");
  ball->transform().SetParent(&cart->transform(), false);
  ball->transform().SetLocalPosition({3, 0, 0});
  auto* sphere = ball->AddComponent<SphereCollider>();
  sphere->radius = 0.5f;
  Physics::SyncTransforms();
  struct {
    Vec3 origin;
    float distance;
    Collider* collider;
  } rays[] = {
      {{0.5f, 3, 0.5f}, 1.75f, cart->GetComponent<BoxCollider>()},
      {{3, 3, 0}, 1.5f, sphere},
      {{3, 1, 2}, -1, nullptr},  // beside the ball
  };
  for (const auto& r : rays) {
    RaycastHit hit;
    const bool got = Physics::Raycast(r.origin, {0, -1, 0}, 10, &hit);
    ASSERT_EQ(got, r.collider != nullptr) << r.origin.x;
    EXPECT_EQ(Physics::Blocked(r.origin, {0, -1, 0}, 10), got) << r.origin.x;
    if (!got) continue;
    EXPECT_NEAR(hit.distance, r.distance, 1e-3f);
    EXPECT_EQ(hit.collider, r.collider);
    EXPECT_EQ(hit.rigidbody, cart->GetComponent<Rigidbody>());
  }
}

// Long rays through a crowd of boxes, static and moving, small and large, over the ground: the
// hit is the nearest box the ray enters (worked out box by box here), however the search walks.
TEST_F(Raycasts, LongRaysThroughACrowdFindTheNearestBox) {
  Ground(0);
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> across(-100, 100), up(1, 30), size(0.5f, 12);
  struct Placed {
    Vec3 lo, hi;
    Collider* collider;
  };
  std::vector<Placed> boxes;
  for (int i = 0; i < 150; ++i) {
    const Vec3 at(across(rng), up(rng), across(rng)), extent(size(rng), size(rng), size(rng));
    GameObject* b = Box("B" + std::to_string(i), at, extent, 0);
    if (i % 5 == 0) b->AddComponent<Rigidbody>()->isKinematic = true;
    boxes.push_back({at - extent * 0.5f, at + extent * 0.5f, b->GetComponent<Collider>()});
  }
  Physics::SyncTransforms();
  int hits = 0, ground = 0;
  for (int i = 0; i < 400; ++i) {
    const Vec3 origin(across(rng), up(rng), across(rng));
    bool inside = false;
    for (const Placed& b : boxes)
      inside |= glm::all(glm::greaterThan(origin, b.lo)) && glm::all(glm::lessThan(origin, b.hi));
    if (inside) continue;
    const Vec3 dir = glm::normalize(Vec3(across(rng), across(rng) * 0.2f, across(rng)));
    const float len = 250;
    // The nearest entry by the slab test, in double; the ground's top is at 0.
    double best = dir.y < 0 ? origin.y / -dir.y : 1e9;
    const Collider* expected = nullptr;
    for (const Placed& b : boxes) {
      double t0 = 0, t1 = len;
      for (int k = 0; k < 3; ++k) {
        const double inv = 1.0 / dir[k];
        double a = (b.lo[k] - origin[k]) * inv, c = (b.hi[k] - origin[k]) * inv;
        if (a > c) std::swap(a, c);
        t0 = std::max(t0, a), t1 = std::min(t1, c);
      }
      if (t0 <= t1 && t0 < best) best = t0, expected = b.collider;
    }
    RaycastHit hit;
    const bool got = Physics::Raycast(origin, dir, len, &hit);
    SCOPED_TRACE(::testing::Message() << "ray " << i << " expected " << best);
    EXPECT_EQ(Physics::Blocked(origin, dir, len), got);
    // Side by side with two more, in one search, every ray answers as alone.
    const Vec3 side = glm::normalize(glm::cross(dir, Vec3(0, 1, 0))) * 1.5f;
    const Physics::Ray three[3] = {{origin, dir, len}, {origin + side, dir, len}, {origin - side, dir, len}};
    bool gotMany[3];
    RaycastHit many[3];
    Physics::RaycastMany(three, 3, gotMany, many);
    for (int k = 0; k < 3; ++k) {
      RaycastHit alone;
      ASSERT_EQ(gotMany[k], Physics::Raycast(three[k].origin, dir, len, &alone)) << k;
      if (!gotMany[k]) continue;
      EXPECT_NEAR(many[k].distance, alone.distance, 1e-4) << k;
      EXPECT_EQ(many[k].collider, alone.collider) << k;
    }
    if (best > len + 1e-3) {
      EXPECT_FALSE(got);
      continue;
    }
    if (best > len - 1e-3) continue;  // at the very end: either answer
    ASSERT_TRUE(got);
    EXPECT_NEAR(hit.distance, best, 2e-3);
    if (expected) {
      EXPECT_EQ(hit.collider, expected);
    }
    ++hits;
    ground += expected == nullptr;
  }
  EXPECT_GT(hits, 200);  // the crowd is dense enough to matter
  EXPECT_GT(ground, 10);
}

// A repeated blocked test remembers the collider in the way (a body's too) and answers as
// without it, whatever happens to that collider in between.
TEST_F(Raycasts, BlockedRemembersTheColliderInTheWay) {
  GameObject* wall = Box("Wall", {0, 1, 5}, {4, 2, 0.5f}, 0);
  GameObject* cart = Box("Cart", {0, 1, -5}, {4, 2, 0.5f}, 0);
  cart->AddComponent<Rigidbody>()->isKinematic = true;
  Physics::SyncTransforms();
  Collider* wallCollider = wall->GetComponent<Collider>();
  const Vec3 eye(0, 1, 0), ahead(0, 0, 1), behind(0, 0, -1);
  Physics::Blocker last;
  struct Step {
    const char* what;
    std::function<void()> change;
    Vec3 dir;
    uint32_t mask;
    bool blocked;
    bool remembered;  // the wall is kept for next time
  };
  const std::vector<Step> steps = {
      {"the wall", [] {}, ahead, Layers::kDefaultRaycastLayers, true, true},
      {"the wall again", [] {}, ahead, Layers::kDefaultRaycastLayers, true, true},
      {"its layer left out", [] {}, ahead, 0, false, false},
      {"the wall again", [] {}, ahead, Layers::kDefaultRaycastLayers, true, true},
      {"a body", [] {}, behind, Layers::kDefaultRaycastLayers, true, true},
      {"the body again", [] {}, behind, Layers::kDefaultRaycastLayers, true, true},
      {"the body moved away", [&] { cart->transform().SetPosition({20, 1, -5}); }, behind,
       Layers::kDefaultRaycastLayers, false, false},
      {"the body back", [&] { cart->transform().SetPosition({0, 1, -5}); }, behind,
       Layers::kDefaultRaycastLayers, true, true},
      {"the wall again", [] {}, ahead, Layers::kDefaultRaycastLayers, true, true},
      {"the cart's collider once its body went", [&] {
         Physics::Blocked(eye, behind, 10, Layers::kDefaultRaycastLayers, &last);
         GameObject::Destroy(cart->GetComponent<Rigidbody>());
         Steps(1);
       }, behind, Layers::kDefaultRaycastLayers, true, true},
      {"the wall again", [] {}, ahead, Layers::kDefaultRaycastLayers, true, true},
      {"moved away", [&] { wall->transform().SetPosition({20, 1, 5}); }, ahead, Layers::kDefaultRaycastLayers,
       false, false},
      {"back", [&] { wall->transform().SetPosition({0, 1, 5}); }, ahead, Layers::kDefaultRaycastLayers, true,
       true},
      {"disabled", [&] { wallCollider->SetEnabled(false); }, ahead, Layers::kDefaultRaycastLayers, false, false},
      {"enabled", [&] { wallCollider->SetEnabled(true); }, ahead, Layers::kDefaultRaycastLayers, true, true},
      {"destroyed", [&] { GameObject::Destroy(wall);
         Steps(1); }, ahead, Layers::kDefaultRaycastLayers, false,
       false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    Physics::SyncTransforms();
    EXPECT_EQ(Physics::Blocked(eye, s.dir, 10, s.mask, &last), s.blocked);
    EXPECT_EQ(Physics::Blocked(eye, s.dir, 10, s.mask), s.blocked);
    EXPECT_EQ(last.collider != nullptr, s.remembered);
  }
}

}  // namespace
}  // namespace rh::testing

namespace rh::testing {
namespace {

// Rays cast together (the wheels' and sensors' search) find a body and static geometry as a
// single ray does, while the body falls asleep, is moved asleep, woken, switched off and on and
// destroyed, and static geometry comes and moves over it.
TEST_F(Raycasts, BundledRaysFollowBodiesAndStaticGeometryAsTheyChange) {
  Ground(0);
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 10);
  auto* rb = crate->GetComponent<Rigidbody>();
  GameObject* other = Box("Other", {-10, 0.5f, 0}, {1, 1, 1}, 10);
  GameObject* shelf = nullptr;
  Vec3 over(0, 0, 0);  // where the rays look
  struct Step {
    const char* what;
    std::function<void()> change;
    int asleep;     // the crate reads asleep (1), awake (0), either (-1)
    bool crateHit;  // the middle ray meets the crate
  };
  const std::vector<Step> steps = {
      {"awake on the ground", [] { Steps(1); }, 0, true},
      {"put to sleep", [&] { rb->Sleep(); Steps(2); }, 1, true},
      {"moved while asleep (which wakes it)", [&] {
         crate->transform().SetPosition({3, 0.5f, 0});
         Physics::SyncTransforms();
         over = {3, 0, 0};
       }, 0, true},
      {"asleep again", [&] { Steps(250); over = crate->transform().position(); }, 1, true},
      {"another body moved", [&] {
         other->transform().SetPosition({-20, 0.5f, 0});
         Physics::SyncTransforms();
       }, 1, true},
      {"woken and pushed", [&] {
         rb->WakeUp();
         rb->SetVelocity({0, 0, 8});
         Steps(30);
         over = crate->transform().position();
         ASSERT_GT(over.z, 2);  // well away from where it slept
       }, 0, true},
      {"asleep by itself", [&] { Steps(250); over = crate->transform().position(); }, 1, true},
      {"switched off", [&] { crate->SetActive(false); }, -1, false},
      {"switched on", [&] { crate->SetActive(true); Steps(1); }, -1, true},
      {"a shelf beside it", [&] { shelf = Box("Shelf", over + Vec3(10, 2, 0), {2, 0.2f, 2}, 0); Steps(1); }, -1, true},
      {"the shelf moved over it", [&] { shelf->transform().SetPosition(over + Vec3(0, 2, 0)); Steps(1); }, -1, false},
      {"the shelf gone", [&] { GameObject::Destroy(shelf); Steps(1); }, -1, true},
      {"destroyed", [&] { GameObject::Destroy(crate); Steps(1); }, -1, false},
  };
  for (const Step& s : steps) {
    s.change();
    SCOPED_TRACE(s.what);
    if (s.asleep >= 0) {
      ASSERT_EQ(rb->IsSleeping(), s.asleep == 1);
    }
    Physics::Ray rays[9];
    for (int i = 0; i < 9; ++i)
      rays[i] = {over + Vec3(0.4f * static_cast<float>(i % 3 - 1), 5, 0.4f * static_cast<float>(i / 3 - 1)),
                 Vec3(0, -1, 0), 10};
    bool got[9];
    RaycastHit hits[9];
    Physics::RaycastMany(rays, 9, got, hits);
    for (int i = 0; i < 9; ++i) {
      RaycastHit alone;
      ASSERT_EQ(got[i], Physics::Raycast(rays[i].origin, rays[i].direction, rays[i].maxDistance, &alone)) << i;
      ASSERT_TRUE(got[i]) << i;  // the ground at least
      EXPECT_EQ(hits[i].collider, alone.collider) << i;
      EXPECT_EQ(hits[i].distance, alone.distance) << i;
    }
    EXPECT_EQ(hits[4].collider->gameObject()->name() == "Crate", s.crateHit);
  }
}

}  // namespace
}  // namespace rh::testing
