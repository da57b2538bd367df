// The skid component on a wheel whose contact is set by hand: the car's components other than
// the skid are switched off after they start, so each case controls exactly what the wheel
// reports this frame.
#include "game/visuals/skid.h"

#include <gtest/gtest.h>

#include "game/vehicle/engine.h"
#include "game/vehicle/wheels.h"
#include "game/visuals/skid_effects.h"
#include "game/visuals/visuals_module.h"
#include "marks.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"

namespace rh::game {
namespace {

using testing::Marks;

// A car with one driven wheel, carrying the full set of particle and sound children. Tests write
// the contact with Wheel() and then step with Frame(), which runs the skid on exactly those
// values.
class SkidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallVisuals({});
    body = GameObject::Create("car");
    rb = body->AddComponent<Rigidbody>();
    // A kinematic body is not moved by forces or gravity, so marks land where the test placed the
    // car.
    rb->isKinematic = true;
    eng = body->AddComponent<engine>();
    wheel = GameObject::Create("wheelFL");
    wheel->transform().SetParent(&body->transform(), false);
    wc = wheel->AddComponent<WheelCollider>();
    wh = wheel->AddComponent<wheels>();
    wh->privod = true;
    for (int k = 0; k < 4; ++k) {
      particle[k] = Child("particle" + std::to_string(k));
      // A rate other than zero, so that the zero after the first frame shows the skid switched the
      // emission off.
      particle[k]->AddComponent<ParticleSystem>()->emissionRate = 25;
      noise[k] = Child("whsound" + std::to_string(k));
    }
    squeal = Child("sound");
    sk = wheel->AddComponent<skid>();
    sk->sound = squeal;
    sk->particle0 = particle[0];
    sk->particle1 = particle[1];
    sk->particle2 = particle[2];
    sk->particle3 = particle[3];
    sk->whsound0 = noise[0];
    sk->whsound1 = noise[1];
    sk->whsound2 = noise[2];
    sk->whsound3 = noise[3];
    // The other components need this frame to start; switched off earlier, they would not have run
    // their start. Once they are off, they cannot overwrite the contact values set by hand.
    Engine::RunFrame(0.02f);  // everything starts
    // From here on only the skid runs.
    eng->SetEnabled(false);
    wh->SetEnabled(false);
  }

  GameObject* Child(const std::string& name) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&wheel->transform(), false);
    return go;
  }

  // What the wheel reports for the next frame.
  void Wheel(int surface, float forwardSlip, float sidewaysSlip, float whsp = 20,
             bool grounded = true) {
    // The contact is held in two places, the wheel component and its collider. Both are set
    // together, so the skid sees one consistent state whichever it reads.
    wh->materialInd = surface;
    wh->GetGround = grounded;
    wh->whSpeed = whsp;
    wc->grounded_ = grounded;
    wc->hit_.point = wheel->transform().position() - Vec3(0, 0.4f, 0);
    wc->hit_.forwardSlip = forwardSlip;
    wc->hit_.sidewaysSlip = sidewaysSlip;
  }
  void Frame() { Engine::RunFrame(0.02f); }

  // Corners come as back right, back left, front left, front right. Entries 3 and 2 of one quad
  // are thus the back edge of the next.
  static std::vector<Vec3> Corners(GameObject* mark) {
    return mark->GetComponent<MeshFilter>()->mesh()->data().positions;
  }
  float Rate(int k) const { return particle[k]->GetComponent<ParticleSystem>()->emissionRate; }

  GameObject *body = nullptr, *wheel = nullptr, *squeal = nullptr;
  GameObject* particle[4] = {};
  GameObject* noise[4] = {};
  Rigidbody* rb = nullptr;
  engine* eng = nullptr;
  WheelCollider* wc = nullptr;
  wheels* wh = nullptr;
  skid* sk = nullptr;
};

TEST_F(SkidTest, CreatedQuietWithEverySoundOffAndNoEmission) {
  // The first frame ran with the wheel in the air: nothing shows.
  EXPECT_FALSE(squeal->activeSelf());
  for (int k = 0; k < 4; ++k) {
    EXPECT_FALSE(noise[k]->activeSelf()) << k;
    EXPECT_EQ(Rate(k), 0) << k;
  }
  EXPECT_TRUE(Marks().empty());
}

TEST_F(SkidTest, ASkidOnTheRoadLaysAStripThatGoesFiveSecondsLater) {
  Wheel(skid_effects::kRoad, 0.5f, 0.0f);  // exactly the threshold
  Frame();
  const double laid = Time::Now();
  EXPECT_TRUE(sk->isSkid);
  EXPECT_TRUE(eng->privwhskid);
  EXPECT_TRUE(squeal->activeSelf());
  EXPECT_TRUE(noise[3]->activeSelf());
  // The forward slip of 0.5 is squared and multiplied by 10, giving 2.5.
  EXPECT_FLOAT_EQ(Rate(3), 0.25f * 10);
  ASSERT_EQ(Marks().size(), 1u);
  auto first = Corners(Marks()[0]);
  EXPECT_EQ(first[0], first[3]);  // zero length
  EXPECT_EQ(first[1], first[2]);
  EXPECT_NEAR(glm::distance(first[0], first[1]), 0.2f, 1e-5f);

  // Moving the car gives the second quad a length, from z = 0 to z = 0.3.
  body->transform().SetPosition(Vec3(0, 0, 0.3f));
  // This time only the sideways slip passes the threshold, and the strip has to continue all the
  // same.
  Wheel(skid_effects::kRoad, 0.0f, 0.8f);
  Frame();
  ASSERT_EQ(Marks().size(), 2u);
  auto second = Corners(Marks()[1]);
  EXPECT_EQ(second[0], first[3]);  // joins the previous front edge
  EXPECT_EQ(second[1], first[2]);
  EXPECT_NEAR(second[2].z, 0.3f, 1e-5f);
  EXPECT_FALSE(Marks()[1]->GetComponent<MeshRenderer>()->castShadows);

  Wheel(skid_effects::kRoad, 0.1f, 0.1f);
  Frame();
  EXPECT_FALSE(sk->isSkid);
  EXPECT_FALSE(eng->privwhskid);
  EXPECT_EQ(sk->skidding, 0);
  EXPECT_FALSE(squeal->activeSelf());
  EXPECT_EQ(Rate(3), 0);
  // The end of a skid closes the strip but leaves the quads already laid.
  EXPECT_EQ(Marks().size(), 2u);

  while (Time::Now() < laid + 4.9) Frame();
  EXPECT_EQ(Marks().size(), 2u);
  while (Time::Now() < laid + 5.1) Frame();
  // The second mark was laid one frame, 0.02 s, after the first, so by 5.1 s both lifetimes are
  // over.
  EXPECT_TRUE(Marks().empty());
}

TEST_F(SkidTest, ANonDrivenWheelLeavesThePowertrainAlone) {
  wh->privod = false;
  // The flag is set against what the wheel reports, first true without a skid and then false with
  // one. A write in either direction would be noticed.
  eng->privwhskid = true;
  Wheel(skid_effects::kRoad, 0.0f, 0.0f);
  Frame();
  EXPECT_TRUE(eng->privwhskid);
  eng->privwhskid = false;
  Wheel(skid_effects::kRoad, 0.9f, 0.0f);
  Frame();
  EXPECT_FALSE(eng->privwhskid);
  // Only the report to the powertrain depends on the drive; the mark is laid for any skidding
  // wheel.
  EXPECT_EQ(Marks().size(), 1u);
}

TEST_F(SkidTest, OffTheRoadASkidThrowsDustAndMarksWithThatSurface) {
  struct Case {
    int surface;
  } cases[] = {{skid_effects::kGrass}, {skid_effects::kSand}, {skid_effects::kShoulder}};
  for (const auto& c : cases) {
    Wheel(c.surface, 0.0f, 0.6f, 30);
    Frame();
    EXPECT_FALSE(squeal->activeSelf()) << c.surface;
    EXPECT_EQ(Rate(3), 0) << c.surface;
    EXPECT_FLOAT_EQ(Rate(c.surface), 40) << c.surface;  // (30 / 10 + 1) * 10
    EXPECT_TRUE(noise[c.surface]->activeSelf()) << c.surface;
    EXPECT_FALSE(noise[3]->activeSelf()) << c.surface;
    auto marks = Marks();
    // The newest mark is taken as the last in the list, which relies on the scene visiting objects
    // in the order they were created.
    EXPECT_EQ(marks.back()->GetComponent<MeshRenderer>()->sharedMaterial(),
              sk->MarkMaterial(c.surface))
        << c.surface;
  }
  // One strip across the surfaces, each quad with its own material.
  EXPECT_EQ(sk->skidding, 1);
  EXPECT_NE(sk->MarkMaterial(skid_effects::kGrass), sk->MarkMaterial(skid_effects::kSand));
  // A surface without a material of its own falls back to the road's.
  EXPECT_EQ(sk->MarkMaterial(7), sk->MarkMaterial(skid_effects::kRoad));
}

TEST_F(SkidTest, AWheelInTheAirLaysNothingAndBreaksTheStrip) {
  Wheel(skid_effects::kRoad, 0.9f, 0.0f);
  Frame();
  // The last argument lifts the wheel off the ground, which also ends the strip begun above.
  Wheel(skid_effects::kRoad, 0.0f, 0.0f, 20, false);
  Frame();
  EXPECT_FALSE(sk->isSkid);  // no contact, no slip
  EXPECT_FALSE(noise[3]->activeSelf());
  // A remote car reports a skid for a wheel that has no contact here: no mark at the origin.
  sk->remoteSkid = [] { return true; };
  Frame();
  EXPECT_TRUE(sk->isSkid);
  // The remote report sets the skid flag, but laying a mark also needs a contact point, so no
  // strip begins. The single mark counted next is the one from the first frame.
  EXPECT_EQ(sk->skidding, 0);
  EXPECT_EQ(Marks().size(), 1u);
}

}  // namespace
}  // namespace rh::game
