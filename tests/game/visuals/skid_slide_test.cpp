// A body on four physics wheels slides sideways across a flat ground: its wheels skid, lay
// joined strips of marks while they slide, stop laying them once the tyres grip again, and the
// marks are gone five seconds later.
#include <gtest/gtest.h>

#include "game/visuals/skid.h"
#include "game/visuals/visuals_module.h"
#include "marks.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/physics_module.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"

namespace rh::game {
namespace {

using testing::MarkCount;

TEST(SkidSlide, ASidewaysSlideLaysMarksThatGoLater) {
  InstallPhysics();
  InstallVisuals({});

  GameObject* ground = GameObject::Create("ground");
  ground->transform().SetPosition(Vec3(0, -0.5f, 0));
  ground->AddComponent<BoxCollider>()->size = Vec3(200, 1, 200);

  GameObject* body = GameObject::Create("car");
  body->transform().SetPosition(Vec3(0, 0.9f, 0));
  auto* rb = body->AddComponent<Rigidbody>();
  rb->mass = 1000;
  body->AddComponent<BoxCollider>()->size = Vec3(1.8f, 0.6f, 4);
  std::vector<skid*> skids;
  for (Vec3 at : {Vec3(-0.8f, -0.2f, 1.3f), Vec3(0.8f, -0.2f, 1.3f), Vec3(-0.8f, -0.2f, -1.3f),
                  Vec3(0.8f, -0.2f, -1.3f)}) {
    GameObject* w = GameObject::Create("wheel");
    w->transform().SetParent(&body->transform(), false);
    w->transform().SetLocalPosition(at);
    auto* wc = w->AddComponent<WheelCollider>();
    wc->radius = 0.4f;
    wc->brakeTorque = 500;  // wheels held: a sideways push is a slide, not a roll
    skids.push_back(w->AddComponent<skid>());
  }

  // Settle on the suspension, then shove it sideways.
  for (int i = 0; i < 60; ++i) Engine::RunFrame(0.02f);
  EXPECT_EQ(MarkCount(), 0);
  rb->SetVelocity(Vec3(8, 0, 0));

  int slidFrames = 0;
  double lastMark = 0;
  for (int i = 0; i < 250; ++i) {
    Engine::RunFrame(0.02f);
    bool any = false;
    for (skid* s : skids) any = any || s->isSkid;
    if (any) {
      ++slidFrames;
      lastMark = Time::Now();
    }
  }
  EXPECT_GT(slidFrames, 5);
  EXPECT_LT(Magnitude(rb->velocity()), 0.5f);  // it came to rest
  for (skid* s : skids) EXPECT_FALSE(s->isSkid);
  const int marks = MarkCount();
  EXPECT_GE(marks, slidFrames);  // at least one wheel a frame while sliding
  EXPECT_LE(marks, 4 * slidFrames);

  while (Time::Now() < lastMark + 5.1) Engine::RunFrame(0.02f);
  EXPECT_EQ(MarkCount(), 0);
}

}  // namespace
}  // namespace rh::game
