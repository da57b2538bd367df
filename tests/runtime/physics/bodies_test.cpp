/*
 * Drops a unit box from y = 5 and checks that it comes to rest with its centre half its height up.
 */
#include "physics_fixture.h"

namespace rh::testing {
namespace {

using Bodies = PhysicsTest;

TEST_F(Bodies, BoxFallsAndRestsOnGround) {
  Ground();
  GameObject* b = Box("Crate", {0, 5, 0}, {1, 1, 1}, 10);
  Seconds(3);
  EXPECT_NEAR(b->transform().position().y, 0.5f, 0.03f);
  EXPECT_LT(glm::length(b->GetComponent<Rigidbody>()->velocity()), 0.05f);
}

}  // namespace
}  // namespace rh::testing
