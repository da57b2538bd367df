/*
 * Runs small scenes through the physics and checks the callbacks that objects receive: trigger
 * enter, stay and exit, collision enter and joint break. Scenes are built from Ground, Box and
 * Zone, a Recorder is added to the objects of interest, and Steps or Seconds moves the world on.
 * Many tests first let the scene settle, clear the logs and then make one change, so what is
 * logged afterwards belongs to that change. Sleeping bodies get special attention, since they must
 * keep reporting although nothing moves.
 */
#include <vector>

#include "physics_fixture.h"
#include "runtime/physics/collision.h"
#include "runtime/physics/fixed_joint.h"
#include "runtime/physics/sphere_collider.h"

namespace rh::testing {
namespace {

using Contacts = PhysicsTest;

// Records every physics callback it gets, in order.
struct Recorder : Behaviour<Recorder> {
  // Entries read "enter Crate" or "stay Crate", with the name of the other object. The name is
  // stored as text at the time of the call, so an entry stays readable after that object is
  // destroyed.
  std::vector<std::string> log;
  std::vector<Collision> collisions;
  std::vector<float> breaks;
  void OnTriggerEnter(Collider* o) override { log.push_back("enter " + o->gameObject()->name()); }
  void OnTriggerStay(Collider* o) override { log.push_back("stay " + o->gameObject()->name()); }
  void OnTriggerExit(Collider* o) override { log.push_back("exit " + o->gameObject()->name()); }
  void OnCollisionEnter(const Collision& c) override { collisions.push_back(c); }
  void OnJointBreak(float f) override { breaks.push_back(f); }
  int Count(const std::string& s) const { return static_cast<int>(std::count(log.begin(), log.end(), s)); }
};

// Builds a trigger without a Rigidbody, so it is static. Its object is called "Zone", the name
// that the other side's log shows.
GameObject* Zone(const Vec3& pos, const Vec3& size) {
  GameObject* z = GameObject::Create("Zone");
  z->transform().SetPosition(pos);
  auto* box = z->AddComponent<BoxCollider>();
  box->size = size;
  box->isTrigger = true;
  return z;
}

// A kinematic body passing through a static trigger: the frame moves it a step at a time.
TEST_F(Contacts, TriggerEnterStayExitOnBothObjects) {
  GameObject* zone = Zone({0, 0, 0}, {2, 2, 2});
  auto* zoneLog = zone->AddComponent<Recorder>();
  GameObject* mover = Box("Mover", {-3, 0, 0}, {0.5f, 0.5f, 0.5f}, 1);
  // Kinematic, so gravity does not pull it off the straight path that the loop sets.
  mover->GetComponent<Rigidbody>()->isKinematic = true;
  auto* moverLog = mover->AddComponent<Recorder>();
  for (int i = 0; i < 60; ++i) {
    mover->transform().SetPosition({-3 + 0.1f * static_cast<float>(i), 0, 0});
    Steps(1);
  }
  // Inside while |x| < 1.25: from x = -1.2 (step 18) to x = 1.2 (step 42).
  ASSERT_FALSE(zoneLog->log.empty());
  EXPECT_EQ(zoneLog->log.front(), "enter Mover");
  EXPECT_EQ(zoneLog->log.back(), "exit Mover");
  EXPECT_EQ(zoneLog->Count("enter Mover"), 1);
  EXPECT_EQ(zoneLog->Count("exit Mover"), 1);
  // Steps 18 to 42 are 25 steps inside; the first sends the enter, which leaves 24 stays. The
  // margin of 2 allows for the steps at the edges.
  EXPECT_NEAR(zoneLog->Count("stay Mover"), 24, 2);
  // The two extra entries are the enter and the exit, so nothing else was logged.
  EXPECT_EQ(static_cast<int>(zoneLog->log.size()), zoneLog->Count("stay Mover") + 2);
  // The other side hears the same, with the trigger as the other collider.
  EXPECT_EQ(moverLog->Count("enter Zone"), 1);
  EXPECT_EQ(moverLog->Count("stay Zone"), zoneLog->Count("stay Mover"));
  EXPECT_EQ(moverLog->Count("exit Zone"), 1);
}

// The wall is made with mass 0 and has no Rigidbody. It overlaps the zone from x = 0 to x = 1, but
// a pair in which neither side has a body sends no callbacks.
TEST_F(Contacts, StaticCollidersTouchingATriggerReportNothing) {
  GameObject* zone = Zone({0, 0, 0}, {2, 2, 2});
  auto* log = zone->AddComponent<Recorder>();
  Box("Wall", {0.5f, 0, 0}, {1, 1, 1}, 0);
  Steps(5);
  EXPECT_TRUE(log->log.empty());
}

TEST_F(Contacts, SleepingBodyInATriggerKeepsStaying) {
  Ground();
  GameObject* zone = Zone({0, 1, 0}, {4, 2, 4});
  auto* log = zone->AddComponent<Recorder>();
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 10);
  Seconds(5);
  EXPECT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
  // Drops the enter and the stays from before the crate fell asleep, so the three counted below
  // come from a sleeping body.
  log->log.clear();
  Steps(3);
  EXPECT_EQ(log->Count("stay Crate"), 3);
}

// A body entering many zones in one step hears them in the order the zones were made, wherever
// the zones lie in memory (the first ones made here take the memory the last freed objects left).
TEST_F(Contacts, ZonesEnteredTogetherAreHeardInTheOrderTheyWereMade) {
  std::vector<GameObject*> spare;
  // These zones stand at x = 100 and beyond, away from the mover; they are there only to be freed.
  for (int i = 0; i < 12; ++i) spare.push_back(Zone({100.0f + 10 * static_cast<float>(i), 0, 0}, {1, 1, 1}));
  Steps(1);
  for (GameObject* g : spare) GameObject::Destroy(g);
  // Destroyed objects go at the end of the frame, so a step must pass before their memory can be
  // used again.
  Steps(1);
  std::vector<std::string> made;
  for (int i = 0; i < 12; ++i) {
    made.push_back("Zone" + std::to_string(i));
    Zone({0, 0, 0}, {2, 2, 2})->SetName(made.back());
  }
  GameObject* mover = Box("Mover", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1);
  mover->GetComponent<Rigidbody>()->isKinematic = true;
  auto* log = mover->AddComponent<Recorder>();
  Steps(1);
  std::vector<std::string> expected;
  for (const std::string& z : made) expected.push_back("enter " + z);
  // Comparing the whole list checks the order as well as the count; sorting pairs by address could
  // pass or fail by chance.
  EXPECT_EQ(log->log, expected);
}

// A zone moved by the game onto a body asleep on the ground and away again, and one placed
// around it.
TEST_F(Contacts, ZoneMovedOrPlacedOnASleepingBodyIsHeard) {
  Ground();
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 10);
  GameObject* zone = Zone({10, 1, 0}, {4, 2, 4});
  auto* log = zone->AddComponent<Recorder>();
  Seconds(5);
  ASSERT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
  ASSERT_TRUE(log->log.empty());
  zone->transform().SetPosition({0, 1, 0});
  Steps(3);
  // The step that sends the enter sends no stay, so three steps give one enter and two stays.
  EXPECT_EQ(log->log, (std::vector<std::string>{"enter Crate", "stay Crate", "stay Crate"}));
  log->log.clear();
  zone->transform().SetPosition({10, 1, 0});
  Steps(3);
  EXPECT_EQ(log->log, std::vector<std::string>{"exit Crate"});
  // A zone that appears around it.
  GameObject* bay = Zone({0, 1, 0}, {3, 2, 3});
  auto* bayLog = bay->AddComponent<Recorder>();
  Steps(2);
  EXPECT_EQ(bayLog->log, (std::vector<std::string>{"enter Crate", "stay Crate"}));
  // Noticing the new zone must not wake the crate.
  EXPECT_TRUE(crate->GetComponent<Rigidbody>()->IsSleeping());
}

// Only the side that is still on is told. The logs are cleared after SetActive, so the exit
// counted below is one that arrives during the steps that follow.
TEST_F(Contacts, DeactivatedTriggerStopsReportingAndTheOtherSideHearsTheExit) {
  GameObject* zone = Zone({0, 0, 0}, {2, 2, 2});
  auto* zoneLog = zone->AddComponent<Recorder>();
  GameObject* mover = Box("Mover", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1);
  mover->GetComponent<Rigidbody>()->isKinematic = true;
  auto* moverLog = mover->AddComponent<Recorder>();
  Steps(3);
  ASSERT_EQ(moverLog->Count("enter Zone"), 1);
  zone->SetActive(false);
  zoneLog->log.clear();
  moverLog->log.clear();
  Steps(5);
  EXPECT_TRUE(zoneLog->log.empty());
  EXPECT_EQ(moverLog->log, std::vector<std::string>{"exit Zone"});
  // Back on: a fresh enter.
  zone->SetActive(true);
  Steps(2);
  // The log was cleared after the first visit, so this counts only the new enter.
  EXPECT_EQ(moverLog->Count("enter Zone"), 1);
  EXPECT_EQ(zoneLog->Count("enter Mover"), 1);
}

TEST_F(Contacts, BodyHittingAWallReportsContactsAndRelativeVelocityOnce) {
  // Without gravity the ball flies straight along z. Its front starts at z = 0.5 and the wall's
  // near face is at 5 - 0.5 = 4.5, so at 10 m/s it hits after 0.4 s, well within the 1.5 s run.
  Physics::gravity = Vec3(0);
  GameObject* wall = Box("Wall", {0, 0, 5}, {4, 4, 1}, 0);
  auto* wallLog = wall->AddComponent<Recorder>();
  GameObject* ball = GameObject::Create("Ball");
  ball->AddComponent<SphereCollider>()->radius = 0.5f;
  auto* rb = ball->AddComponent<Rigidbody>();
  rb->mass = 5;
  auto* ballLog = ball->AddComponent<Recorder>();
  rb->SetVelocity({0, 0, 10});
  Seconds(1.5f);
  ASSERT_EQ(ballLog->collisions.size(), 1u);
  const Collision& c = ballLog->collisions[0];
  ASSERT_FALSE(c.contacts.empty());
  EXPECT_EQ(c.collider, wall->GetComponent<Collider>());
  EXPECT_EQ(c.gameObject, wall);
  // The wall was made with mass 0, so it has no Rigidbody to report.
  EXPECT_EQ(c.rigidbody, nullptr);
  const ContactPoint& p = c.contacts[0];
  EXPECT_EQ(p.thisCollider, ball->GetComponent<Collider>());
  EXPECT_EQ(p.otherCollider, wall->GetComponent<Collider>());
  EXPECT_NEAR(p.point.z, 4.5f, 0.05f);
  EXPECT_NEAR(p.normal.z, -1, 1e-3f);  // from the wall towards the ball
  // The wall comes at the ball with 10 m/s: the projection on the normal is the impact speed.
  EXPECT_NEAR(glm::dot(c.relativeVelocity, p.normal), 10, 0.3f);
  EXPECT_NEAR(glm::length(c.relativeVelocity), 10, 0.3f);
  // The wall is told too, from its side.
  ASSERT_EQ(wallLog->collisions.size(), 1u);
  EXPECT_EQ(wallLog->collisions[0].rigidbody, rb);
  EXPECT_NEAR(wallLog->collisions[0].contacts[0].normal.z, 1, 1e-3f);
  // Each side gets the other's velocity relative to itself and a normal pointing towards itself.
  // For the ball that is -10 along z with a normal of -1, for the wall 10 with a normal of 1, so
  // the product is 10 on both sides.
  EXPECT_NEAR(glm::dot(wallLog->collisions[0].relativeVelocity, wallLog->collisions[0].contacts[0].normal), 10, 0.3f);
}

TEST_F(Contacts, ResterDoesNotRepeatCollisionEnter) {
  Ground();
  GameObject* crate = Box("Crate", {0, 0.6f, 0}, {1, 1, 1}, 10);
  auto* log = crate->AddComponent<Recorder>();
  // The crate starts 0.1 above its resting height and spins about the vertical, so its contact
  // points shift as it lands and slides round. Enter marks the start of touching, not each change
  // of contact.
  crate->GetComponent<Rigidbody>()->SetAngularVelocity({0, 2, 0});
  Seconds(3);
  EXPECT_EQ(log->collisions.size(), 1u);
}

struct JointCase {
  const char* name;
  float breakFactor;  // break force over the hanging weight
  bool breaks;
};
// Adds a parameter to the shared physics fixture, so the tests can still use its scene helpers.
class Joints : public Contacts, public ::testing::WithParamInterface<JointCase> {};

TEST_P(Joints, FixedJointBreaksAboveItsForceOnly) {
  const float mass = 20;
  GameObject* pole = Box("Pole", {0, 5, 0}, {0.2f, 1, 0.2f}, mass);
  auto* log = pole->AddComponent<Recorder>();
  auto* joint = pole->AddComponent<FixedJoint>();
  // The weight is 20 * 9.81 = 196.2. A factor of 0.8 gives a limit of about 157, which the weight
  // alone exceeds; 1.3 gives about 255, which holds.
  const float breakForce = GetParam().breakFactor * mass * 9.81f;
  joint->breakForce = breakForce;
  Seconds(1);
  if (GetParam().breaks) {
    ASSERT_EQ(log->breaks.size(), 1u);
    EXPECT_GE(log->breaks[0], breakForce);
    // Nothing but the joint carries the pole. One second of free fall covers about 4.9, which
    // takes it from 5 to about 0.1.
    EXPECT_LT(pole->transform().position().y, 1);  // fell
    // The joint has been removed from the object, so the local pointer is read only in the other
    // branch.
    EXPECT_EQ(pole->GetComponent<FixedJoint>(), nullptr);  // the joint is gone
  } else {
    EXPECT_TRUE(log->breaks.empty());
    EXPECT_NEAR(pole->transform().position().y, 5, 0.01f);
    EXPECT_NEAR(joint->currentForce(), mass * 9.81f, 0.05f * mass * 9.81f);
  }
}

// The name becomes part of the test's name, so it must be unique within the suite and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Joints,
                         ::testing::Values(JointCase{"Below", 0.8f, true}, JointCase{"Above", 1.3f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Contacts, PoleKnockedOffItsJointByACar) {
  Ground();
  GameObject* pole = Box("Pole", {0, 2.5f, 0}, {0.2f, 4, 0.2f}, 30);
  auto* log = pole->AddComponent<Recorder>();
  pole->AddComponent<FixedJoint>()->breakForce = 2000;
  Seconds(0.5f);
  // The weight, 30 * 9.81 = 294, is far below the limit of 2000, so the joint must still hold
  // before the car arrives.
  ASSERT_TRUE(log->breaks.empty());
  GameObject* car = Box("Car", {-5, 1.6f, 0}, {1.5f, 1, 3}, 1000);
  // The car floats above the ground, so no friction slows it. Its front has 4.15 to cover from x =
  // -4.25 to the pole's side at -0.1, which takes about 0.28 s at 15 m/s.
  car->GetComponent<Rigidbody>()->useGravity = false;
  car->GetComponent<Rigidbody>()->SetVelocity({15, 0, 0});
  Seconds(1);
  EXPECT_EQ(log->breaks.size(), 1u);
}

// How a body leaves a trigger it stands in, without passing through the trigger's side.
struct LeaveCase {
  const char* name;
  // The state the body is in when it leaves. A sleeping body is a case of its own, because its
  // exit has to be noticed although the body was at rest.
  enum Body { Awake, Asleep, Kinematic } body;
  // The change that ends the overlap: a jump away, or switching off or destroying something on
  // either side.
  enum How { Teleport, ZoneOff, ZoneColliderOff, BodyOff, BodyColliderOff, RigidbodyOff, BodyDestroyed } how;
};
class Leaving : public Contacts, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(Leaving, LeavingATriggerSendsOneExitAndNothingAfter) {
  const LeaveCase& p = GetParam();
  Ground();
  GameObject* zone = Zone({0, 1, 0}, {4, 2, 4});
  auto* zoneLog = zone->AddComponent<Recorder>();
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 10);
  auto* rb = crate->GetComponent<Rigidbody>();
  rb->isKinematic = p.body == LeaveCase::Kinematic;
  auto* crateLog = crate->AddComponent<Recorder>();
  // Half a second is too short for the crate to fall asleep and four seconds are enough; the
  // assertion below makes sure that each case starts in the state it names.
  Seconds(p.body == LeaveCase::Asleep ? 4 : 0.5f);
  ASSERT_EQ(rb->IsSleeping(), p.body == LeaveCase::Asleep);
  ASSERT_EQ(zoneLog->Count("enter Crate"), 1);
  zoneLog->log.clear();
  crateLog->log.clear();
  switch (p.how) {
    case LeaveCase::Teleport: crate->transform().SetPosition({50, 0.5f, 0}); break;
    case LeaveCase::ZoneOff: zone->SetActive(false); break;
    case LeaveCase::ZoneColliderOff: zone->GetComponent<Collider>()->SetEnabled(false); break;
    case LeaveCase::BodyOff: crate->SetActive(false); break;
    case LeaveCase::BodyColliderOff: crate->GetComponent<Collider>()->SetEnabled(false); break;
    case LeaveCase::RigidbodyOff: rb->SetEnabled(false); break;
    case LeaveCase::BodyDestroyed: GameObject::Destroy(crate); break;
  }
  // Ten steps leave time for a second exit or a late stay to show up if one were sent.
  Steps(10);
  if (p.how == LeaveCase::BodyDestroyed) {
    // It goes at the end of the frame (after that frame's stay); nothing is left to name in an
    // exit.
    EXPECT_EQ(zoneLog->log, std::vector<std::string>{"stay Crate"});
    // The crate's Recorder was destroyed with it, so crateLog must not be read from here on.
    return;
  }
  // The side still on hears one exit; a side switched off hears at most that exit.
  const bool zoneOn = p.how != LeaveCase::ZoneOff && p.how != LeaveCase::ZoneColliderOff;
  const bool crateOn = p.how != LeaveCase::BodyOff && p.how != LeaveCase::BodyColliderOff;
  const std::vector<std::string> zoneExit{"exit Crate"}, crateExit{"exit Zone"};
  if (zoneOn) {
    EXPECT_EQ(zoneLog->log, zoneExit);
  } else {
    EXPECT_LE(zoneLog->log.size(), 1u);
    // Together with the limit of one entry, this allows an empty log or a single exit and rules
    // out a stay.
    EXPECT_EQ(zoneLog->log.size(), static_cast<size_t>(zoneLog->Count("exit Crate")));
  }
  if (crateOn) {
    EXPECT_EQ(crateLog->log, crateExit);
  } else {
    EXPECT_LE(crateLog->log.size(), 1u);
    EXPECT_EQ(crateLog->log.size(), static_cast<size_t>(crateLog->Count("exit Zone")));
  }
}

// A chosen set of pairs, not every state with every way of leaving; the jump away is tried in all
// three states.
INSTANTIATE_TEST_SUITE_P(
    Cases, Leaving,
    ::testing::Values(LeaveCase{"TeleportAwake", LeaveCase::Awake, LeaveCase::Teleport},
                      LeaveCase{"TeleportAsleep", LeaveCase::Asleep, LeaveCase::Teleport},
                      LeaveCase{"TeleportKinematic", LeaveCase::Kinematic, LeaveCase::Teleport},
                      LeaveCase{"ZoneOff", LeaveCase::Asleep, LeaveCase::ZoneOff},
                      LeaveCase{"ZoneColliderOff", LeaveCase::Asleep, LeaveCase::ZoneColliderOff},
                      LeaveCase{"BodyOff", LeaveCase::Asleep, LeaveCase::BodyOff},
                      LeaveCase{"BodyColliderOff", LeaveCase::Awake, LeaveCase::BodyColliderOff},
                      LeaveCase{"RigidbodyOff", LeaveCase::Asleep, LeaveCase::RigidbodyOff},
                      LeaveCase{"KinematicOff", LeaveCase::Kinematic, LeaveCase::BodyOff},
                      LeaveCase{"BodyDestroyed", LeaveCase::Awake, LeaveCase::BodyDestroyed}),
    [](const auto& info) { return std::string(info.param.name); });

// Things that keep a body inside: no exit, no second enter, a stay every step.
TEST_F(Contacts, StayingInsideIsNeverAnExit) {
  Ground();
  GameObject* zone = Zone({0, 1, 0}, {6, 2, 6});
  auto* log = zone->AddComponent<Recorder>();
  GameObject* crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 10);
  auto* rb = crate->GetComponent<Rigidbody>();
  Seconds(1);
  log->log.clear();
  // Clears the log, runs the steps and demands one stay per step. Since the log may hold nothing
  // else, an exit followed by a new enter would fail even if the stays looked right.
  auto staysFor = [&](int steps, const char* what) {
    log->log.clear();
    Steps(steps);
    EXPECT_EQ(log->Count("stay Crate"), steps) << what;
    EXPECT_EQ(static_cast<int>(log->log.size()), steps) << what;
  };
  // The zone reaches to x = 3, and the crate's far side is now at 1.5 + 0.5 = 2, still inside.
  crate->transform().SetPosition({1.5f, 0.5f, 0});
  staysFor(3, "teleported within the trigger");
  crate->GetComponent<BoxCollider>()->size = {1.2f, 1, 1.2f};
  staysFor(3, "collider resized");
  rb->isKinematic = true;
  staysFor(3, "made kinematic");
  rb->isKinematic = false;
  rb->SetCenterOfMass({0, -0.2f, 0});
  staysFor(3, "centre of mass moved");
  // The zone now ends at x = 2.5, while the widened crate reaches to 1.5 + 0.6 = 2.1, so it is
  // still inside.
  zone->GetComponent<BoxCollider>()->size = {5, 2, 5};
  staysFor(3, "trigger resized");
}

// A car parked on its wheels in a loading bay: the bay keeps seeing it after it falls asleep.
TEST_F(Contacts, ParkedCarAsleepInATriggerKeepsStaying) {
  Ground();
  GameObject* zone = Zone({0, 1.5f, 0}, {6, 3, 8});
  auto* log = zone->AddComponent<Recorder>();
  // Placed at its resting height, so it settles on its wheels instead of dropping; the brake then
  // keeps it from rolling.
  TestCar car = TestCar::Make({0, TestCar::RestHeight(), 0});
  car.SetBrake(3000);
  Seconds(5);
  ASSERT_TRUE(car.body->IsSleeping());
  log->log.clear();
  Steps(10);
  EXPECT_EQ(log->Count("stay Car"), 10);
  // One stay a step for the whole car and nothing else in the log.
  EXPECT_EQ(log->log.size(), 10u);
  // Put to sleep by the game while still rolling: the same.
  car.body->WakeUp();
  car.body->SetVelocity({0, 0, 0.5f});
  Steps(2);
  // Two steps at 0.5 barely move the car, so it is still well inside the bay when it is put to
  // sleep.
  car.body->Sleep();
  log->log.clear();
  Steps(10);
  EXPECT_EQ(log->Count("stay Car"), 10);
  EXPECT_EQ(log->log.size(), 10u);
}

}  // namespace
}  // namespace rh::testing
