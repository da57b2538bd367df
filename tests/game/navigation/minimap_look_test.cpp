// The open minimap in the real window (Xvfb), dragged and pinched over the town with a route on
// it. The picture lands in the test's folder for a look.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/game_module.h"
#include "game/navigation/minimap.h"
#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/render/texture.h"

namespace rh::game::testing {
namespace {

namespace fs = std::filesystem;

// Opens the map half a second into the run (however slow the machine's frames are), as the
// pause menu will.
class OpenMapAt : public EngineSystem {
 public:
  explicit OpenMapAt(long frame) : frame_(frame) {}
  void EndFrame() override {
    if (opened || (Time::FrameCount() < frame_ && Time::RealSinceStart() < 0.5)) return;
    if (auto* m = GameObject::FindObjectOfType<minimap>()) m->OpenMap(), opened = true;
  }
  bool opened = false;

 private:
  long frame_;
};

Texture* Png(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  static std::shared_ptr<Texture> keep;
  keep = Texture::FromImageBytes(bytes, p.string());
  return keep.get();
}

// Mean colour of a pixel box.
Color Mean(const Texture& t, int x0, int y0, int x1, int y1) {
  Color s(0, 0, 0, 0);
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      Color c = t.GetPixel(x, y);
      s.r += c.r, s.g += c.g, s.b += c.b;
    }
  return Color(s.r / n, s.g / n, s.b / n, 1);
}

fs::path Play(const std::string& name, long openAt, const std::string& script) {
  fs::path dir = fs::path(RH_TEST_OUT) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  // On the start road with an order to Secondtown, so the route is on the map.
  std::ofstream(dir / "saveplayer.kvz") << "saveplayer ver 2.0\n-404.5\n0.3\n-1396.9\n0\n0\n0\n30000\nTrue\n1\n1\n5\n1\n2812\n0\n40\n415\n11810\n3\n0\n"
                                        << "70\n100\n40\n100\n100\n100\n";
  std::ofstream(dir / "input.json") << script;
  AppOptions o;
  o.scene = 2;
  o.car = 0;
  o.seconds = 3.5;
  o.width = 960, o.height = 540;
  o.dataDir = dir.string();
  o.contentDir = RH_CONTENT_DIR;
  o.screenshot = (dir / "shot.png").string();
  o.inputScript = (dir / "input.json").string();
  PrepareApp(o);
  EXPECT_TRUE(InstallGame(o));
  OpenMapAt hook(openAt);
  Engine::AddSystem(&hook);
  EXPECT_EQ(RunWindow(o), 0);
  Engine::RemoveSystem(&hook);
  EXPECT_TRUE(hook.opened);
  return dir / "shot.png";
}

TEST(MinimapLook, TheOpenMapCoversTheScreenDraggedAndPinched) {
  fs::path open = Play("minimap_open", 30,
                       R"({"events": [{"t": 1.0, "touch": [600, 300], "to": [480, 250], "for": 0.6},
                                      {"t": 2.0, "touch": [430, 270], "to": [410, 270], "for": 0.8},
                                      {"t": 2.0, "touch": [530, 270], "to": [550, 270], "for": 0.8}]})");
  Texture* b = Png(open);
  ASSERT_TRUE(b && b->width() == 960);
  // Where the sky would be, the map's greens and greys.
  Color top = Mean(*b, 380, 90, 580, 130);
  EXPECT_LT(top.b, 0.8f) << top.r << " " << top.g << " " << top.b;
}

}  // namespace
}  // namespace rh::game::testing
