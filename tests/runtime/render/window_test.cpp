// Draws the test scene in a real window (Xvfb in CI), takes the screenshot and checks pixels.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "runtime/app/app.h"
#include "runtime/core/game_object.h"
#include "runtime/core/scene.h"
#include "runtime/gui/canvas.h"
#include "runtime/gui/gui_dump.h"
#include "runtime/gui/widgets.h"
#include "runtime/render/camera.h"
#include "runtime/render/render_module.h"
#include "runtime/render/screen.h"
#include "test_scene.h"

namespace rh {
namespace {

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
  std::string png = (std::filesystem::path(RH_TEST_CONTENT_DIR).parent_path() /
                     "render_test_scene.png").string();
  std::filesystem::remove(png);
  SceneManager::SetBuilder(0, [] { testscene::Build(); });
  SceneManager::LoadScene(0);
  AppOptions o;
  o.width = 1280;
  o.height = 720;
  o.frames = 4;
  o.screenshot = png;
  ASSERT_EQ(RunWindow(o), 0);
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

TEST(WindowRender, TestCanvasInLandscapeAndPortraitShrinksCyrillicIntoNarrowButtons) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  struct Case {
    int w, h;
  } cases[] = {{1280, 720}, {720, 1280}};
  for (const Case& c : cases) {
    std::string png = (std::filesystem::path(RH_TEST_CONTENT_DIR).parent_path() /
                       ("gui_canvas_" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png"))
                          .string();
    std::filesystem::remove(png);
    SceneManager::SetBuilder(0, BuildCanvasScene);
    SceneManager::LoadScene(0);
    AppOptions o;
    o.width = c.w;
    o.height = c.h;
    o.frames = 3;
    o.screenshot = png;
    ASSERT_EQ(RunWindow(o), 0);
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

}  // namespace
}  // namespace rh
