// Draws the test scene in a real window (Xvfb in CI), takes the screenshot and checks pixels.
#include <gtest/gtest.h>
#include <epoxy/gl.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <array>
#include <filesystem>

#include "runtime/app/app.h"
#include "runtime/core/game_object.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/gui/canvas.h"
#include "runtime/gui/gui_dump.h"
#include "runtime/gui/widgets.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/render_module.h"
#include "runtime/render/screen.h"
#include "runtime/render/terrain.h"
#include "runtime/render/texture.h"
#include "test_scene.h"
#include "window_shot.h"

namespace rh {
namespace {

// Where a test's screenshot goes: beside the generated content.
std::string ShotPath(const std::string& name) {
  return (std::filesystem::path(RH_TEST_CONTENT_DIR).parent_path() / name).string();
}

struct Px {
  int r, g, b;
  int luma() const { return (r * 3 + g * 6 + b) / 10; }
};

class Shot {
 public:
  explicit Shot(const std::string& path) {
    data_ = stbi_load(path.c_str(), &w_, &h_, &n_, 3);
  }
  ~Shot() { stbi_image_free(data_); }
  bool ok() const { return data_ != nullptr; }
  int w() const { return w_; }
  int h() const { return h_; }
  // x from the left, y from the top.
  Px At(int x, int y) const {
    x = std::clamp(x, 0, w_ - 1);
    y = std::clamp(y, 0, h_ - 1);
    const unsigned char* p = data_ + (static_cast<size_t>(y) * w_ + x) * 3;
    return {p[0], p[1], p[2]};
  }
  // Average over a 5 x 5 patch.
  Px Patch(int x, int y) const {
    int r = 0, g = 0, b = 0;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        Px p = At(x + dx, y + dy);
        r += p.r, g += p.g, b += p.b;
      }
    return {r / 25, g / 25, b / 25};
  }

 private:
  unsigned char* data_ = nullptr;
  int w_ = 0, h_ = 0, n_ = 0;
};

// Screen point of a world point, in top-left pixels.
Vec2 OnScreen(Vec3 world) {
  Camera* cam = Camera::main();
  Vec3 s = cam->WorldToScreenPoint(world);
  return Vec2(s.x, cam->pixelHeight() - s.y);
}

TEST(WindowRender, TestSceneScreenshotShowsSkyFogLightShadowAndButtonText) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  std::string png = ShotPath("render_test_scene.png");
  ASSERT_EQ(testscene::WindowShot(testscene::Build, 1280, 720, 4, png), 0);
  EXPECT_GT(LastRenderStats().drawCalls, 5);
  EXPECT_GT(LastRenderStats().staticBatches, 0);

  Shot shot(png);
  ASSERT_TRUE(shot.ok()) << "no screenshot at " << png;
  ASSERT_EQ(shot.w(), 1280);
  ASSERT_EQ(shot.h(), 720);

  // Sky at the top: blue, brighter in blue than in red.
  Px sky = shot.Patch(640, 8);
  EXPECT_GT(sky.b, sky.r + 30) << "sky " << sky.r << "," << sky.g << "," << sky.b;
  EXPECT_GT(sky.b, 120);

  // Ground far away melts into the fog colour just below the horizon.
  Vec2 horizon = OnScreen(Vec3(-40, 0, 500));
  Px far = shot.Patch(static_cast<int>(horizon.x), static_cast<int>(horizon.y) + 4);
  const Color& fog = testscene::kFog;
  EXPECT_NEAR(far.r, fog.r * 255, 14) << "far ground " << far.r << "," << far.g << "," << far.b;
  EXPECT_NEAR(far.g, fog.g * 255, 14);
  EXPECT_NEAR(far.b, fog.b * 255, 14);
  // Nearer ground is not fog.
  Vec2 near = OnScreen(testscene::kLitGround);
  Px nearPx = shot.Patch(static_cast<int>(near.x), static_cast<int>(near.y));
  EXPECT_GT(std::abs(nearPx.b - far.b) + std::abs(nearPx.r - far.r), 30);

  // The sun lights the box's top; its front gets ambient light only.
  Vec2 top = OnScreen(testscene::kBoxCentre + Vec3(0, 1, 0.3f));
  Vec2 front = OnScreen(testscene::kBoxCentre + Vec3(0, 0, -1));
  Px lit = shot.Patch(static_cast<int>(top.x), static_cast<int>(top.y));
  Px unlit = shot.Patch(static_cast<int>(front.x), static_cast<int>(front.y));
  EXPECT_GT(lit.luma(), unlit.luma() + 40) << "top " << lit.luma() << " front " << unlit.luma();

  // The box's shadow darkens the ground beside it.
  Vec2 sh = OnScreen(testscene::kShadowedGround);
  Px shadowed = shot.Patch(static_cast<int>(sh.x), static_cast<int>(sh.y));
  EXPECT_GT(nearPx.luma(), shadowed.luma() + 25)
      << "lit ground " << nearPx.luma() << " shadowed " << shadowed.luma();

  // The orange spot light warms the ground under it.
  Vec2 sp = OnScreen(testscene::kSpotGround), out = OnScreen(testscene::kSpotOutside);
  Px inSpot = shot.Patch(static_cast<int>(sp.x), static_cast<int>(sp.y));
  Px outSpot = shot.Patch(static_cast<int>(out.x), static_cast<int>(out.y));
  EXPECT_GT(inSpot.r - inSpot.b, outSpot.r - outSpot.b + 30);

  // Text pixels inside the button: bright glyphs on the dark button.
  Rect b = testscene::ButtonRect(1280, 720);
  int bright = 0, dark = 0;
  for (int y = static_cast<int>(b.y) + 10; y < static_cast<int>(b.yMax()) - 10; ++y)
    for (int x = static_cast<int>(b.x) + 10; x < static_cast<int>(b.xMax()) - 10; ++x) {
      int l = shot.At(x, y).luma();
      bright += l > 200;
      dark += l < 80;
    }
  EXPECT_GT(bright, 400) << "glyph pixels in the button";
  EXPECT_GT(dark, bright) << "the button's face is dark behind the text";
}

// The material lab: cases side by side in one small window. Both scene cameras stand at the
// origin looking along +z, so a quad is placed by its screen spot (u, v from -1 to 1, v up) and
// a distance; its size is in the same units of screen height, whatever the distance.
constexpr int kLabW = 640, kLabH = 360;
constexpr float kLabTan = 0.57735f;  // tan of half the 60-degree field of view
constexpr float kLabAspect = static_cast<float>(kLabW) / kLabH;
constexpr int kSkyLayer = 8;
constexpr int kProbeSize = 64;
constexpr Color kLabFog{0.85f, 0.55f, 0.2f, 1};
constexpr Color kSkyClear{0.1f, 0.15f, 0.5f, 1};
constexpr Color kSkyQuad{0.95f, 0.9f, 0.1f, 1};
constexpr Color kProbeClear{0.8f, 0.1f, 0.8f, 1};
constexpr Color kProbeSubject{0.1f, 0.9f, 0.9f, 1};
constexpr Color kGlow{0.2f, 1, 0.2f, 1};
// Screen spots of the cases.
constexpr float kClearRowV = 0.6f, kNearRowV = 0, kFarRowV = -0.6f;
constexpr float kAlphaU[3] = {-0.8f, -0.5f, -0.2f};   // red at alpha 0.5, 0 and 1 over white
constexpr float kMaterialU[4] = {-0.8f, -0.55f, -0.3f, -0.05f};  // standard, transparent, unlit, emissive
constexpr float kSkyOnlyU = 0.3f, kMainOverSkyU = 0.65f, kNothingU = 0.92f;
constexpr float kMonitorU = 0.5f;
constexpr float kNearDist = 10, kFarDist = 250;  // inside the 300 m draw distance of level 1

Vec3 LabPoint(float u, float v, float dist) {
  return Vec3(u * kLabTan * kLabAspect * dist, v * kLabTan * dist, dist);
}

GameObject* LabQuad(const char* name, float u, float v, float dist, float w, float h,
                    std::shared_ptr<Material> m) {
  float k = kLabTan * dist;
  return testscene::Shape(name, "quad", LabPoint(u, v, dist), Vec3(w * k, h * k, 1), std::move(m),
                          false);
}

std::shared_ptr<Material> LabMaterial(const char* shader, Color c) {
  auto m = std::make_shared<Material>(shader);
  m->SetColor(c);
  return m;
}

// Renders a disabled camera into its texture every frame from a game callback and reads the
// picture back.
class ProbeReader : public Behaviour<ProbeReader> {
 public:
  Camera* probe = nullptr;
  std::vector<uint8_t> pixels;
  int frames = 0;
  void Update() override {
    probe->Render();
    pixels = probe->targetTexture->ReadPixels();
    ++frames;
  }
};

void BuildLab() {
  QualitySettings::SetQualityLevel(1);
  RenderSettings::ambientLight = Color(0.2f, 0.2f, 0.2f, 1);
  RenderSettings::fog = true;
  RenderSettings::fogColor = kLabFog;
  RenderSettings::fogDensity = 0.016f;  // 2.5% at 10 m, all fog at 250 m
  GameObject* sun = GameObject::Create("Sun");
  sun->transform().SetEulerAngles(Vec3(0, 0, 0));  // along +z, onto the quads' faces
  sun->AddComponent<Light>()->type = LightType::Directional;

  // Sky camera: its own layer, drawn first, cleared to a solid colour.
  GameObject* skyCam = GameObject::Create("Sky Camera");
  auto* sc = skyCam->AddComponent<Camera>();
  sc->depth = -1;
  sc->cullingMask = 1 << kSkyLayer;
  sc->clearFlags = CameraClear::SolidColor;
  sc->backgroundColor = kSkyClear;
  sc->farClipPlane = 1000;
  // Main camera: clears depth only and leaves the sky layer out.
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  auto* c = cam->AddComponent<Camera>();
  c->clearFlags = CameraClear::Depth;
  c->cullingMask = ~(1 << kSkyLayer);
  c->farClipPlane = 1000;

  // Sky layer: a quad nearer than anything of the main camera's, which still draws over it.
  LabQuad("SkyQuad", (kSkyOnlyU + kMainOverSkyU) / 2, kClearRowV, 3, 0.8f, 0.5f,
          LabMaterial("unlit", kSkyQuad))
      ->SetLayer(kSkyLayer);
  LabQuad("OverSky", kMainOverSkyU + 0.1f, kClearRowV, kNearDist, 0.5f, 0.3f,
          LabMaterial("standard", Color(0.2f, 0.8f, 0.3f, 1)));

  // Unlit red over unlit white at three opacities.
  LabQuad("White", -0.5f, kClearRowV, kNearDist + 1, 1.5f, 0.45f,
          LabMaterial("unlit", Color(1, 1, 1, 1)));
  for (int i = 0; i < 3; ++i)
    LabQuad("Red", kAlphaU[i], kClearRowV, kNearDist, 0.25f, 0.25f,
            LabMaterial("unlit", Color(1, 0, 0, std::array{0.5f, 0.0f, 1.0f}[i])));

  // Each kind of material near (clear) and far (in the fog, over a far standard backdrop).
  for (float dist : {kNearDist, kFarDist}) {
    float v = dist == kNearDist ? kNearRowV : kFarRowV;
    LabQuad("Standard", kMaterialU[0], v, dist, 0.2f, 0.2f,
            LabMaterial("standard", Color(0.2f, 0.3f, 0.9f, 1)));
    LabQuad("Transparent", kMaterialU[1], v, dist, 0.2f, 0.2f,
            LabMaterial("transparent", Color(0.9f, 0.2f, 0.9f, 0.7f)));
    LabQuad("Unlit", kMaterialU[2], v, dist, 0.2f, 0.2f, LabMaterial("unlit", Color(0, 0, 1, 1)));
    LabQuad("Emissive", kMaterialU[3], v, dist, 0.2f, 0.2f, LabMaterial("emissive", kGlow));
  }
  LabQuad("Backdrop", -0.45f, kFarRowV, kFarDist + 20, 1.7f, 0.35f,
          LabMaterial("standard", Color(0.5f, 0.5f, 0.5f, 1)));

  // A probe camera off to the side, drawn only on request, looking at merged static geometry,
  // and a monitor showing its picture.
  GameObject* probe = GameObject::Create("Probe");
  probe->transform().SetPosition(Vec3(100, 0, 0));
  auto* pc = probe->AddComponent<Camera>();
  pc->SetEnabled(false);
  pc->clearFlags = CameraClear::SolidColor;
  pc->backgroundColor = kProbeClear;
  pc->farClipPlane = 20;
  pc->targetTexture = std::make_shared<RenderTexture>(kProbeSize, kProbeSize, 16, false, "probe");
  testscene::Shape("ProbeSubject", "quad", Vec3(100, 0, 5), Vec3(2, 2, 1),
                   LabMaterial("unlit", kProbeSubject), true);
  auto screen = LabMaterial("unlit", Color(1, 1, 1, 1));
  screen->SetMainTexture(pc->targetTexture);
  LabQuad("Monitor", kMonitorU, kFarRowV, kNearDist, 0.5f, 0.5f, screen);
  GameObject::Create("ProbeReader")->AddComponent<ProbeReader>()->probe = pc;
}

TEST(WindowRender, MaterialLabShowsOpacityFogRenderTextureAndSkyCamera) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  std::string png = ShotPath("render_material_lab.png");
  ASSERT_EQ(testscene::WindowShot(BuildLab, kLabW, kLabH, 3, png), 0);
  Shot shot(png);
  ASSERT_TRUE(shot.ok()) << "no screenshot at " << png;
  ASSERT_EQ(shot.w(), kLabW);
  ASSERT_EQ(shot.h(), kLabH);
  auto at = [&](float u, float v) {
    return shot.Patch(static_cast<int>((u + 1) * 0.5f * kLabW),
                      static_cast<int>((1 - v) * 0.5f * kLabH));
  };
  auto near = [](Px p, Color c, int tol) {
    return std::abs(p.r - c.r * 255) <= tol && std::abs(p.g - c.g * 255) <= tol &&
           std::abs(p.b - c.b * 255) <= tol;
  };
  auto show = [](Px p) {
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
  };

  // Opacity is the colour's alpha: half red over white is pink, 0 leaves white, 1 is red.
  const Color alphaLooks[3] = {Color(1, 0.5f, 0.5f, 1), Color(1, 1, 1, 1), Color(1, 0, 0, 1)};
  for (int i = 0; i < 3; ++i) {
    Px p = at(kAlphaU[i], kClearRowV);
    EXPECT_TRUE(near(p, alphaLooks[i], 12)) << "alpha case " << i << ": " << show(p);
  }

  // Far away every material reads as the fog; near, none of them does.
  for (float u : kMaterialU) {
    Px farPx = at(u, kFarRowV), nearPx = at(u, kNearRowV);
    EXPECT_TRUE(near(farPx, kLabFog, 10)) << "far at u " << u << ": " << show(farPx);
    EXPECT_FALSE(near(nearPx, kLabFog, 40)) << "near at u " << u << ": " << show(nearPx);
  }
  Px glow = at(kMaterialU[3], kNearRowV);
  EXPECT_GT(glow.g, kSkyClear.g * 255 + 60) << "the near glow adds to the sky: " << show(glow);

  // The sky camera's colour where the main camera draws nothing; its quad under the main
  // camera's objects although nearer.
  Px nothing = at(kNothingU, kClearRowV), skyOnly = at(kSkyOnlyU, kClearRowV),
     over = at(kMainOverSkyU, kClearRowV);
  EXPECT_TRUE(near(nothing, kSkyClear, 8)) << show(nothing);
  EXPECT_TRUE(near(skyOnly, kSkyQuad, 12)) << show(skyOnly);
  EXPECT_GT(over.g, over.r + 60) << "the main camera's green quad on top: " << show(over);
  EXPECT_LT(over.b, 120) << show(over);

  // The probe drew on request each frame; its picture read back on the CPU, and the monitor
  // quad shows it.
  auto* reader = GameObject::FindObjectOfType<ProbeReader>();
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(reader->frames, 3);
  ASSERT_EQ(reader->pixels.size(), static_cast<size_t>(kProbeSize * kProbeSize * 4));
  auto probePx = [&](int x, int y) {
    const uint8_t* q = &reader->pixels[(static_cast<size_t>(y) * kProbeSize + x) * 4];
    return Px{q[0], q[1], q[2]};
  };
  Px centre = probePx(kProbeSize / 2, kProbeSize / 2), corner = probePx(2, 2);
  EXPECT_TRUE(near(centre, kProbeSubject, 8)) << "probe centre " << show(centre);
  EXPECT_TRUE(near(corner, kProbeClear, 8)) << "probe corner " << show(corner);
  Px monitorCentre = at(kMonitorU, kFarRowV), monitorEdge = at(kMonitorU - 0.11f, kFarRowV);
  EXPECT_TRUE(near(monitorCentre, kProbeSubject, 14)) << "monitor " << show(monitorCentre);
  EXPECT_TRUE(near(monitorEdge, kProbeClear, 14)) << "monitor edge " << show(monitorEdge);
}

// A test screen: a retained canvas matched to the screen height with a narrow button whose
// Cyrillic text shrinks to fit, and an immediate-mode button doing the same.
class NarrowButtons : public Behaviour<NarrowButtons> {
 public:
  void OnGUI() override {
    int s = Screen::height() * 25 / 100;
    GUIStyle style = GUI::skin().button;
    style.fontSize = static_cast<int>(std::lround(0.25 * s));
    GUI::Button(Rect(0, 0, static_cast<float>(s), 0.5f * s), "Политика конфиденциальности", style);
  }
};

void BuildCanvasScene() {
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  auto* c = cam->AddComponent<Camera>();
  c->clearFlags = CameraClear::SolidColor;
  c->backgroundColor = Color(0.1f, 0.3f, 0.2f, 1);
  GameObject::Create("gui")->AddComponent<NarrowButtons>();
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>()->matchWidthOrHeight = 1;
  GameObject* button = GameObject::Create("ConnectButton");
  button->transform().SetParent(&canvas->transform(), false);
  auto* rt = button->AddComponent<RectTransform>();
  rt->anchoredPosition = Vec2(0, 0);
  rt->sizeDelta = Vec2(300, 160);
  button->AddComponent<Image>()->color = Color(0.15f, 0.15f, 0.2f, 1);
  button->AddComponent<Button>();
  GameObject* label = GameObject::Create("ConnectText");
  label->transform().SetParent(&button->transform(), false);
  auto* lrt = label->AddComponent<RectTransform>();
  lrt->anchorMin = Vec2(0);
  lrt->anchorMax = Vec2(1);
  lrt->sizeDelta = Vec2(-20);
  auto* text = label->AddComponent<Text>();
  text->text = "Подключиться к серверу №1";
  text->fontSize = 60;
  text->bestFit = true;
  text->alignment = TextAnchor::MiddleCenter;
}

// Checks, on the first frame (the window's context current), a mesh whose CPU copy goes once it
// is uploaded: its parts and bounds still answer, the GPU holds the geometry, and new geometry
// is kept until it goes up and then freed in turn.
class ReleasedMeshCheck : public Behaviour<ReleasedMeshCheck> {
 public:
  static inline std::vector<std::string> failures;
  static inline bool ran = false;
  void Update() override {
    if (ran) return;
    ran = true;
    auto fail = [](const std::string& what) { failures.push_back(what); };
    auto vertexBytes = [](const Mesh::Gpu* g) {
      GLint size = 0;
      glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
      glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
      return size;
    };
    auto firstPosition = [](const Mesh::Gpu* g) {
      Vec3 p(0);
      glBindBuffer(GL_ARRAY_BUFFER, g->vbo);
      glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(p), &p);
      return p;
    };
    constexpr GLint kVertexBytes = 12 * sizeof(float);
    MeshData d;
    d.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {5, 5, 5}};
    d.submeshes = {{0, 1, 2}, {1, 2, 3, 0, 1, 2}};
    Mesh mesh(d, "released");
    mesh.ReleaseDataAfterUpload();
    const auto part1 = mesh.submeshBounds(1);
    const Mesh::Gpu* g = mesh.Upload();
    if (!g) return fail("no upload with a context");
    if (!mesh.dataReleased() || !mesh.data().positions.empty()) fail("CPU copy kept");
    if (mesh.vertexCount() != 4) fail("vertex count after the release");
    if (mesh.submeshCount() != 2 || g->ranges.size() != 2 || g->ranges[1].second != 6)
      fail("parts after the release");
    if (mesh.boundsMin() != Vec3(0) || mesh.boundsMax() != Vec3(5) || mesh.submeshBounds(1) != part1)
      fail("bounds after the release");
    if (vertexBytes(g) != 4 * kVertexBytes) fail("vertices on the GPU");
    if (mesh.Upload() != g || vertexBytes(g) != 4 * kVertexBytes) fail("a second upload");

    MeshData e;
    e.positions = {{7, 8, 9}, {8, 8, 9}, {8, 9, 9}, {7, 9, 9}, {7, 8, 10}, {8, 8, 10}};
    e.submeshes = {{0, 1, 2, 0, 2, 3, 4, 5, 1}};
    mesh.SetData(e);
    if (mesh.dataReleased() || mesh.data().positions.size() != 6) fail("new data before upload");
    g = mesh.Upload();
    if (!g || g->ranges.size() != 1 || g->ranges[0].second != 9) return fail("new data's parts");
    if (vertexBytes(g) != 6 * kVertexBytes || firstPosition(g) != Vec3(7, 8, 9))
      fail("new data on the GPU");
    if (!mesh.dataReleased() || mesh.boundsMax() != Vec3(8, 9, 10)) fail("new data released");
  }
};

// RGBA8 pixels of a content picture, rows from the top, decoded here.
std::vector<uint8_t> FilePixels(const std::string& rel) {
  int w = 0, h = 0, n = 0;
  std::string path = (std::filesystem::path(RH_TEST_CONTENT_DIR) / rel).string();
  unsigned char* d = stbi_load(path.c_str(), &w, &h, &n, 4);
  std::vector<uint8_t> px;
  if (d) px.assign(d, d + static_cast<size_t>(w) * h * 4);
  stbi_image_free(d);
  return px;
}

// On the first frame: content pictures free their pixels once on the GPU and read them back from
// there; one changed with SetPixel keeps its pixels; one made in code always keeps them.
class ReleasedTextureCheck : public Behaviour<ReleasedTextureCheck> {
 public:
  static inline std::vector<std::string> failures;
  static inline std::shared_ptr<Texture> leftOnGpu;
  static inline bool ran = false;
  void Update() override {
    if (ran) return;
    ran = true;
    auto fail = [](const std::string& what) { failures.push_back(what); };
    auto read = Texture::Load("textures/palette.png");
    if (read->pixels() != FilePixels("textures/palette.png")) fail("decoded pixels");
    if (!read->GpuHandle() || !read->pixelsReleased()) fail("pixels kept after the upload");
    if (read->pixels() != FilePixels("textures/palette.png")) fail("pixels read back");
    if (read->pixelsReleased()) fail("still released after a read");

    auto edited = Texture::Load("textures/kerb.png");
    edited->GpuHandle();
    edited->SetPixel(3, 4, Color(1, 0, 1, 1));
    edited->Apply();
    edited->GpuHandle();
    if (edited->pixelsReleased() || edited->GetPixel(3, 4) != Color(1, 0, 1, 1))
      fail("an edited picture lost its pixels");

    auto made = Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 200), "made");
    made->GpuHandle();
    if (made->pixelsReleased()) fail("a picture made in code freed its pixels");

    leftOnGpu = Texture::Load("textures/bark.png");
    leftOnGpu->GpuHandle();
    if (!leftOnGpu->pixelsReleased()) fail("bark kept its pixels");
  }
};

// The terrain frees its mesh's CPU copy on the first drawn frame and is still drawn after it.
TEST(WindowRender, MeshesAndPicturesFreedAfterUploadStillAnswerAndDraw) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  std::string png = ShotPath("render_released_terrain.png");
  static Terrain* terrain = nullptr;
  const std::string content = Paths::Content();
  Paths::SetContent(RH_TEST_CONTENT_DIR);
  Texture::ClearCache();
  auto build = [] {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform().SetPosition(Vec3(50, 40, 50));
    cam->transform().SetEulerAngles(Vec3(90, 0, 0));  // straight down
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClear::SolidColor;
    c->backgroundColor = Color(0, 0, 1, 1);
    GameObject::Create("Check")->AddComponent<ReleasedMeshCheck>();
    GameObject::Create("Texture check")->AddComponent<ReleasedTextureCheck>();
    RenderSettings::ambientLight = Color(1, 1, 1, 1);
    terrain = GameObject::Create("Ground")->AddComponent<Terrain>();
    terrain->size = Vec3(100, 0, 100);
    terrain->layers = {TerrainLayer{Color(1, 0, 0, 1), "", {}}};
    HeightGrid g;
    g.columns = g.rows = 40;  // patches of its own
    g.heights.assign(40 * 40, 0.0f);
    terrain->SetHeights(std::move(g));
    terrain->Rebuild();
  };
  ASSERT_EQ(testscene::WindowShot(build, 320, 240, 3, png), 0);
  EXPECT_TRUE(ReleasedMeshCheck::ran);
  EXPECT_TRUE(ReleasedTextureCheck::ran);
  for (const std::string& f : ReleasedMeshCheck::failures) ADD_FAILURE() << f;
  for (const std::string& f : ReleasedTextureCheck::failures) ADD_FAILURE() << f;
  // With the window closed, a picture whose pixels were on the GPU reads them from its file.
  ASSERT_NE(ReleasedTextureCheck::leftOnGpu, nullptr);
  EXPECT_EQ(ReleasedTextureCheck::leftOnGpu->pixels(), FilePixels("textures/bark.png"));
  ReleasedTextureCheck::leftOnGpu.reset();
  Texture::ClearCache();
  Paths::SetContent(content);
  ASSERT_NE(terrain, nullptr);
  ASSERT_NE(terrain->mesh(), nullptr);
  EXPECT_TRUE(terrain->mesh()->dataReleased());
  // Each of the 2 x 2 patches keeps its own copy of its points (33 or 8 a side).
  EXPECT_EQ(terrain->mesh()->vertexCount(), 41u * 41u);
  EXPECT_EQ(terrain->mesh()->submeshCount(), 4u);
  Shot shot(png);
  ASSERT_TRUE(shot.ok()) << "no screenshot at " << png;
  Px centre = shot.Patch(shot.w() / 2, shot.h() / 2);
  EXPECT_GT(centre.r, 120) << "the red ground, not the blue clear colour";
  EXPECT_LT(centre.b, 60);
}

TEST(WindowRender, TestCanvasInLandscapeAndPortraitShrinksCyrillicIntoNarrowButtons) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  struct Case {
    int w, h;
  } cases[] = {{1280, 720}, {720, 1280}};
  for (const Case& c : cases) {
    std::string png = ShotPath("gui_canvas_" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
    ASSERT_EQ(testscene::WindowShot(BuildCanvasScene, c.w, c.h, 3, png), 0);
    Shot shot(png);
    ASSERT_TRUE(shot.ok()) << png;
    ASSERT_EQ(shot.w(), c.w);
    ASSERT_EQ(shot.h(), c.h);
    const GuiElement* text = GuiDump::Find("ConnectText", "text");
    const GuiElement* imm = GuiDump::Find("Политика конфиденциальности", "button");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(imm, nullptr);
    float k = c.h / 1080.0f;
    EXPECT_NEAR(text->maxFontSize, 60 * k, 0.01);
    EXPECT_LT(text->fontSize, text->maxFontSize) << c.w << "x" << c.h;
    EXPECT_LT(imm->fontSize, imm->maxFontSize);
    // Bright glyphs inside both buttons, on their dark faces.
    for (const GuiElement* e : {text, imm}) {
      int bright = 0, dark = 0;
      for (int y = static_cast<int>(e->rect.y) + 2; y < static_cast<int>(e->rect.yMax()) - 2; ++y)
        for (int x = static_cast<int>(e->rect.x) + 2; x < static_cast<int>(e->rect.xMax()) - 2; ++x) {
          int l = shot.At(x, y).luma();
          bright += l > 180;
          dark += l < 90;
        }
      EXPECT_GT(bright, 60) << e->text << " at " << c.w << "x" << c.h;
      EXPECT_GT(dark, bright) << e->text;
    }
    // Around the canvas button: the camera's clear colour.
    Px bg = shot.Patch(c.w / 2, c.h - 20);
    EXPECT_NEAR(bg.g, 0.3 * 255, 12);
  }
}

// Long flat things beside the view: their spheres reach into it, their boxes do not, so neither
// a moving one nor a static batch is drawn; the one in front still is.
TEST(WindowRender, FlatThingsBesideTheViewAreNotDrawn) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  std::string png = ShotPath("render_flat_beside.png");
  static bool withFront = false;
  auto build = [] {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->transform().SetPosition(Vec3(0, 2, 0));
    auto* c = cam->AddComponent<Camera>();
    c->clearFlags = CameraClear::SolidColor;
    c->fieldOfView = 60;
    auto m = std::make_shared<Material>("unlit", "Flat");
    // 1 m wide, 1200 m long, 300 m to the left and right, reaching 200 m ahead.
    testscene::Shape("Moving", "box", Vec3(-300, 0, -400), Vec3(1, 0.2f, 1200), m, false);
    testscene::Shape("Static", "box", Vec3(300, 0, -400), Vec3(1, 0.2f, 1200), m, true);
    if (withFront) testscene::Shape("Front", "box", Vec3(0, 2, 20), Vec3(1, 1, 1), m, false);
  };
  for (bool front : {false, true}) {
    withFront = front;
    ASSERT_EQ(testscene::WindowShot(build, 320, 180, 2, png), 0);
    EXPECT_EQ(LastRenderStats().triangles, front ? 12 : 0) << (front ? "with" : "without") << " the box in front";
  }
}

// A terrain of 70 x 70 points over 690 m centred on the origin, wavy or flat, and a camera (by
// default 40 m over its near edge) looking along it, `pitch` degrees down.
Terrain* LargeTerrain(bool wavy) {
  GameObject* ground = GameObject::Create("Ground");
  ground->transform().SetPosition(Vec3(-345, 0, -345));
  auto* t = ground->AddComponent<Terrain>();
  t->size = Vec3(690, 0, 690);
  HeightGrid g;
  g.columns = g.rows = 70;
  for (uint32_t r = 0; r < 70; ++r)
    for (uint32_t c = 0; c < 70; ++c) g.heights.push_back(wavy ? std::sin(c * 0.5f) + std::cos(r * 0.4f) : 0.0f);
  t->SetHeights(std::move(g));
  return t;
}
Camera* OverTheTerrain(const char* name, float pitch, Vec3 at = Vec3(0, 40, -300)) {
  GameObject* cam = GameObject::Create(name);
  cam->transform().SetPosition(at);
  cam->transform().SetRotation(EulerToQuat(Vec3(pitch, 0, 0)));
  auto* c = cam->AddComponent<Camera>();
  c->clearFlags = CameraClear::SolidColor;
  c->farClipPlane = 2000;
  return c;
}

// A large terrain seen by the screen camera, then the same view drawn into a render texture (as a
// mirror draws it): the screen gets every fine patch, the texture the coarse ones, about a
// quarter of the triangles but still ground.
TEST(WindowRender, ARenderTextureCameraDrawsTheTerrainsCoarsePatches) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  std::string png = ShotPath("render_terrain_coarse.png");
  static bool intoTexture = false;
  auto build = [] {
    LargeTerrain(true);
    Camera* c = OverTheTerrain("Main Camera", 20);
    if (intoTexture) {
      c->cullingMask = 0;
      OverTheTerrain("Mirror Camera", 20)->targetTexture =
          std::make_shared<RenderTexture>(320, 180, 16, false, "mirror");
    }
  };
  int64_t triangles[2] = {0, 0};
  for (bool rt : {false, true}) {
    intoTexture = rt;
    ASSERT_EQ(testscene::WindowShot(build, 320, 180, 2, png), 0);
    triangles[rt] = LastRenderStats().triangles;
  }
  EXPECT_GT(triangles[0], 8000) << "the fine patches in view";
  EXPECT_GT(triangles[1], 0);
  EXPECT_LT(triangles[1] * 3, triangles[0]);
}

// Covered terrain cells (a block near the camera, another 600 m off) are left out while all of
// a block lies within the camera's draw distance, and drawn where what covers them may be left
// out: at the highest quality (1200 m) neither shows, at the lowest (200 m) the far block does.
// A camera half a metre over the near block (its near plane could cut the cover) gets the piece
// of it that it stands over.
TEST(WindowRender, CoveredTerrainCellsAreDrawnOnlyBeyondTheDrawDistance) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  std::string png = ShotPath("render_terrain_covered.png");
  static bool withCovered = false;
  static int quality = 5;
  static Vec3 at(0, 40, -300);
  auto build = [] {
    Terrain* t = LargeTerrain(false);
    if (withCovered) {
      std::vector<uint8_t> covered(69 * 69, 0);
      for (int z = 10; z < 20; ++z)
        for (int x = 30; x < 40; ++x) covered[z * 69 + x] = 1;  // 100 m ahead of the camera
      for (int z = 60; z < 68; ++z)
        for (int x = 30; x < 40; ++x) covered[z * 69 + x] = 1;  // 600 m ahead
      t->SetCoveredCells(69, 69, std::move(covered));
      t->Rebuild();
    }
    QualitySettings::SetQualityLevel(quality);
    OverTheTerrain("Main Camera", 10, at);
  };
  auto run = [&](bool covered, int level, Vec3 camera) {
    withCovered = covered;
    quality = level;
    at = camera;
    EXPECT_EQ(testscene::WindowShot(build, 320, 180, 2, png), 0);
    return LastRenderStats().triangles;
  };
  const Vec3 high(0, 40, -300), low(0, 0.5f, -200);
  const int64_t all = run(false, 5, high), nearAndFar = run(true, 5, high), far = run(true, 0, high);
  const int64_t allLow = run(false, 5, low), closeBy = run(true, 5, low);
  QualitySettings::SetQualityLevel(3);
  EXPECT_EQ(all - nearAndFar, 2 * (100 + 80)) << "both blocks left out";
  EXPECT_EQ(all - far, 2 * 100) << "the far block drawn";
  // The 8 x 6 cells of the near block's piece the camera stands over are drawn.
  EXPECT_EQ(allLow - closeBy, 2 * (100 + 80 - 48)) << "the piece under the camera drawn";
}

// Changes a box on the second frame: the renderer keeps what it draws from only while nothing
// came, went or was switched, so each change shows from the frame it happens in.
class BoxChange : public Behaviour<BoxChange> {
 public:
  static inline int kind = 0;
  GameObject* box = nullptr;
  int frames = 0;
  void Update() override {
    if (++frames != 2) return;
    auto* mr = box->GetComponent<MeshRenderer>();
    switch (kind) {
      case 0: box->SetActive(true); break;
      case 1: mr->SetEnabled(true); break;
      case 2: box->SetActive(false); break;
      case 3: mr->SetEnabled(false); break;
      case 4: GameObject::Destroy(box); break;
      case 5: testscene::Shape("Later", "box", Vec3(0, 2, 10), Vec3(1), mr->sharedMaterial(), false); break;
    }
  }
};

TEST(WindowRender, WhatIsDrawnFollowsObjectsAndRenderersSwitchedBetweenFrames) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  std::string png = ShotPath("render_switched.png");
  struct Case {
    const char* what;
    bool shownFirst, rendererOnFirst;
    int64_t triangles;  // in the last frame
  } cases[] = {
      {"object activated", false, true, 12},  {"renderer enabled", true, false, 12},
      {"object deactivated", true, true, 0},  {"renderer disabled", true, true, 0},
      {"object destroyed", true, true, 0},    {"object created", true, true, 24},
  };
  for (int k = 0; k < 6; ++k) {
    static Case c;
    c = cases[k];
    BoxChange::kind = k;
    auto build = [] {
      GameObject* cam = GameObject::Create("Main Camera");
      cam->transform().SetPosition(Vec3(0, 2, 0));
      auto* camera = cam->AddComponent<Camera>();
      camera->clearFlags = CameraClear::SolidColor;
      GameObject* box = testscene::Shape("Box", "box", Vec3(0, 2, 8), Vec3(1), std::make_shared<Material>("unlit", "Flat"), false);
      box->GetComponent<MeshRenderer>()->SetEnabled(c.rendererOnFirst);
      box->SetActive(c.shownFirst);
      cam->AddComponent<BoxChange>()->box = box;
    };
    ASSERT_EQ(testscene::WindowShot(build, 160, 90, 4, png), 0);
    EXPECT_EQ(LastRenderStats().triangles, c.triangles) << c.what;
  }
}

}  // namespace
}  // namespace rh

