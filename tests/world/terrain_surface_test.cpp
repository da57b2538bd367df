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
#include "runtime/render/terrain.h"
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

// Which cells the towns' ground hides, on a flat fixture of 6 x 6 cells of 10 m with a hill
// in one corner: a cell goes only when opaque ground at least 5 cm above all its corners covers
// it and a metre around it, alone or with its neighbours.
TEST(CoveredCells, ACellGoesOnlyWhereGroundAboveItCoversItAndAMetreAround) {
  TerrainPlan plan;
  plan.min = Vec2(0);
  plan.size = 60;
  plan.cell = 10;
  plan.hills = {{Vec2(55, 55), 12, 3}};
  const Terrain t(plan, {}, {});
  struct Case {
    const char* what;
    std::vector<GroundRect> ground;
    int i, j;
    bool covered;
  } cases[] = {
      {"under one slab", {{{8, 8}, {22, 22}, 0.2f}}, 1, 1, true},
      {"slab no wider than the cell", {{{10, 10}, {20, 20}, 0.2f}}, 1, 1, false},
      {"half covered", {{{8, 8}, {15, 22}, 0.2f}}, 1, 1, false},
      {"two slabs meeting across it", {{{8, 8}, {15, 22}, 0.2f}, {{15, 8}, {22, 22}, 0.2f}}, 1, 1, true},
      {"three slabs, one corner open", {{{8, 8}, {15, 22}, 0.2f}, {{15, 8}, {22, 15}, 0.2f}, {{16, 15}, {22, 22}, 0.2f}}, 1, 1, false},
      {"a crack between two slabs", {{{8, 8}, {14.9f, 22}, 0.2f}, {{15, 8}, {22, 22}, 0.2f}}, 1, 1, false},
      {"one of two slabs too low", {{{8, 8}, {15, 22}, 0.2f}, {{15, 8}, {22, 22}, 0.03f}}, 1, 1, false},
      {"on the hill, slab under its top", {{{38, 38}, {52, 52}, 0.2f}}, 4, 4, false},
      {"on the hill, slab over it", {{{38, 38}, {52, 52}, 4}}, 4, 4, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> covered = t.CoveredCells(c.ground, 1.0f, 0.05f);
    ASSERT_EQ(covered.size(), 36u);
    EXPECT_EQ(covered[static_cast<size_t>(c.j) * 6 + c.i] != 0, c.covered) << c.what;
    int count = 0;  // and no neighbour
    for (uint8_t v : covered) count += v;
    EXPECT_EQ(count, c.covered ? 1 : 0) << c.what;
  }
}

// In the generated world the towns' ground hides a block of cells inside each town, never a cell
// that reaches out of a town's streets and blocks (its border, under the outer pavement ring, keeps
// its terrain), and the terrain the scene loads carries the same cells.
TEST(CoveredCells, TheTownsHideTheirInsideAndKeepTheirBorders) {
  Land land;
  ASSERT_NE(land.w, nullptr);
  ASSERT_TRUE(BuildTowns(*land.w));
  const Terrain& t = *land.w->terrain;
  const std::vector<uint8_t> covered = t.CoveredCells(land.w->townGround, 1.0f, 0.05f);
  const int n = t.cells();
  const float cell = t.cell();
  for (const TownArea& town : land.w->towns) {
    int inside = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const float x0 = t.min().x + cell * static_cast<float>(i), z0 = t.min().y + cell * static_cast<float>(j);
        const bool within = x0 >= town.innerMin.x + 1 && x0 + cell <= town.innerMax.x - 1 &&
                            z0 >= town.innerMin.y + 1 && z0 + cell <= town.innerMax.y - 1;
        const bool reaches = x0 < town.outerMax.x && x0 + cell > town.outerMin.x && z0 < town.outerMax.y &&
                             z0 + cell > town.outerMin.y;
        if (reaches && !within) {
          EXPECT_FALSE(covered[static_cast<size_t>(j) * n + i]) << town.name << " cell " << i << ", " << j;
        }
        inside += within && covered[static_cast<size_t>(j) * n + i];
      }
    EXPECT_GT(inside, 300) << town.name;
  }
  game::Terr* terr = TownTerrain();
  ASSERT_NE(terr, nullptr);
  auto* drawn = GameObject::FindObjectOfType<rh::Terrain>();
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->coveredCells(), covered);
}

// The scene gives each terrain layer its picture's mean colour, the same to the last bit as the
// terrain would work out from the picture file, so the terrain looks the same without decoding it.
TEST(TerrainLayers, EachCarriesItsPicturesMeanColourToTheLastBit) {
  ASSERT_NE(TownTerrain(), nullptr);
  auto* terrain = GameObject::FindObjectOfType<rh::Terrain>();
  ASSERT_NE(terrain, nullptr);
  ASSERT_EQ(terrain->layers.size(), 2u);
  for (const TerrainLayer& layer : terrain->layers) {
    ASSERT_TRUE(layer.textureMean.has_value()) << layer.texture;
    const Color fromFile = rh::Terrain::MeanColour(layer.texture);
    EXPECT_EQ(layer.textureMean->r, fromFile.r) << layer.texture;
    EXPECT_EQ(layer.textureMean->g, fromFile.g) << layer.texture;
    EXPECT_EQ(layer.textureMean->b, fromFile.b) << layer.texture;
  }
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
