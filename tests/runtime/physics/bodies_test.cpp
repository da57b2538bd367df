#include "physics_fixture.h"
#include "runtime/physics/fixed_joint.h"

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

// The cargo sets the car body's mass every frame, also while the car stands parked.
TEST_F(Bodies, MassSetEveryFrameNeitherWakesNorChangesMotionOrCentreOfMass) {
  Ground();
  GameObject* parked = Box("Parked", {0, 0.5f, 0}, {1, 1, 1}, 10);
  auto* rest = parked->GetComponent<Rigidbody>();
  Physics::gravity = Vec3(0, -9.81f, 0);
  Seconds(4);
  ASSERT_TRUE(rest->IsSleeping());
  GameObject* flying = Box("Flying", {20, 5, 0}, {2, 1, 1}, 10);
  flying->GetComponent<BoxCollider>()->center = {0.5f, 0, 0};
  auto* moving = flying->GetComponent<Rigidbody>();
  moving->useGravity = false;
  moving->angularDrag = 0;
  Steps(1);
  moving->SetVelocity({3, 0, 1});
  moving->SetAngularVelocity({0, 0.5f, 0});
  Steps(1);
  const Vec3 restPos = parked->transform().position();
  const Vec3 restCom = rest->worldCenterOfMass();
  const Vec3 comLocal = moving->centerOfMass();
  ASSERT_NEAR(comLocal.x, 0.5f, 1e-4f);
  for (int i = 0; i < 100; ++i) {
    const float m = (2100.0f + static_cast<float>(i * 15)) / 10;  // cargo loaded bit by bit
    rest->mass = m;
    moving->mass = m;
    Steps(1);
    ASSERT_TRUE(rest->IsSleeping()) << "frame " << i;
    ASSERT_EQ(rest->velocity(), Vec3(0));
    ASSERT_EQ(rest->worldCenterOfMass(), restCom);
    ASSERT_NEAR(glm::length(moving->velocity() - Vec3(3, 0, 1)), 0, 1e-4f) << "frame " << i;
    ASSERT_NEAR(moving->angularVelocity().y, 0.5f, 1e-4f);
    ASSERT_EQ(moving->centerOfMass(), comLocal);
    const Vec3 com = flying->transform().TransformPoint(comLocal);
    ASSERT_NEAR(glm::length(moving->worldCenterOfMass() - com), 0, 1e-4f);
  }
  EXPECT_EQ(parked->transform().position(), restPos);
  // The new mass is in use: the same impulse moves the heavier body less.
  moving->SetVelocity(Vec3(0));
  moving->SetAngularVelocity(Vec3(0));
  moving->AddForce({moving->mass, 0, 0}, ForceMode::Impulse);
  EXPECT_NEAR(moving->velocity().x, 1, 1e-4f);
}

TEST_F(Bodies, SleepingBodyReadsZeroVelocity) {
  Ground();
  // Put to sleep in flight: it stops where it is.
  GameObject* thrown = Box("Thrown", {0, 5, 0}, {1, 1, 1}, 10);
  auto* rb = thrown->GetComponent<Rigidbody>();
  Steps(1);
  rb->SetVelocity({4, 2, 0});
  rb->SetAngularVelocity({1, 0, 0});
  Steps(2);
  rb->Sleep();
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_EQ(rb->velocity(), Vec3(0));
  EXPECT_EQ(rb->angularVelocity(), Vec3(0));
  const Vec3 at = thrown->transform().position();
  Steps(10);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_EQ(rb->velocity(), Vec3(0));
  EXPECT_EQ(thrown->transform().position(), at);
  // Falling asleep by itself: whenever it reads asleep, it reads still.
  GameObject* dropped = Box("Dropped", {5, 0.7f, 0}, {1, 1, 1}, 10);
  auto* settle = dropped->GetComponent<Rigidbody>();
  settle->SetAngularVelocity({0, 1, 0});
  bool slept = false;
  for (int i = 0; i < 300; ++i) {
    Steps(1);
    if (!settle->IsSleeping()) continue;
    slept = true;
    ASSERT_EQ(settle->velocity(), Vec3(0)) << "step " << i;
    ASSERT_EQ(settle->angularVelocity(), Vec3(0)) << "step " << i;
  }
  EXPECT_TRUE(slept);
  // Asked to sleep before its first step: it starts still.
  GameObject* fresh = Box("Fresh", {10, 3, 0}, {1, 1, 1}, 10);
  auto* early = fresh->GetComponent<Rigidbody>();
  early->SetVelocity({0, 0, 5});
  early->Sleep();
  EXPECT_EQ(early->velocity(), Vec3(0));
}

struct SwitchCase {
  const char* name;
  bool wholeObject;  // the object goes off; otherwise only its Rigidbody component
};
class Switched : public Bodies, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switched, BodySwitchedOffAndOnComesBackAtRest) {
  Physics::gravity = Vec3(0);
  GameObject* box = Box("Box", {0, 5, 0}, {1, 1, 1}, 10);
  auto* rb = box->GetComponent<Rigidbody>();
  Steps(1);
  rb->SetVelocity({5, 0, 0});
  rb->SetAngularVelocity({0, 2, 0});
  Steps(5);
  auto setOn = [&](bool on) {
    if (GetParam().wholeObject)
      box->SetActive(on);
    else
      rb->SetEnabled(on);
  };
  setOn(false);
  const Vec3 at = box->transform().position();
  Steps(5);
  EXPECT_EQ(box->transform().position(), at);
  setOn(true);
  EXPECT_EQ(rb->velocity(), Vec3(0));
  Steps(5);
  EXPECT_EQ(rb->velocity(), Vec3(0));
  EXPECT_EQ(rb->angularVelocity(), Vec3(0));
  EXPECT_NEAR(glm::length(box->transform().position() - at), 0, 1e-5f);
  // A velocity given while it is off is the one it comes back with.
  setOn(false);
  rb->SetVelocity({0, 0, 2});
  setOn(true);
  Steps(1);
  EXPECT_NEAR(rb->velocity().z, 2, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Switched,
                         ::testing::Values(SwitchCase{"Object", true}, SwitchCase{"Component", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Removing a physics component at run time takes it out of the world by the next step.
TEST_F(Bodies, RemovedPhysicsComponentsLeaveTheWorld) {
  GameObject* ground = Ground();
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 10);
  GameObject* block = Box("Block", {5, 0.5f, 0}, {1, 1, 1}, 10);
  Seconds(1);
  // Without its body the block stays where it is, as static geometry others land on.
  GameObject::Destroy(block->GetComponent<Rigidbody>());
  Steps(1);
  ASSERT_EQ(block->GetComponent<Rigidbody>(), nullptr);
  GameObject* onTop = Box("OnTop", {5, 1.6f, 0}, {0.5f, 0.5f, 0.5f}, 1);
  // Without the ground's collider the crate falls.
  GameObject::Destroy(ground->GetComponent<BoxCollider>());
  Seconds(1);
  EXPECT_LT(crate->transform().position().y, -2);
  EXPECT_NEAR(block->transform().position().y, 0.5f, 1e-4f);
  EXPECT_NEAR(onTop->transform().position().y, 1.25f, 0.03f);
  // Without its collider the block is no longer hit by rays either.
  EXPECT_TRUE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, 20));
  GameObject::Destroy(block->GetComponent<BoxCollider>());
  Seconds(1);
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({5, 10, 0}, {0, -1, 0}, 20, &hit) && hit.collider->gameObject() == block);
}

TEST_F(Bodies, LinksToADestroyedBodyReadAsNone) {
  GameObject* anchor = Box("Anchor", {0, 5, 0}, {1, 1, 1}, 10);
  anchor->GetComponent<Rigidbody>()->isKinematic = true;
  GameObject* hanging = Box("Hanging", {0, 3, 0}, {0.5f, 0.5f, 0.5f}, 5);
  auto* joint = hanging->AddComponent<FixedJoint>();
  joint->connectedBody = anchor->GetComponent<Rigidbody>();
  Ref<Rigidbody> kept = anchor->GetComponent<Rigidbody>();
  Seconds(1);
  ASSERT_NEAR(hanging->transform().position().y, 3, 0.01f);
  GameObject::Destroy(anchor);
  Steps(1);
  EXPECT_FALSE(kept);
  EXPECT_EQ(joint->connectedBody.get(), nullptr);
  // With its other body gone the joint holds to the world where it is.
  Seconds(1);
  EXPECT_NEAR(hanging->transform().position().y, 3, 0.01f);
}

}  // namespace
}  // namespace rh::testing
