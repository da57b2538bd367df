// The car paint: the paint file, the palette pick, the garage orbit camera, random body colours
// and the mirror refresh, in small scenes run through the real frame loop with fed input.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>

#include "game/state/selected_car.h"
#include "game/visuals/cam_orbit.h"
#include "game/visuals/car_color.h"
#include "game/visuals/paint_file.h"
#include "game/visuals/random_color.h"
#include "game/visuals/visuals_module.h"
#include "game/visuals/zarkala.h"
#include "runtime/core/engine.h"
#include "runtime/core/files.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/random.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"

namespace rh::game {
namespace {

const std::string kDefaultFile =
    "0\n0.5213999\n0.7794118\n0.7647059\n0.7647059\n0.7647059\n"
    "0.59\n0.59\n0.59\n0.7647059\n0.7647059\n0.7647059\n"
    "0\n0.1911765\n0.03296147\n0\n0.1911765\n0.03296147\n";

// Each test works on its own temporary data directory, so the paint file never leaks from one test
// to the next. The picker mode, options page and car number are statics and are reset here for the
// same reason.
class PaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rh_paint_XXXXXX").string();
    // mkdtemp replaces the X's inside the buffer it is given, so the string has to be writable and
    // is copied to dir_ only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    // The old data path must be saved before it is replaced, because TearDown puts it back.
    previous_ = Paths::Data();
    Paths::SetData(dir_);
    InstallInput(true);
    InputFeed::Reset();
    InstallVisuals({});
    selected_car::numbcar = 1;
    options_page::ind = 0;
    CarColor::ind = 0;
    Screen::SetSize(1280, 720);
  }
  void TearDown() override {
    InputFeed::Reset();
    Paths::SetData(previous_);
    std::error_code ec;
    // The overload with an error code reports a failed removal without throwing.
    std::filesystem::remove_all(dir_, ec);
  }
  // The marker text keeps an absent file distinct from an empty one in the comparisons.
  std::string File() const { return files::ReadAll(paint_file::Path()).value_or("<missing>"); }
  void WriteFile(const std::string& text) const { ASSERT_TRUE(files::WriteAtomic(paint_file::Path(), text)); }
  void Run(int frames, float dt = 0.02f) {
    for (int i = 0; i < frames; ++i) Engine::RunFrame(dt);
  }

  std::string dir_, previous_;
};

TEST_F(PaintTest, TheFileIsReplacedByTheDefaultsUnlessItHasEighteenLines) {
  std::string seventeen = kDefaultFile.substr(0, kDefaultFile.rfind('\n', kDefaultFile.size() - 2) + 1);
  // The first 0.59 opens car 1's block, so this swaps exactly the six lines of car 0.
  std::string custom = "0.1\n0.2\n0.3\n0.4\n0.5\n0.6\n" + kDefaultFile.substr(kDefaultFile.find("0.59"));
  struct Case {
    const char* what;
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {"missing", std::nullopt, kDefaultFile},
      {"empty", std::string(), kDefaultFile},
      {"17 lines", seventeen, kDefaultFile},
      {"19 lines", kDefaultFile + "0.5\n", kDefaultFile},
      {"a trailing blank line", kDefaultFile + "\n", kDefaultFile},
      {"18 lines", custom, custom},
      {"18 lines without the last newline", custom.substr(0, custom.size() - 1), custom.substr(0, custom.size() - 1)},
  };
  for (const Case& c : cases) {
    // Removing the file first makes nullopt mean truly missing, not left over from the previous
    // case.
    std::filesystem::remove(paint_file::Path());
    if (c.before) WriteFile(*c.before);
    // The two alphas differ from each other and from the usual 1, so an overwrite or a swap would
    // show.
    Color a(0, 0, 0, 0.25f), b(0, 0, 0, 0.5f);
    paint_file::ReadCar(0, a, b);
    EXPECT_EQ(File(), c.after) << c.what;
    EXPECT_EQ(a.a, 0.25f) << "alpha is not stored: " << c.what;
    EXPECT_EQ(b.a, 0.5f) << c.what;
  }
}

TEST_F(PaintTest, WriteKeepsTheOtherCarsAndABadLineReadsItsDefault) {
  WriteFile(kDefaultFile);
  ASSERT_TRUE(paint_file::WriteCar(1, Color(0.25f, 0.1f, 1, 1), Color(0, 0, 0, 1)));
  std::string expected = kDefaultFile;
  // The 45 characters are three lines of 5 and three lines of 10, newlines included: the whole
  // block of car 1.
  expected.replace(expected.find("0.59\n0.59\n0.59\n0.7647059\n0.7647059\n0.7647059\n"), 45,
                   "0.25\n0.1\n1\n0\n0\n0\n");
  EXPECT_EQ(File(), expected);
  // Writing back what was read keeps the bytes.
  Color a, b;
  paint_file::ReadCar(0, a, b);
  // This holds only if numbers are written in a form that reads back and prints the same, such as
  // 0.5213999 without extra digits.
  ASSERT_TRUE(paint_file::WriteCar(0, a, b));
  EXPECT_EQ(File(), expected);

  std::string bad = kDefaultFile;
  bad.replace(bad.find("0.59"), 4, "x.59");
  WriteFile(bad);
  LogCapture log;
  paint_file::ReadCar(1, a, b);
  EXPECT_FLOAT_EQ(a.r, 0.59f);
  int warnings = 0;
  // Each match adds 1, so the count shows that a single bad line gives a single warning and the
  // other lines of the car none.
  for (const std::string& t : log.Texts()) warnings += t.find("is not a number") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(log.Contains(paint_file::Path() + " line 7: \"x.59\" is not a number; using 0.59"));
  EXPECT_EQ(File(), bad) << "the file is left alone";
}

TEST_F(PaintTest, APickReadsThePixelUnderTheFingerWithinThePicture) {
  // The palette is 2s x 2s at (0.1s, H - 2s), s = H / 4; 180 px at 720.
  const Rect r(18, 360, 360, 360);
  struct Case {
    Vec2 touch;  // bottom-left origin
    std::optional<std::pair<int, int>> pixel;
  } cases[] = {
      {{18, 0.1f}, std::make_pair(0, 0)},         // bottom left corner
      {{18, 360}, std::make_pair(0, 255)},        // top left: would round to 256
      {{198, 180}, std::make_pair(128, 128)},     // centre
      {{377.9f, 359.9f}, std::make_pair(255, 255)},  // top right: would round to 256
      {{377.9f, 0.2f}, std::make_pair(255, 0)},
      {{17, 200}, std::nullopt},                  // left of it
      {{200, 361}, std::nullopt},                 // above it
      {{378, 200}, std::nullopt},                 // its right edge is outside
  };
  for (const Case& c : cases) {
    // The touch is measured from the bottom and the rectangle from the top, so at height 720 the
    // picture covers touch y from 0 to 360. The position is scaled to the texture: x = 198 gives
    // (198 - 18) / 360 * 256 = 128. At 377.9 the result is 255.9, which rounds to 256 and has to
    // be held at 255.
    auto p = CarColor::PickPoint(c.touch, 720, r, 256, 256);
    EXPECT_EQ(p, c.pixel) << c.touch.x << ", " << c.touch.y;
  }
}

TEST_F(PaintTest, TheOpenPickerPaintsTheSharedMaterialsAndTheOptionsPageStopsIt) {
  WriteFile(kDefaultFile);
  // Red stores the column and green the row, so a picked colour tells exactly which pixel was
  // read, and a flipped axis gives a different colour.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) rgba.insert(rgba.end(), {uint8_t(x), uint8_t(y), 128, 255});
  auto palette = Texture::FromPixels(256, 256, rgba, "palette");
  GameObject* cam = GameObject::Create("MainCamera");
  auto* paint = cam->AddComponent<CarColor>();
  paint->mat1 = std::make_shared<Material>("standard", "body1");
  paint->mat2 = std::make_shared<Material>("standard", "body2");
  paint->textur = palette;
  // Set before the component starts, so that the 0 after the first frame proves the reset.
  CarColor::ind = 2;
  Run(1);
  EXPECT_EQ(CarColor::ind, 0) << "a picker that starts is closed";
  // This is car 1's first colour from the file, since the fixture selected car 1.
  EXPECT_FLOAT_EQ(paint->mat1->color().r, 0.59f);
  EXPECT_EQ(CarColor::Instance.get(), paint);
  paint->_text = Rect(18, 360, 360, 360);
  paint->wight = 1280;

  struct Case {
    int mode, options;
    std::vector<Vec2> fingers;  // all down in this frame, the last one wins
    Color col1, col2;
  };
  const Color c1 = paint->col1, c2 = paint->col2;
  // Pixel (x, y from the bottom) is row 255 - y from the top.
  auto px = [&](int x, int y) { return palette->GetPixel(x, 255 - y); };
  Case cases[] = {
      {1, 0, {{18, 0.1f}}, px(0, 0), c2},
      {2, 0, {{198, 180}}, c1, px(128, 128)},
      {1, 0, {{18, 0.1f}, {200, 600}, {198, 180}}, px(128, 128), c2},  // outside ones pick nothing
      {1, 1, {{198, 180}}, c1, c2},                                    // options open: nothing
      {0, 0, {{198, 180}}, c1, c2},                                    // closed
  };
  for (const Case& c : cases) {
    // Both colours go back to their starting values, so a case that should pick nothing cannot
    // pass or fail on an earlier pick.
    paint->col1 = c1;
    paint->col2 = c2;
    CarColor::ind = c.mode;
    options_page::ind = c.options;
    for (size_t f = 0; f < c.fingers.size(); ++f) InputFeed::TouchBegin(static_cast<int>(f) + 1, c.fingers[f]);
    Run(1);
    for (size_t f = 0; f < c.fingers.size(); ++f) InputFeed::TouchEnd(static_cast<int>(f) + 1, c.fingers[f]);
    Run(1);  // an ended touch picks nothing
    EXPECT_EQ(paint->col1, c.col1) << "mode " << c.mode << " options " << c.options;
    EXPECT_EQ(paint->col2, c.col2) << "mode " << c.mode << " options " << c.options;
    // With the options page open the material is not compared: the colours were reset by hand
    // above, while the material can still hold the pick of an earlier case.
    if (c.options == 0) {
      EXPECT_EQ(paint->mat1->color(), paint->col1);
    }
  }
  options_page::ind = 0;
  CarColor::ind = 0;
}

// One full turn is added or removed at most, and then the limits apply. So -370 becomes -10, but
// 725 becomes 365 and is cut to 360.
TEST_F(PaintTest, ClampAngleWrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, out;
  } cases[] = {{95, -20, 80, 80}, {-25, -20, 80, -20}, {30, -20, 80, 30}, {-370, -20, 80, -10}, {400, -360, 360, 40},
               {725, -360, 360, 360}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(camorbit::ClampAngle(c.angle, c.min, c.max), c.out) << c.angle;
}

// Adds an orbit camera and its target to the paint fixture. The base SetUp has to run first,
// because it installs the input and visuals modules and resets the statics.
class OrbitTest : public PaintTest {
 protected:
  void SetUp() override {
    PaintTest::SetUp();
    target = GameObject::Create("CarSpawn");
    GameObject* cam = GameObject::Create("MainCamera");
    orbit = cam->AddComponent<camorbit>();
    orbit->target = target;
  }
  GameObject* target = nullptr;
  camorbit* orbit = nullptr;
};

TEST_F(OrbitTest, TurnsByItselfFollowsADragAndHoldsSevenSeconds) {
  Run(1);
  float x0 = orbit->x;
  Run(50);  // 1 s untouched
  // The automatic turn is 5 degrees per second, or 0.1 per frame. The tolerance allows for one
  // frame more or less.
  EXPECT_NEAR(orbit->x - x0, 5.0f, 0.11f);

  InputFeed::TouchBegin(1, Vec2(100, 100));
  Run(1);
  InputFeed::TouchMove(1, Vec2(110, 90));
  float x1 = orbit->x, y1 = orbit->y;
  Run(1);
  // Ten pixels give exactly 250 degrees, so the automatic turn adds nothing during a drag.
  EXPECT_FLOAT_EQ(orbit->x - x1, 10 * 250 * 0.1f);
  EXPECT_FLOAT_EQ(orbit->y, camorbit::ClampAngle(y1 + (-10) * 120 * -0.1f, -20, 80));
  EXPECT_FLOAT_EQ(orbit->timemovex, 7);
  InputFeed::TouchEnd(1, Vec2(110, 90));
  Run(1);
  float held = orbit->x;
  // Together with the release frame this makes 6.82 s of the seven-second hold. The 20 frames
  // after it add 0.4 s and pass its end.
  Run(340);  // 6.8 s: still held
  EXPECT_FLOAT_EQ(orbit->x, held);
  Run(20);
  EXPECT_GT(orbit->x, held);
}

TEST_F(OrbitTest, APinchZoomsWithinTheLimitsFromTheSceneDistance) {
  Run(1);
  // The starting distance lies outside the pinch limits and is kept until the first pinch moves
  // it.
  EXPECT_FLOAT_EQ(orbit->distance, 10);
  InputFeed::TouchBegin(1, Vec2(100, 100));
  InputFeed::TouchBegin(2, Vec2(300, 100));
  Run(1);  // the landing frame only measures
  // The gap between the fingers is stored first. Without that measuring frame, the first pinch
  // would be compared with an old gap and the distance would jump.
  EXPECT_FLOAT_EQ(orbit->magn, 200);
  EXPECT_FLOAT_EQ(orbit->distance, 10);
  InputFeed::TouchMove(2, Vec2(250, 100));
  Run(1);  // fingers 50 px closer: 0.5 further, then into [3, 4.5]
  EXPECT_FLOAT_EQ(orbit->distance, 4.5f);
  InputFeed::TouchMove(2, Vec2(1000, 100));
  Run(1);
  // The gap grew from 150 to 900 px. At 0.01 per pixel that is 7.5 closer, which from 4.5 would be
  // -3, so the lower limit of 3 holds.
  EXPECT_FLOAT_EQ(orbit->distance, 3);
  EXPECT_FLOAT_EQ(orbit->timemovex, 7);
  // A third finger: neither a drag nor a pinch.
  InputFeed::TouchBegin(3, Vec2(500, 500));
  float x = orbit->x;
  Run(1);
  EXPECT_FLOAT_EQ(orbit->x, x);
  EXPECT_FLOAT_EQ(orbit->distance, 3);
}

TEST_F(OrbitTest, TheOptionsPageAndADragOnTheOpenPaletteDoNotTurnIt) {
  auto* paint = orbit->gameObject()->AddComponent<CarColor>();
  Run(1);
  paint->_text = Rect(18, 360, 360, 360);
  paint->wight = 1280;
  CarColor::ind = 1;
  InputFeed::TouchBegin(1, Vec2(100, 100));  // on the palette (GUI y = 620)
  Run(1);
  // Still on the palette, so the movement belongs to the picker and must not turn the camera.
  InputFeed::TouchMove(1, Vec2(150, 120));
  float x = orbit->x;
  Run(1);
  EXPECT_NEAR(orbit->x, x + 5 * 0.02f, 1e-4f) << "only the automatic turn";
  CarColor::ind = 0;
  options_page::ind = 1;
  InputFeed::TouchMove(1, Vec2(200, 120));
  x = orbit->x;
  Run(1);
  // Here even the automatic turn stands still, unlike the case with the open palette above.
  EXPECT_FLOAT_EQ(orbit->x, x);
  options_page::ind = 0;
}

TEST_F(PaintTest, RandomColorPaintsEveryBodyOneListedColourOnItsOwnCopy) {
  auto shared = std::make_shared<Material>("standard", "traffic_body");
  std::set<int> drawn;
  for (int run = 0; run < 60; ++run) {
    // A fixed seed for each run makes the set of drawn colours the same on every execution.
    Random::Seed(static_cast<uint64_t>(run));
    GameObject* car = GameObject::Create("car");
    auto* rc = car->AddComponent<random_color>();
    rc->col = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    std::vector<MeshRenderer*> renderers;
    for (int b = 0; b < 2; ++b) {
      GameObject* body = GameObject::Create("body");
      auto* mr = body->AddComponent<MeshRenderer>();
      mr->SetSharedMaterial(shared);
      rc->body.push_back(body);
      renderers.push_back(mr);
    }
    Run(1);
    EXPECT_EQ(car->GetComponent<random_color>(), nullptr) << "it removes itself";
    // Asking the renderer for its material gives its own copy, so the paint must show here while
    // the shared one stays white.
    Color c = renderers[0]->material()->color();
    EXPECT_EQ(renderers[1]->material()->color(), c);
    // Each listed colour has a single full channel, which identifies the index that was drawn.
    int i = c.r == 1 ? 0 : c.g == 1 ? 1 : 2;
    drawn.insert(i);
    EXPECT_EQ(shared->color(), Color(1, 1, 1, 1)) << "the shared material keeps its colour";
  }
  EXPECT_EQ(drawn.size(), 3u) << "every colour, the last one included, comes up";
}

TEST_F(PaintTest, AMirrorRendersEveryCountPlusOneFramesWithShadowsAndDetailRestored) {
  // Both settings are global, and a mirror render may change them for its own pass. The checks
  // after each case confirm that these values are back.
  QualitySettings::SetShadows(true);
  QualitySettings::SetLodBias(1.5f);
  struct Case {
    int count;
    // Running totals, not flags for each frame. With a count of 2 the camera renders in frames 3
    // and 6, giving 0, 0, 1, 1, 1, 2; a negative count behaves like 0.
    std::vector<int64_t> rendersAfterFrame;  // frames 1..6
  } cases[] = {{0, {1, 2, 3, 4, 5, 6}}, {1, {0, 1, 1, 2, 2, 3}}, {2, {0, 0, 1, 1, 1, 2}}, {-1, {1, 2, 3, 4, 5, 6}}};
  for (const Case& c : cases) {
    // A fresh mirror for every case, so the frame counter and the render total start from zero.
    GameObject* mirror = GameObject::Create("camL");
    auto* cam = mirror->AddComponent<Camera>();
    auto* z = mirror->AddComponent<zarkala>();
    z->count = c.count;
    for (size_t f = 0; f < c.rendersAfterFrame.size(); ++f) {
      Run(1);
      EXPECT_EQ(z->renders, c.rendersAfterFrame[f]) << "count " << c.count << " frame " << f + 1;
    }
    EXPECT_FALSE(cam->enabled()) << "renders only when asked";
    EXPECT_TRUE(QualitySettings::shadows());
    EXPECT_FLOAT_EQ(QualitySettings::lodBias(), 1.5f);
    GameObject::Destroy(mirror);
  }
}

}  // namespace
}  // namespace rh::game
