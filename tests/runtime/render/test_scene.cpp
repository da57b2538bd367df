/*
 * Builds the lit scene whose pixels the window test samples, along with helpers that other render
 * tests reuse to place shapes and smoke. Build first sets the global quality, fog and sky, then
 * adds the camera, lights, geometry, smoke and menu button. Positions here and the constants in
 * the header depend on each other, so moving an object or a light can invalidate a pixel check.
 */
#include "test_scene.h"

#include "runtime/core/game_object.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"

namespace rh::testscene {

namespace {

class StartButton : public Behaviour<StartButton> {
 public:
  int presses = 0;
  void OnGUI() override {
    // The font size is set on a local copy, leaving the skin's own button style as it was.
    GUIStyle s = GUI::skin().button;
    s.fontSize = 40;
    if (GUI::Button(ButtonRect(Screen::width(), Screen::height()), "Поехали!", s)) ++presses;
  }
};

std::shared_ptr<Material> Standard(Color c) {
  auto m = std::make_shared<Material>("standard");
  m->SetColor(c);
  return m;
}

}  // namespace

GameObject* Shape(const char* name, const char* primitive, Vec3 pos, Vec3 scale,
                  std::shared_ptr<Material> m, bool isStatic) {
  GameObject* go = GameObject::Create(name);
  go->transform().SetPosition(pos);
  go->transform().SetLocalScale(scale);
  go->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive(primitive));
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(std::move(m));
  r->isStatic = isStatic;
  return go;
}

// Centred, with 40 pixels left below: at 1280 x 720 it starts at (470, 570) and ends at (810,
// 680).
Rect ButtonRect(int w, int h) { return Rect(w / 2.0f - 170, h - 150.0f, 340, 110); }

ParticleSystem* Smoke(Vec3 at, float rate, float size, float speed, int warmFrames) {
  GameObject* smoke = GameObject::Create("Smoke");
  smoke->transform().SetPosition(at);
  smoke->transform().SetEulerAngles(Vec3(-90, 0, 0));  // up
  auto* ps = smoke->AddComponent<ParticleSystem>();
  ps->emissionRate = rate;
  ps->startSize = size;
  ps->startSpeed = speed;
  ps->startLifetime = 3;
  ps->startColor = Color(0.9f, 0.9f, 0.9f, 0.6f);
  ps->Play();
  // Stepped by hand after Play, so the smoke is already developed in the first drawn frame.
  for (int i = 0; i < warmFrames; ++i) ps->Simulate(1.0f / 30);
  return ps;
}

void Build() {
  QualitySettings::SetQualityLevel(2);
  RenderSettings::ambientLight = Color(0.22f, 0.23f, 0.26f, 1);
  RenderSettings::fog = true;
  RenderSettings::fogColor = kFog;
  RenderSettings::fogDensity = 0.012f;
  auto sky = std::make_shared<Material>("sky", "Sky");
  sky->SetFloat("_Blend", 0);
  RenderSettings::skybox = sky;

  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform().SetPosition(Vec3(0, 3, -8));
  cam->transform().SetEulerAngles(Vec3(8, 0, 0));
  auto* c = cam->AddComponent<Camera>();
  // Must reach well past z = 500, where the window test samples ground lost in the fog.
  c->farClipPlane = 1500;

  GameObject* sun = GameObject::Create("Sun");
  sun->transform().SetEulerAngles(Vec3(45, 90, 0));  // down and towards +x
  auto* l = sun->AddComponent<Light>();
  l->type = LightType::Directional;
  l->color = Color(1, 0.96f, 0.88f, 1);
  l->intensity = 1.1f;
  l->shadows = true;

  Shape("Ground", "plane", Vec3(0), Vec3(120, 1, 120), Standard(Color(0.45f, 0.5f, 0.4f, 1)), true);
  // Its top is at y = 2 and its right side at x = 1, so the 45-degree sun throws the shadow to x =
  // 3 on the ground; kShadowedGround at x = 2.2 lies inside it.
  Shape("Box", "box", kBoxCentre, Vec3(2), Standard(Color(0.8f, 0.25f, 0.2f, 1)), false);
  // A row of crates fading into the fog, merged as static geometry.
  auto crate = Standard(Color(0.55f, 0.45f, 0.3f, 1));
  // They stand in x columns 6, 9 and 12, from z = 12 to z = 177, sharing one material so that they
  // can merge.
  for (int i = 0; i < 12; ++i)
    Shape("Crate", "box", Vec3(6 + (i % 3) * 3.0f, 1, 12 + i * 15.0f), Vec3(2), crate, true);
  Shape("Pillar", "cylinder", Vec3(-6, 2, 16), Vec3(1.5f, 2, 1.5f), Standard(Color(0.7f, 0.7f, 0.75f, 1)), true);

  GameObject* spot = GameObject::Create("Lamp");
  spot->transform().SetPosition(kSpotGround + Vec3(0, 6, 0));
  spot->transform().SetEulerAngles(Vec3(90, 0, 0));  // straight down
  auto* sl = spot->AddComponent<Light>();
  sl->type = LightType::Spot;
  sl->color = Color(1, 0.55f, 0.15f, 1);
  sl->intensity = 3;
  sl->range = 14;
  // Taken as the full cone angle, 60 degrees from 6 m up lights a circle of about 3.5 m radius,
  // which leaves kSpotOutside, 5 m away, unlit by the lamp.
  sl->spotAngle = 60;

  // 90 steps of 1/30 s make 3 s, one full particle lifetime.
  Smoke(Vec3(3.5f, 0.3f, 9), 30, 0.8f, 1.5f, 90);

  GameObject::Create("Menu")->AddComponent<StartButton>();
}

}  // namespace rh::testscene
