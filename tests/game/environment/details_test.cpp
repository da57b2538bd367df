// The world details: the terrain's surface table, the water by option, the reflection levels,
// the lamp flares and timed removal.
#include <limits>

#include "env_fixture.h"
#include "game/environment/lights_skr.h"
#include "game/environment/terr.h"
#include "game/environment/time_destroy.h"
#include "game/environment/waterqual.h"
#include "runtime/core/scene.h"
#include "runtime/render/lens_flare.h"
#include "runtime/render/terrain.h"
#include "runtime/render/texture.h"
#include "runtime/render/water.h"

namespace rh::game {
namespace {

using testing::Sky;

TEST_F(Sky, TerrTakesTheHeaviestLayerTiesToTheLowerAndHoldsOffTerrainPointsAtTheEdge) {
  // Four points along x, three along z, three layers, on a terrain at (100, 5, 200) of 30 x 20 m.
  GameObject* go = GameObject::Create("Terrain");
  go->transform().SetPosition(Vec3(100, 5, 200));
  auto* terrain = go->AddComponent<Terrain>();
  terrain->size = Vec3(30, 0, 20);
  auto* terr = go->AddComponent<Terr>();
  // Weights per point, row by row (z), each (layer 0, 1, 2).
  const float w[3][4][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.5f, 0.5f, 0}},   // z = 200
                            {{0, 0, 0}, {0.2f, 0.3f, 0.3f}, {0, 0.6f, 0.4f}, {0, 0, 1}},  // z = 210
                            {{0, 1, 0}, {0, 1, 0}, {1, 1, 1}, {0, 0, 0.1f}}};  // z = 220
  std::vector<float> weights;
  for (auto& row : w)
    for (auto& point : row) weights.insert(weights.end(), point, point + 3);
  terrain->SetAlphamaps(4, 3, 3, weights);
  Frame();
  EXPECT_EQ(terr->width, 3);  // along z
  EXPECT_EQ(terr->height, 4);  // along x
  EXPECT_EQ(terr->tPos, Vec3(100, 5, 200));
  struct Row {
    Vec3 p;
    int layer;
  } rows[] = {
      {{100, 0, 200}, 0},       {{110, 0, 200}, 1},   {{120, 0, 200}, 2},
      {{130, 0, 200}, 0},       // a tie of 0 and 1 goes to the lower
      {{100, 0, 210}, 0},       // no weight at all: 0
      {{110, 0, 210}, 1},       // a tie of 1 and 2
      {{119.9f, 0, 209.9f}, 1},  // truncation keeps the lower point on both axes
      {{120, 99, 210}, 1},      // the height plays no part
      {{130, 0, 210}, 2},       {{110, 0, 220}, 1},  {{120, 0, 220}, 0},  {{130, 0, 220}, 2},
      // Off the terrain: held to the edge of the table (it once read outside it).
      {{-1000, 0, 200}, 0},     {{5000, 0, 200}, 0},  {{130, 0, -1e6f}, 0}, {{130, 0, 1e6f}, 2},
      {{std::numeric_limits<float>::quiet_NaN(), 0, 220}, 1},
  };
  for (const Row& r : rows) EXPECT_EQ(terr->GetMaterialIndex(r.p), r.layer) << r.p.x << ", " << r.p.z;
}

TEST_F(Sky, WaterqualShowsTheWaterTheOptionAsksFor) {
  struct Row {
    int water;
    bool a1, a2;
    int mode;
  } rows[] = {{0, true, false, WaterSurface::Simple},
              {1, false, true, WaterSurface::Simple},
              {2, false, true, WaterSurface::Refractive},
              {3, true, false, WaterSurface::Simple},  // anything else leaves the scene as it is
              {-1, true, false, WaterSurface::Simple}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.water);
    Engine::ResetForTests();
    SetUp();
    option_values::water = r.water;
    GameObject* a1 = GameObject::Create("Water");
    GameObject* a2 = GameObject::Create("WaterSurface");
    a2->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>("transparent", "water"));
    auto* surface = a2->AddComponent<WaterSurface>();
    a2->SetActive(false);
    auto* q = GameObject::Create("WaterQuality")->AddComponent<waterqual>();
    q->a1 = a1;
    q->a2 = a2;
    Frame();
    Frame();
    EXPECT_EQ(a1->activeSelf(), r.a1);
    EXPECT_EQ(a2->activeSelf(), r.a2);
    EXPECT_EQ(surface->mode(), r.mode);
    EXPECT_EQ(surface->reflection() != nullptr, r.mode != WaterSurface::Simple);
  }
}

class Reflection : public Sky {
 protected:
  void Build() {
    car = GameObject::Create("car");
    GameObject* body = GameObject::Create("body");
    body->transform().SetParent(&car->transform(), false);
    paint = std::make_shared<Material>("standard", "paint");
    paint->SetTexture("_Cube", nullptr);
    plain = std::make_shared<Material>("standard", "glass");
    body->AddComponent<MeshRenderer>()->SetSharedMaterials({paint, plain});
    reflection = car->AddComponent<RenderCubemapReflection>();
    reflection->layerMask = ~((1 << 8) | (1 << 9));
  }
  // The face masks of each of `frames` frames, and the frame numbers.
  std::vector<std::vector<int>> Run(int frames) {
    std::vector<std::vector<int>> out;
    for (int i = 0; i < frames; ++i) {
      const int64_t n = Time::FrameCount();
      numbers.push_back(n);
      Frame();
      out.push_back(reflection->lastRendersFrame() == n ? reflection->lastRenders() : std::vector<int>{});
    }
    return out;
  }
  std::vector<int64_t> numbers;
  GameObject* car = nullptr;
  std::shared_ptr<Material> paint, plain;
  RenderCubemapReflection* reflection = nullptr;
};

TEST_F(Reflection, EachLevelSetsItsCubeMapAndItsPaceOfRendering) {
  struct Row {
    int level, size;
    float farClip;
    bool oneFace;
  } rows[] = {{0, 64, 50, false}, {1, 128, 100, false}, {2, 128, 75, true}, {3, 256, 110, true}, {4, 512, 150, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    Engine::ResetForTests();
    SetUp();
    option_values::reflect = r.level;
    numbers.clear();
    Build();
    auto frames = Run(14);
    EXPECT_EQ(reflection->cubemapSize, r.size);
    EXPECT_EQ(reflection->farClip, r.farClip);
    EXPECT_EQ(reflection->oneFacePerFrame, r.oneFace);
    ASSERT_NE(RenderCubemapReflection::rtex, nullptr);
    EXPECT_EQ(RenderCubemapReflection::rtex->width(), r.size);
    EXPECT_TRUE(RenderCubemapReflection::rtex->isCube());
    EXPECT_EQ(paint->GetTexture("_Cube"), RenderCubemapReflection::rtex) << "the paint takes the cube map";
    EXPECT_FALSE(plain->HasTexture("_Cube")) << "materials without the slot are left alone";
    if (!r.oneFace) {
      // All six when it starts and when the level is applied, once more next frame, then rest.
      EXPECT_EQ(frames[0], (std::vector<int>{63, 63}));
      EXPECT_EQ(frames[1], (std::vector<int>{63}));
      for (size_t f = 2; f < frames.size(); ++f) EXPECT_TRUE(frames[f].empty()) << f;
    } else {
      // One face a frame by the frame count: the 12th frame renders face 0, the 13th face 1.
      for (size_t f = 1; f < frames.size(); ++f) {
        ASSERT_EQ(frames[f].size(), 1u) << f;
        EXPECT_EQ(frames[f][0], 1 << (numbers[f] % 6)) << numbers[f];
      }
      EXPECT_EQ(numbers[12], 12);
      EXPECT_EQ(frames[12][0], 1 << 0);
      EXPECT_EQ(frames[13][0], 1 << 1);
    }
  }
}

TEST_F(Reflection, AChangedLevelRebuildsInTheNextFrameAndDisablingDropsTheCamera) {
  option_values::reflect = 2;
  Build();
  Run(3);
  GameObject* holder = reflection->go.get();
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->name(), "CubemapCamera");
  EXPECT_EQ(GameObject::Find("CubemapCamera"), nullptr) << "scene searches pass the holder by";
  EXPECT_EQ(GameObject::FindObjectOfType<Camera>(), mainCam);
  auto before = RenderCubemapReflection::rtex;
  option_values::reflect = 4;
  auto frames = Run(1);
  EXPECT_EQ(frames[0].front(), 63);
  EXPECT_EQ(RenderCubemapReflection::rtex->width(), 512);
  EXPECT_TRUE(before->destroyed());
  EXPECT_EQ(paint->GetTexture("_Cube"), RenderCubemapReflection::rtex);
  EXPECT_NE(reflection->go.get(), holder);
  EXPECT_EQ(reflection->cam->farClipPlane, 150);
  EXPECT_EQ(reflection->cam->cullingMask, ~((1 << 8) | (1 << 9)));
  EXPECT_FALSE(reflection->cam->enabled()) << "renders only when asked";
  reflection->SetEnabled(false);
  Frame();
  EXPECT_EQ(reflection->go.get(), nullptr);
  size_t holders = 0;
  Scene::Current().ForEachObject(true, [&](GameObject* g) {
    holders += g->name() == "CubemapCamera";
    return true;
  });
  EXPECT_EQ(holders, 0u);
}

TEST_F(Sky, ALampFlareFadesWithDistanceAndStaysFiniteAtTheCamera) {
  GameObject* lamp = GameObject::Create("light");
  auto* flare = lamp->AddComponent<LensFlare>();
  auto* l = lamp->AddComponent<lightsSkr>();
  lamp->transform().SetPosition(Vec3(0, 0, 10));
  Frame();
  EXPECT_EQ(l->camer.get(), camera);
  EXPECT_FLOAT_EQ(flare->brightness, 0.1f);
  l->size = 3;
  lamp->transform().SetPosition(Vec3(0, 0, 30));
  Frame();
  EXPECT_FLOAT_EQ(flare->brightness, 0.1f);
  l->size = 6;  // nothing moves: the next frame still reads the new size
  Frame();
  EXPECT_FLOAT_EQ(flare->brightness, 0.2f);
  // A lamp at the camera: size / 0. What is drawn stays finite.
  lamp->transform().SetPosition(Vec3(0));
  Frame();
  EXPECT_TRUE(std::isinf(flare->brightness));
  struct Row {
    float brightness, visibility, distance, size;
  } rows[] = {{0.1f, 1, 10, 0.5f},
              {0.1f, 0.5f, 10, 0.25f},
              {std::numeric_limits<float>::infinity(), 1, 0, 0},
              {std::numeric_limits<float>::infinity(), 1, 10, 50},
              {1e30f, 1, 1e30f, 50},
              {std::numeric_limits<float>::quiet_NaN(), 1, 10, 0},
              {1, 0, 10, 0}};
  for (const Row& r : rows) {
    float shown = FlareShown(r.brightness, r.visibility);
    EXPECT_TRUE(std::isfinite(shown));
    EXPECT_FLOAT_EQ(FlareSize(shown, r.distance), r.size) << r.brightness << " at " << r.distance;
  }
}

TEST(TimeDestroyTest, TheObjectGoesInTheFirstFrameAfterItsTime) {
  GameObject* go = GameObject::Create("smoke");
  auto* td = go->AddComponent<TimeDestroy>();
  EXPECT_EQ(td->time, 10);
  Ref<GameObject> ref = go;
  for (int i = 0; i < 40; ++i) Engine::RunFrame(0.25f);  // exactly 10 s
  EXPECT_NE(ref.get(), nullptr);
  Engine::RunFrame(0.25f);
  EXPECT_EQ(ref.get(), nullptr);
}

}  // namespace
}  // namespace rh::game
