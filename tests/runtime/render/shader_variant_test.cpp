// The surface shader's variants in a real window: every one builds, and a scene using lit
// surfaces with zero to four lights, shadowed and unshadowed, textured, reflective, unlit,
// emissive, transparent and particle materials looks the same drawn with the variants as with
// the shader that branches per pixel.
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "runtime/app/app.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/random.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/gl_program.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/shaders.h"
#include "runtime/render/surface_variant.h"
#include "runtime/render/texture.h"
#include "test_scene.h"
#include "window_shot.h"

namespace rh {
namespace {

constexpr int kW = 960, kH = 540;

// Whether `fs` builds with the surface vertex shader, as the renderer builds it.
bool Builds(const std::string& fs) {
  bool linked = false;
  glDeleteProgram(gl::LinkProgram(shaders::kSurfaceVs, fs.c_str(), "under test", &linked));
  return linked;
}

// Builds every distinct variant on the first frame, when the window's context is current; the
// log has the driver's messages for those that fail.
class VariantBuilder : public Behaviour<VariantBuilder> {
 public:
  static inline int built = 0;
  static inline std::vector<std::string> failures;
  void Start() override {
    std::set<uint32_t> seen;
    for (int mode = 0; mode < 4; ++mode)
      for (int lights = 0; lights <= SurfaceVariant::kMaxLights; ++lights)
        for (int flags = 0; flags < 16; ++flags) {
          SurfaceVariant v;
          v.mode = mode;
          v.lights = lights;
          v.shadow = flags & 1, v.texture = flags & 2, v.reflect = flags & 4, v.fog = flags & 8;
          if (!seen.insert(v.Key()).second) continue;
          if (!Builds(v.FragmentSource()))
            failures.push_back("mode " + std::to_string(mode) + ", " + std::to_string(lights) +
                               " lights, flags " + std::to_string(flags));
        }
    built = static_cast<int>(seen.size());
    if (!Builds(BranchingSurfaceSource())) failures.push_back("the branching shader");
  }
};

// Renders the reflection cube before the main camera draws, from the second frame on (this
// driver has been seen to crash when a context's first blended draw goes into a cube face).
class CubeRenderer : public Behaviour<CubeRenderer> {
 public:
  Camera* cam = nullptr;
  std::shared_ptr<RenderTexture> cube;
  int frames = 0;
  void Update() override {
    if (++frames > 1) cam->RenderToCubemap(*cube);
  }
};

std::shared_ptr<Material> Mat(const char* shader, Color c) {
  auto m = std::make_shared<Material>(shader);
  m->SetColor(c);
  return m;
}

std::shared_ptr<Texture> Checker() {
  std::vector<uint8_t> px;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool on = (x + y) % 2;
      px.insert(px.end(), {static_cast<uint8_t>(on ? 230 : 40), static_cast<uint8_t>(on ? 200 : 60),
                           static_cast<uint8_t>(on ? 90 : 160), 255});
    }
  auto t = Texture::FromPixels(8, 8, std::move(px), "checker");
  t->filterMode = FilterMode::Point;
  return t;
}

// The test scene (sun, shadows, fog, sky, a spot light, smoke, a GUI button) and beside it one
// surface of each kind the variants tell apart; time stands still so that two runs match.
void BuildFixture(bool fog) {
  Random::Seed(11);
  testscene::Build();
  QualitySettings::SetQualityLevel(3);  // four lights per surface
  RenderSettings::fog = fog;
  Time::SetScale(0);

  // Boxes reached by none to four lights, spot and point in turn, each out of the others' reach.
  for (int i = 0; i <= 4; ++i) {
    Vec3 at(-12.0f + 6 * i, 1, 22);
    testscene::Shape("LitBox", "box", at, Vec3(2), Mat("standard", Color(0.7f, 0.7f, 0.7f, 1)), false);
    for (int k = 0; k < i; ++k) {
      GameObject* lamp = GameObject::Create("BoxLamp");
      lamp->transform().SetPosition(at + Vec3(-0.9f + 0.6f * k, 0.5f, -1.8f));
      auto* l = lamp->AddComponent<Light>();
      l->type = k % 2 ? LightType::Point : LightType::Spot;
      l->color = std::array{Color(1, 0.2f, 0.2f, 1), Color(0.2f, 1, 0.2f, 1), Color(0.2f, 0.2f, 1, 1),
                            Color(1, 1, 0.2f, 1)}[k];
      l->intensity = 2;
      l->range = 2.5f;
      l->spotAngle = 70;
    }
  }
  // In the sun beside the red box: one that takes the shadow map, one that does not.
  GameObject* plain = testscene::Shape("NoShadowBox", "box", Vec3(-3.5f, 0.5f, 7), Vec3(1),
                                       Mat("standard", Color(0.3f, 0.5f, 0.8f, 1)), false);
  plain->GetComponent<MeshRenderer>()->receiveShadows = false;

  auto checker = Checker();
  auto litTex = Mat("standard", Color(1, 1, 1, 1));
  litTex->SetMainTexture(checker);
  testscene::Shape("TexturedBox", "box", Vec3(-2, 2.5f, 12), Vec3(1.5f), litTex, false);
  auto unlitTex = Mat("unlit", Color(1, 1, 1, 1));
  unlitTex->SetMainTexture(checker);
  testscene::Shape("UnlitTexturedBox", "box", Vec3(2.5f, 3, 12), Vec3(1.2f), unlitTex, false);
  testscene::Shape("UnlitBox", "box", Vec3(4.5f, 3, 12), Vec3(1.2f), Mat("unlit", Color(0.9f, 0.3f, 0.6f, 1)), false);
  testscene::Shape("GlowBox", "box", Vec3(0.5f, 3.5f, 10), Vec3(0.8f), Mat("emissive", Color(0.3f, 1, 0.4f, 1)), false);
  testscene::Shape("GlassBox", "box", Vec3(-4.5f, 2, 10), Vec3(1.5f),
                   Mat("transparent", Color(0.4f, 0.8f, 1, 0.5f)), false);

  // A reflective sphere with a cube map rendered from its place.
  auto cube = std::make_shared<RenderTexture>(64, 64, 16, true, "fixture cube");
  auto chrome = Mat("standard", Color(0.8f, 0.8f, 0.8f, 1));
  chrome->SetTexture("_Cube", cube);
  chrome->SetFloat("_Reflectivity", 0.6f);
  constexpr int kChromeLayer = 9;  // the cube's camera leaves the sphere out
  testscene::Shape("Chrome", "sphere", Vec3(-1, 1, 2), Vec3(1.4f), chrome, false)->SetLayer(kChromeLayer);
  GameObject* probe = GameObject::Create("CubeProbe");
  probe->transform().SetPosition(Vec3(-1, 1, 2));
  auto* pc = probe->AddComponent<Camera>();
  pc->SetEnabled(false);
  pc->farClipPlane = 100;
  pc->cullingMask = ~(1 << kChromeLayer);
  auto* cr = probe->AddComponent<CubeRenderer>();
  cr->cam = pc;
  cr->cube = cube;

  // Textured particles beside the test scene's plain smoke.
  GameObject* sparks = GameObject::Create("Sparks");
  sparks->transform().SetPosition(Vec3(-2, 0.3f, 8));
  sparks->transform().SetEulerAngles(Vec3(-90, 0, 0));
  auto* ps = sparks->AddComponent<ParticleSystem>();
  auto sparkMat = std::make_shared<Material>("transparent");
  sparkMat->SetMainTexture(checker);
  ps->SetMaterial(sparkMat);
  ps->emissionRate = 20;
  ps->startSize = 0.5f;
  ps->startSpeed = 1;
  ps->startLifetime = 2;
  ps->Play();
  for (int i = 0; i < 40; ++i) ps->Simulate(1.0f / 30);

  GameObject::Create("VariantBuilder")->AddComponent<VariantBuilder>();
}

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
};

Picture Render(bool fog, bool branching, const std::string& name) {
  std::string png = (std::filesystem::path(RH_TEST_CONTENT_DIR).parent_path() / name).string();
  UseBranchingSurfaceShader(branching);
  // Each run has its own GL context: shared meshes uploaded into the last one start afresh.
  Mesh::ClearCache();
  int rc = testscene::WindowShot([fog] { BuildFixture(fog); }, kW, kH, 4, png);
  UseBranchingSurfaceShader(false);
  Time::SetScale(1);
  Picture p;
  EXPECT_EQ(rc, 0);
  int n = 0;
  unsigned char* data = stbi_load(png.c_str(), &p.w, &p.h, &n, 3);
  if (data) p.rgb.assign(data, data + static_cast<size_t>(p.w) * p.h * 3);
  stbi_image_free(data);
  return p;
}

TEST(ShaderVariants, EveryVariantBuildsAndDrawsWhatTheBranchingShaderDraws) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  for (bool fog : {true, false}) {
    SCOPED_TRACE(fog ? "with fog" : "without fog");
    VariantBuilder::built = 0;
    VariantBuilder::failures.clear();
    LogCapture log;
    std::string tag = fog ? "fog" : "clear";
    Picture branching = Render(fog, true, "shader_branching_" + tag + ".png");
    Picture variants = Render(fog, false, "shader_variants_" + tag + ".png");
    EXPECT_EQ(VariantBuilder::built, 80 + 3 * 4) << "lit: 5 light counts x 16; other modes: 4 each";
    for (const std::string& f : VariantBuilder::failures) ADD_FAILURE() << f << " does not build";
    for (const LogLine& l : log.Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;

    ASSERT_EQ(variants.w, kW);
    ASSERT_EQ(variants.h, kH);
    ASSERT_EQ(branching.rgb.size(), variants.rgb.size());
    // The same picture, but for rounding: the compiler may fold a constant branch's arithmetic
    // in another order.
    int differing = 0, worst = 0;
    for (size_t i = 0; i < variants.rgb.size(); i += 3) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(variants.rgb[i + c] - branching.rgb[i + c]));
      differing += d > 0;
      worst = std::max(worst, d);
    }
    EXPECT_LE(worst, 2);
    EXPECT_LT(differing, kW * kH / 1000) << differing << " pixels differ";
  }
}

}  // namespace
}  // namespace rh
