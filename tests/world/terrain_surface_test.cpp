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
