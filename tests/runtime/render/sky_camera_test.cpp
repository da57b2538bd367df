// A sky camera under a depth-only camera, drawn in one go (the sky only where the camera over it
// leaves the screen open) and one after the other: the same picture, pixel for pixel, and the
// cameras' callbacks in the same order with the same effects.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/app/app.h"
#include "runtime/core/game_object.h"
#include "runtime/core/random.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/lens_flare.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/render_module.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/texture.h"
#include "test_scene.h"
#include "window_shot.h"

namespace rh {
namespace {

constexpr int kW = 320, kH = 180;
constexpr int kSkyLayer = 8;
constexpr float kTan = 0.57735f;  // tan of half the 60-degree field of view
constexpr float kAspect = static_cast<float>(kW) / kH;

std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// Logs its camera's callbacks. On the sky camera it switches the fog off for the sky's render;
// on the camera drawn over the sky it tints a sky object's material red for its own render only,
// and may render a probe camera from there.
class CameraHooks : public Behaviour<CameraHooks> {
 public:
  std::string name;
  std::shared_ptr<Material> tinted;
  Camera* probe = nullptr;
  bool noFog = false;
  Color kept;
  void OnPreRender() override {
    Calls().push_back(name + " pre");
    if (noFog) RenderSettings::fog = false;
    if (tinted) kept = tinted->color(), tinted->SetColor(Color(1, 0, 0, 1));
    if (probe) probe->Render();
  }
  void OnPostRender() override {
    Calls().push_back(name + " post");
    if (noFog) RenderSettings::fog = true;
    if (tinted) tinted->SetColor(kept);
  }
};

// A point at screen spot (u, v from -1 to 1) `dist` metres out; sizes in units of screen height.
Vec3 At(float u, float v, float dist) { return Vec3(u * kTan * kAspect * dist, v * kTan * dist, dist); }

GameObject* Quad(const char* name, float u, float v, float dist, float w, float h, const char* shader,
                 Color c, int layer = 0) {
  auto m = std::make_shared<Material>(shader);
  m->SetColor(c);
  float k = kTan * dist;
  GameObject* go = testscene::Shape(name, "quad", At(u, v, dist), Vec3(w * k, h * k, 1), m, false);
  go->SetLayer(layer);
  return go;
}

GameObject* Flare(float u, float v, float dist, int layer, float brightness) {
  GameObject* go = GameObject::Create("Flare");
  go->transform().SetPosition(At(u, v, dist));
  go->SetLayer(layer);
  auto* f = go->AddComponent<LensFlare>();
  f->color = Color(1, 0.8f, 0.5f, 1);
  f->brightness = brightness;
  return go;
}

struct Case {
  const char* name;
  bool skyTakesShadows;  // a sky object receives shadows: the sky camera draws in its own turn
  bool probeInCallback;  // the main camera renders another camera from its OnPreRender
  int shared;            // sky passes drawn under the main camera per frame
};

void Build(const Case& c) {
  Random::Seed(5);
  Time::SetScale(0);
  QualitySettings::SetQualityLevel(2);  // shadows on
  RenderSettings::ambientLight = Color(0.3f, 0.3f, 0.3f, 1);
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color(0.6f, 0.6f, 0.65f, 1);
  RenderSettings::fogDensity = 0.01f;
  auto sky = std::make_shared<Material>("sky", "Sky");
  sky->SetColor("_DayTop", Color(0.2f, 0.35f, 0.8f, 1));
  sky->SetColor("_DayHorizon", Color(0.7f, 0.75f, 0.9f, 1));
  RenderSettings::skybox = sky;
  GameObject* sun = GameObject::Create("Sun");
  sun->transform().SetEulerAngles(Vec3(30, 20, 0));
  auto* light = sun->AddComponent<Light>();
  light->type = LightType::Directional;
  light->shadows = true;

  GameObject* main = GameObject::Create("Main Camera");
  main->SetTag("MainCamera");
  auto* mc = main->AddComponent<Camera>();
  mc->clearFlags = CameraClear::Depth;
  mc->cullingMask = ~(1 << kSkyLayer);
  auto* mainHooks = main->AddComponent<CameraHooks>();
  mainHooks->name = "main";
  GameObject* skyCam = GameObject::Create("Sky Camera");
  skyCam->transform().SetParent(&main->transform(), false);
  auto* sc = skyCam->AddComponent<Camera>();
  sc->depth = -1;
  sc->clearFlags = CameraClear::Skybox;
  sc->cullingMask = 1 << kSkyLayer;
  sc->nearClipPlane = 1;
  sc->farClipPlane = 1500;
  auto* skyHooks = skyCam->AddComponent<CameraHooks>();
  skyHooks->name = "sky";
  skyHooks->noFog = true;
  Camera::AddPostRenderListener([](Camera* cam) { Calls().push_back(cam->gameObject()->name() + " listener"); });

  // The main camera: a wall over the left half casting a shadow onto a floor strip, a
  // transparent pane and a glow over the open sky, smoke and a flare there.
  Quad("Wall", -0.5f, 0, 20, 0.9f, 1.8f, "standard", Color(0.6f, 0.5f, 0.4f, 1));
  Quad("Floor", 0.4f, -0.85f, 15, 1.2f, 0.25f, "standard", Color(0.5f, 0.6f, 0.5f, 1));
  Quad("Pane", 0.45f, 0.35f, 10, 0.4f, 0.3f, "transparent", Color(0.9f, 0.2f, 0.9f, 0.5f));
  Quad("Glow", 0.8f, -0.4f, 12, 0.2f, 0.2f, "emissive", Color(0.2f, 1, 0.2f, 1));
  Flare(0.85f, 0.75f, 30, 0, 0.3f);
  testscene::Smoke(At(0.2f, -0.6f, 12), 20, 0.6f, 1, 60);

  // The sky layer: solid bodies and glows behind the wall and in the open (one under the
  // pane), nearer than the wall but drawn under it, and flares in both places.
  GameObject* hidden = Quad("HiddenBody", -0.5f, 0.3f, 5, 0.3f, 0.3f, "standard", Color(1, 1, 0.2f, 1), kSkyLayer);
  GameObject* open = Quad("OpenBody", 0.4f, 0.4f, 5, 0.3f, 0.3f, "unlit", Color(1, 0.9f, 0.3f, 1), kSkyLayer);
  GameObject* openGlow =
      Quad("OpenGlow", 0.1f, 0.1f, 300, 0.25f, 0.25f, "emissive", Color(0.8f, 0.5f, 0.2f, 1), kSkyLayer);
  GameObject* hiddenGlow =
      Quad("HiddenGlow", -0.6f, -0.4f, 300, 0.25f, 0.25f, "emissive", Color(0.8f, 0.5f, 0.2f, 1), kSkyLayer);
  Flare(-0.3f, -0.2f, 400, kSkyLayer, 0.2f);
  Flare(0.6f, 0.0f, 400, kSkyLayer, 0.2f);
  for (GameObject* body : {hidden, open, openGlow, hiddenGlow})
    body->GetComponent<MeshRenderer>()->receiveShadows = c.skyTakesShadows;
  mainHooks->tinted = open->GetComponent<MeshRenderer>()->sharedMaterial();

  if (c.probeInCallback) {
    GameObject* probe = GameObject::Create("Probe");
    auto* pc = probe->AddComponent<Camera>();
    pc->SetEnabled(false);
    pc->targetTexture = std::make_shared<RenderTexture>(32, 32, 16, false, "probe");
    mainHooks->probe = pc;
  }
}

struct Picture {
  std::vector<uint8_t> rgb;
  std::vector<std::string> calls;
  int shared = -1;
};

Picture Render(const Case& c, bool oneByOne) {
  std::string png = (std::filesystem::path(RH_TEST_CONTENT_DIR).parent_path() /
                     (std::string("sky_camera_") + c.name + (oneByOne ? "_one_by_one" : "_shared") + ".png"))
                        .string();
  DrawSkyCameraFirst(oneByOne);
  Calls().clear();
  Camera::ClearListeners();
  Mesh::ClearCache();
  int rc = testscene::WindowShot([&c] { Build(c); }, kW, kH, 3, png);
  DrawSkyCameraFirst(false);
  Time::SetScale(1);
  EXPECT_EQ(rc, 0);
  Picture p;
  p.calls = Calls();
  p.shared = LastRenderStats().skyPassesShared;
  int w = 0, h = 0, n = 0;
  unsigned char* data = stbi_load(png.c_str(), &w, &h, &n, 3);
  EXPECT_TRUE(data && w == kW && h == kH) << png;
  if (data) p.rgb.assign(data, data + static_cast<size_t>(w) * h * 3);
  stbi_image_free(data);
  return p;
}

TEST(SkyCamera, UnderADepthOnlyCameraDrawsThePictureOfTheTwoDrawnOneAfterTheOther) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  const Case cases[] = {
      {"plain", false, false, 1},
      {"sky_takes_shadows", true, false, 0},
      {"probe_in_callback", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture apart = Render(c, true), shared = Render(c, false);
    EXPECT_EQ(apart.shared, 0);
    EXPECT_EQ(shared.shared, c.shared);
    EXPECT_EQ(shared.calls, apart.calls);
    ASSERT_FALSE(apart.rgb.empty());
    ASSERT_EQ(shared.rgb.size(), apart.rgb.size());
    int differing = 0;
    for (size_t i = 0; i < apart.rgb.size(); i += 3)
      differing += apart.rgb[i] != shared.rgb[i] || apart.rgb[i + 1] != shared.rgb[i + 1] ||
                   apart.rgb[i + 2] != shared.rgb[i + 2];
    EXPECT_EQ(differing, 0) << "pixels that differ";

    // Not a blank fixture: the open sky body shows in its own colour, not the main camera's
    // red tint, under the pane; the hidden one does not show through the wall.
    auto px = [&](float u, float v) {
      size_t x = static_cast<size_t>((u + 1) * 0.5f * kW), y = static_cast<size_t>((1 - v) * 0.5f * kH);
      const uint8_t* q = &apart.rgb[(y * kW + x) * 3];
      return std::array<int, 3>{q[0], q[1], q[2]};
    };
    auto body = px(0.33f, 0.48f), wall = px(-0.5f, 0.3f), beside = px(-0.5f, 0.6f);
    EXPECT_GT(body[1], 150) << "sky body " << body[0] << "," << body[1] << "," << body[2];
    EXPECT_LT(body[2], 120) << "sky body " << body[0] << "," << body[1] << "," << body[2];
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(wall[k], beside[k], 3) << "the wall over the hidden body";
    if (!c.probeInCallback) {
      const std::vector<std::string> frame = {"sky pre",  "sky post",  "Sky Camera listener",
                                              "main pre", "main post", "Main Camera listener"};
      ASSERT_EQ(shared.calls.size(), 3 * frame.size());
      EXPECT_EQ(std::vector<std::string>(shared.calls.end() - frame.size(), shared.calls.end()), frame);
    }
  }
}

}  // namespace
}  // namespace rh
