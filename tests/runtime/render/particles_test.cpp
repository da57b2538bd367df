/*
 * Checks particle lifetimes and limits, camera render callbacks and screen projection without
 * drawing anything. Time moves only when a test runs a frame, so the expected counts follow from
 * frame count and rate. The callback probe shares an object with the camera it watches.
 */
#include <gtest/gtest.h>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/render/camera.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/render_module.h"
#include "runtime/render/screen.h"

namespace rh {
namespace {

TEST(ParticleSystem, EmitsAtItsRateAndParticlesDieAfterTheirLifetime) {
  InstallRender(true);
  GameObject* go = GameObject::Create("Smoke");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->emissionRate = 20;
  ps->startLifetime = 0.5f;
  ps->startSpeed = 2;
  ps->Play();
  for (int i = 0; i < 30; ++i) Engine::RunFrame(1.0f / 60);  // 0.5 s
  // 20 a second for 0.5 s makes 10; one either way allows for how emission falls on frame borders.
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  for (const Particle& p : ps->particles()) EXPECT_LT(p.age, 0.5f);
  ps->emissionRate = 0;
  // 31 frames last just over the 0.5 s lifetime, so even the youngest particle has expired.
  for (int i = 0; i < 31; ++i) Engine::RunFrame(1.0f / 60);
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST(ParticleSystem, NeverHoldsMoreThanItsMaximum) {
  GameObject* go = GameObject::Create("Dust");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->maxParticles = 5;
  ps->Emit(50);
  EXPECT_EQ(ps->particleCount(), 5);
}

// Headless cameras draw nothing but still run their before/after-render callbacks.
class RenderProbe : public Behaviour<RenderProbe> {
 public:
  int pre = 0, post = 0;
  void OnPreRender() override { ++pre; }
  void OnPostRender() override { ++post; }
};

TEST(Camera, HeadlessCamerasRunTheirRenderCallbacksOnlyWhileEnabled) {
  InstallRender(true);
  GameObject* go = GameObject::Create("Cam");
  go->SetTag("MainCamera");
  auto* cam = go->AddComponent<Camera>();
  auto* probe = go->AddComponent<RenderProbe>();
  Engine::RunFrame(1.0f / 60);
  EXPECT_EQ(Camera::main(), cam);
  EXPECT_EQ(probe->pre, 1);
  EXPECT_EQ(probe->post, 1);
  cam->SetEnabled(false);  // a mirror: renders only when asked
  Engine::RunFrame(1.0f / 60);
  // The frame passed without a callback; the explicit Render below is what raises the count.
  EXPECT_EQ(probe->pre, 1);
  cam->Render();
  EXPECT_EQ(probe->post, 2);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Camera, WorldToScreenPointPutsForwardAtTheCentreAndRightToTheRight) {
  Screen::SetSize(1280, 720);
  GameObject* go = GameObject::Create("Cam");
  auto* cam = go->AddComponent<Camera>();
  go->transform().SetPosition(Vec3(0, 0, -10));
  Vec3 centre = cam->WorldToScreenPoint(Vec3(0, 0, 0));
  EXPECT_NEAR(centre.x, 640, 0.01);
  EXPECT_NEAR(centre.y, 360, 0.01);
  // The z value is the distance along the view: from -10 to 0 is 10. A point behind the camera
  // comes out negative.
  EXPECT_NEAR(centre.z, 10, 1e-4);
  Vec3 right = cam->WorldToScreenPoint(Vec3(1, 1, 0));
  EXPECT_GT(right.x, 640);
  EXPECT_GT(right.y, 360);  // up is up (bottom-left origin)
  EXPECT_LT(cam->WorldToScreenPoint(Vec3(0, 0, -20)).z, 0);  // behind
}

}  // namespace
}  // namespace rh
