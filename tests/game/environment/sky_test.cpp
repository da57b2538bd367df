// The sky bodies and the sky camera: the hour clock's sun and sky, the disc size and the glow by
// height seen from the pivot, and the sky camera's fog and ambient light around its render.
#include <cmath>

#include "env_fixture.h"
#include "game/environment/size_controller.h"
#include "game/environment/sky_camera_controller.h"
#include "game/environment/sky_glow_controller.h"
#include "game/environment/times.h"

namespace rh::game {
namespace {

using testing::Sky;

TEST(Times, SunAngleAndSkyBlendAtTheirBounds) {
  struct Angle {
    int hour;
    float degrees;  // negative: hidden
  } angles[] = {{3, -1}, {4, 5}, {5, 15.625f}, {11, 79.375f}, {12, 90}, {19, 164.375f}, {20, -1}, {0, -1}};
  for (const Angle& a : angles) EXPECT_FLOAT_EQ(Times::SunAngle(a.hour), a.degrees) << a.hour;
  struct Blend {
    int hour;
    float seconds, blend;
  } blends[] = {{2, 59, 1}, {3, 0, 1}, {4, 30, 0.25f}, {5, 0, 0}, {18, 59.9f, 0},
                {19, 0, 0},  {19, 30, 0.25f}, {20, 30, 0.75f}, {21, 0, 1}, {23, 0, 1}};
  for (const Blend& b : blends) EXPECT_FLOAT_EQ(Times::SkyBlend(b.hour, b.seconds), b.blend) << b.hour;
}

TEST_F(Sky, TimesStepsTheSunAndFadesItsLightAtDawnAndDusk) {
  GameObject* host = GameObject::Create("Clock");
  auto* times = host->AddComponent<Times>();
  times->sun = sun;
  struct Row {
    int h;
    float s, speed;
    int expectH;
    bool shown;
    float angle, intensity;
  } rows[] = {
      {3, 59.9f, 1, 4, true, 5, 0.1f / 60},      // dawn: the light comes up over hour 4
      {19, 29.8f, 1, 19, true, 164.375f, 0.5f},  // dusk: it goes down over hour 19
      {11, 59.95f, 1, 12, true, 90, -1},         // 11:59 to 12:00 jumps from 79.375 to 90
      {19, 59.95f, 1, 20, false, 0, -1},         // hidden from 20:00
      {23, 59.95f, 1, 0, false, 0, -1},          // a new day
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.h);
    times->H = r.h;
    times->S = r.s;
    times->Speed = r.speed;
    sunLight->intensity = -1;
    Frame(0.2f);
    EXPECT_EQ(times->H, r.expectH);
    EXPECT_EQ(sun->activeSelf(), r.shown);
    if (r.shown) {
      EXPECT_NEAR((sun->transform().localRotation() * kUp).z, std::sin(r.angle * kDeg2Rad), 1e-4);
      EXPECT_NEAR(sunLight->intensity, r.intensity, 1e-3);
    }
    EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Blend"), Times::SkyBlend(times->H, times->S));
  }
}

TEST(SkyBodies, SizeAndGlowFollowTheHeightAboveTheHorizon) {
  SizeController size;
  struct Size {
    float fromZenith, scale;
  } sizes[] = {{0, 10}, {44, 10}, {45, 10}, {67.5f, 15}, {90, 20}, {91, 20}, {180, 20}};
  for (const Size& s : sizes) EXPECT_FLOAT_EQ(size.SizeFor(s.fromZenith), s.scale) << s.fromZenith;
  SkyGlowController glow;
  struct Glow {
    float elevation, strength;
  } glows[] = {{60, 0}, {30, 0}, {15, 0.125f}, {0, 0.25f}, {-20, 0.25f}};
  for (const Glow& g : glows) EXPECT_FLOAT_EQ(glow.StrengthFor(90 - g.elevation), g.strength) << g.elevation;
  glow.degreeAboveHorizon = 0;
  for (float e : {60.0f, 0.0f, -30.0f}) EXPECT_EQ(glow.StrengthFor(90 - e), 0) << "never shown";
}

TEST_F(Sky, SizeAndGlowAreMeasuredFromThePivotWhereverItStands) {
  // The sun straight above the pivot, a glow beside it; once with the pivot at the world origin,
  // once where the town's camera starts (about 1.45 km away), where measuring from the origin
  // would see the sun 15 degrees high, drawn large and glowing.
  sun->transform().SetLocalPosition(Vec3(0, 400, 0));
  sun->AddComponent<SizeController>();
  GameObject* glowObj = GameObject::Create("SunGlow");
  glowObj->transform().SetParent(&pivot->transform(), false);
  glowObj->transform().SetLocalPosition(Vec3(0, 400, 0));
  glowObj->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>("emissive", "glow"));
  auto* glow = glowObj->AddComponent<SkyGlowController>();
  for (Vec3 at : {Vec3(0), Vec3(-404.5f, 3, -1396.9f)}) {
    SCOPED_TRACE(at.x);
    pivot->transform().SetPosition(at);
    Frame();
    EXPECT_FLOAT_EQ(sun->transform().localScale().x, 10);
    EXPECT_EQ(glow->strength(), 0);
    EXPECT_EQ(glowObj->GetComponent<MeshRenderer>()->material()->GetColor("_TintColor"), Color(0.5f, 0.5f, 0.5f, 0));
    // The glow faces the pivot: its up (the quad's face) points back at it.
    Vec3 face = glowObj->transform().rotation() * kUp;
    EXPECT_NEAR(glm::dot(face, glm::normalize(at - glowObj->transform().position())), 1, 1e-4);
  }
  // On the horizon: full size and full glow.
  sun->transform().SetLocalPosition(Vec3(400, 0, 0));
  glowObj->transform().SetLocalPosition(Vec3(400, 0, 0));
  Frame();
  EXPECT_FLOAT_EQ(sun->transform().localScale().x, 20);
  EXPECT_FLOAT_EQ(glow->strength(), 0.25f);
}

// Records the scene's fog and ambient light when its camera renders (added after the controller).
class Witness : public Behaviour<Witness> {
 public:
  bool fog = true;
  Color ambient;
  void OnPreRender() override {
    fog = RenderSettings::fog;
    ambient = RenderSettings::ambientLight;
  }
};

TEST_F(Sky, TheSkyCameraDrawsWithoutFogInFullLightAndPutsBothBack) {
  GameObject* skyCam = GameObject::Create("SkyCamera");
  skyCam->transform().SetParent(&camera->transform(), false);
  auto* cam = skyCam->AddComponent<Camera>();
  cam->depth = -1;
  skyCam->AddComponent<SkyCameraController>();
  auto* seen = skyCam->AddComponent<Witness>();
  mainCam->fieldOfView = 45;
  RenderSettings::fog = true;
  RenderSettings::ambientLight = Color(0.1f, 0.2f, 0.3f, 1);
  Frame();
  EXPECT_FALSE(seen->fog);
  EXPECT_EQ(seen->ambient, Color(1, 1, 1, 1));
  EXPECT_TRUE(RenderSettings::fog);
  EXPECT_EQ(RenderSettings::ambientLight, Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(cam->fieldOfView, 45) << "the sky lines up with the view it rides on";
}

}  // namespace
}  // namespace rh::game
