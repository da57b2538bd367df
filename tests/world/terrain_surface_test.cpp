// The open country is one terrain whose weight map carries the ground surfaces: the wheels must
// read the same surface index from it as they read from the ground meshes the generator made
// before, at every point, and the lookup must hold at the terrain's edges.
#include <filesystem>

#include <gtest/gtest.h>

#include "game/environment/terr.h"
#include "game/game_module.h"
#include "game/vehicle/wheel_step.h"
#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "world/network_builder.h"
#include "world/plan.h"
#include "world/world.h"
#include "world_fixture.h"

namespace rh::world {
namespace {

// The world up to its shaped terrain, as the generator builds it.
struct Land {
  std::optional<Plan> plan = LoadPlan(RH_TEST_PLAN_DIR);
  std::unique_ptr<World> w;
  Land() {
    if (!plan) return;
    auto net = BuildRoadNetwork(*plan);
    if (!net) return;
    w = std::make_unique<World>(*plan);
    w->net = std::move(*net);
    if (!LayOutTowns(*w) || !LayOutLots(*w)) {
      w.reset();
      return;
    }
    ShapeTerrain(*w);
  }
};

game::Terr* TownTerrain() {
  Paths::SetContent(RH_TEST_CONTENT_DIR);
  InstallRuntime(true);
  AppOptions options;
  options.headless = true;
  if (!game::InstallGame(options)) return nullptr;
  std::string data = ::testing::TempDir() + "/world_terrain_surface";
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  Paths::SetData(data);
  if (!SceneManager::LoadNow(2)) return nullptr;
  Engine::RunFrame(1.0f / 60);
  return GameObject::FindObjectOfType<game::Terr>();
}

TEST(TerrainSurface, TheWheelsReadTheSameSurfaceAsOnTheOldGroundMeshes) {
  Land land;
  ASSERT_NE(land.w, nullptr);
  game::Terr* terr = TownTerrain();
  ASSERT_NE(terr, nullptr);
  const Terrain& t = *land.w->terrain;
  const float cell = t.cell();
  int compared = 0, sand = 0;
  // Five points in every cell of the open country: its middle and near its four corners.
  const Vec2 offsets[] = {{0.5f, 0.5f}, {0.02f, 0.02f}, {0.98f, 0.02f}, {0.02f, 0.98f}, {0.98f, 0.98f}};
  for (int j = 0; j < t.cells(); ++j)
    for (int i = 0; i < t.cells(); ++i) {
      const std::string& surface = t.Surface(i, j);
      if (surface.empty()) continue;
      const int before = game::SurfaceFromMaterialName(surface + " (Instance)");
      sand += before == game::kSand;
      for (const Vec2& o : offsets) {
        Vec3 p(t.min().x + cell * (static_cast<float>(i) + o.x), 0, t.min().y + cell * (static_cast<float>(j) + o.y));
        ASSERT_EQ(terr->GetMaterialIndex(p), before) << surface << " at " << p.x << ", " << p.z;
        ++compared;
      }
    }
  EXPECT_GT(compared, 100000);
  EXPECT_GT(sand, 100);  // the lake shore and the beach are there to be found
  // Off the terrain the lookup holds to the nearest edge point.
  const float far = t.size() + 500;
  EXPECT_EQ(terr->GetMaterialIndex(Vec3(t.min().x - 500, 0, t.min().y - 500)),
            game::SurfaceFromMaterialName(t.Surface(0, 0) + " (Instance)"));
  EXPECT_EQ(terr->GetMaterialIndex(Vec3(t.min().x + far, 0, t.min().y + far)),
            game::SurfaceFromMaterialName(t.Surface(t.cells() - 1, t.cells() - 1) + " (Instance)"));
}

}  // namespace
}  // namespace rh::world

namespace rh::world {
namespace {

const nlohmann::json* Child(const nlohmann::json& o, const std::string& name) {
  for (const auto& c : o["children"])
    if (c.value("name", "") == name) return &c;
  return nullptr;
}
const nlohmann::json* Comp(const nlohmann::json& o, const std::string& type) {
  for (const auto& c : o["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

// The town's sky replaces the fixed sun and the dome, and every lamp carries its flare.
TEST(TownSky, TheSceneFileHoldsTheSkyPivotTheSkyCameraAndTheLampFlares) {
  nlohmann::json scene = testing::ReadContentJson("scenes/scene2.json");
  const nlohmann::json* pivot = nullptr;
  const nlohmann::json* cam = nullptr;
  const nlohmann::json* poles = nullptr;
  for (const auto& o : scene["objects"]) {
    EXPECT_NE(o.value("name", ""), "Sun") << "the fixed sun is gone";
    if (o.value("name", "") == "SkyPivot") pivot = &o;
    if (o.value("name", "") == "MainCamera") cam = &o;
    if (o.value("name", "") == "Poles") poles = &o;
  }
  ASSERT_NE(pivot, nullptr);
  const nlohmann::json* gt = Comp(*pivot, "GameTime");
  ASSERT_NE(gt, nullptr);
  const auto& f = (*gt)["fields"];
  EXPECT_EQ(f["dayCycleInMinutes"], 24);
  EXPECT_EQ(f["timeInHours"], 10);
  std::vector<float> starts;
  for (const auto& t : f["timeOfDayTransitions"]) starts.push_back(t["startHour"].get<float>());
  EXPECT_EQ(starts, (std::vector<float>{7, 17, 19, 23, 5}));
  for (const char* body : {"Sun", "Moon"}) {
    const nlohmann::json* b = Child(*pivot, body);
    ASSERT_NE(b, nullptr) << body;
    EXPECT_EQ((*b)["layer"], 9);
    EXPECT_NE(Comp(*b, "SizeController"), nullptr);
  }
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(Child(*cam, "Sky"), nullptr) << "the dome is gone";
  EXPECT_EQ((*Comp(*cam, "Camera"))["fields"]["clearFlags"], 3);
  const nlohmann::json* sky = Child(*cam, "SkyCamera");
  ASSERT_NE(sky, nullptr);
  EXPECT_EQ((*Comp(*sky, "Camera"))["fields"]["cullingMask"], 1 << 9);
  EXPECT_NE(Comp(*sky, "SkyCameraController"), nullptr);
  ASSERT_NE(poles, nullptr);
  for (const auto& p : (*poles)["children"]) {
    const nlohmann::json* light = Child(p, "light");
    ASSERT_NE(light, nullptr) << p["name"];
    EXPECT_NE(Comp(*light, "LensFlare"), nullptr);
    EXPECT_NE(Comp(*light, "lightsSkr"), nullptr);
  }
  nlohmann::json pole = testing::ReadContentJson("templates/stolb_brok.json")["template"];
  const nlohmann::json* light = Child(pole, "light");
  ASSERT_NE(light, nullptr);
  EXPECT_NE(Comp(*light, "LensFlare"), nullptr);
  EXPECT_NE(Comp(*light, "lightsSkr"), nullptr);
}

}  // namespace
}  // namespace rh::world
