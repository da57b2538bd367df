// Headless checks of what the renderer promises beyond drawing: quality switches, scene lighting
// read back, material properties, textures freed while in use, cameras rendered on request,
// lens flares behind things, terrain weights and heights, water looks.
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <map>
#include <array>
#include <bit>
#include <filesystem>
#include <fstream>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/render/camera.h"
#include "runtime/render/lens_flare.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_module.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/scene_render_settings.h"
#include "runtime/render/terrain.h"
#include "runtime/render/water.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/physics_module.h"
#include "runtime/physics/terrain_collider.h"

namespace rh {
namespace {

void Frame() { Engine::RunFrame(1.0f / 60); }

TEST(Quality, LevelReadsBackClampedAndTheSwitchesHold) {
  struct Case {
    int set, read;
  } cases[] = {{-3, 0}, {0, 0}, {2, 2}, {5, 5}, {6, 5}, {99, 5}};
  for (const Case& c : cases) {
    QualitySettings::SetQualityLevel(c.set);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), c.read) << c.set;
  }
  QualitySettings::SetQualityLevel(3);
  EXPECT_TRUE(QualitySettings::shadows());
  // A mirror's render: shadows off and half the detail, then both back.
  bool shadows = QualitySettings::shadows();
  float lod = QualitySettings::lodBias();
  QualitySettings::SetShadows(false);
  QualitySettings::SetLodBias(0.5f);
  EXPECT_FALSE(QualitySettings::shadows());
  EXPECT_FLOAT_EQ(QualitySettings::lodBias(), 0.5f);
  QualitySettings::SetShadows(shadows);
  QualitySettings::SetLodBias(lod);
  EXPECT_TRUE(QualitySettings::shadows());
  struct Fps {
    int set, read;
  } fps[] = {{30, 30}, {120, 120}, {0, -1}, {-1, -1}, {-40, -1}};
  for (const Fps& f : fps) {
    QualitySettings::SetTargetFrameRate(f.set);
    EXPECT_EQ(QualitySettings::targetFrameRate(), f.read) << f.set;
  }
}

TEST(SceneLighting, ASceneFilesLightingReadsBackAndResetsWithTheNextScene) {
  InstallRender(true);
  auto* s = GameObject::Create("Lighting")->AddComponent<SceneRenderSettings>();
  (void)s;
  RenderSettings::ambientLight = Color(0.1f, 0.2f, 0.3f, 1);
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color(0.4f, 0.5f, 0.6f, 1);
  RenderSettings::fogDensity = 0.02f;
  RenderSettings::skybox = std::make_shared<Material>("sky", "Sky");
  RenderSettings::skybox->SetFloat("_Blend", 0.25f);
  // The day cycle reads the live values back and blends from them.
  EXPECT_EQ(RenderSettings::ambientLight, Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_TRUE(RenderSettings::fog);
  EXPECT_FLOAT_EQ(RenderSettings::fogDensity, 0.02f);
  EXPECT_FLOAT_EQ(RenderSettings::skybox->GetFloat("_Blend"), 0.25f);
  RenderSettings::Reset();
  EXPECT_FALSE(RenderSettings::fog);
  EXPECT_EQ(RenderSettings::skybox, nullptr);
}

TEST(Material, AnswersWhichPropertiesItsShaderHas) {
  struct Case {
    const char* shader;
    const char* prop;
    bool has;
  } cases[] = {
      {"standard", "_Color", true},    {"standard", "_MainTex", true},
      {"standard", "_Cube", false},    {"standard", "_TintColor", false},
      {"emissive", "_TintColor", true}, {"unlit", "_Color", true},
      {"sky", "_Blend", true},          {"sky", "_Tint", true},
      {"sky", "_Color", false},         {"transparent", "_Blend", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Material(c.shader).HasProperty(c.prop), c.has) << c.shader << " " << c.prop;
  // A reflective material declares its cube map slot, filled or not.
  Material body("standard");
  body.SetTexture("_Cube", nullptr);
  EXPECT_TRUE(body.HasProperty("_Cube"));
  EXPECT_EQ(body.GetTexture("_Cube"), nullptr);
}

TEST(Texture, PixelsReadOnTheCpuAndAFreedTextureLeavesItsMaterialsUsable) {
  // 2 x 2: red, green on the top row; blue, white below.
  auto t = Texture::FromPixels(2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255,
                                      255, 128}, "palette");
  struct Case {
    int x, y;
    Color c;
  } cases[] = {{0, 0, {1, 0, 0, 1}},  {1, 0, {0, 1, 0, 1}},  {0, 1, {0, 0, 1, 1}},
               {1, 1, {1, 1, 1, 128 / 255.0f}}, {-5, 9, {0, 0, 1, 1}}};  // clamped to the picture
  for (const Case& c : cases) EXPECT_EQ(t->GetPixel(c.x, c.y), c.c) << c.x << "," << c.y;

  auto mat = std::make_shared<Material>("standard", "paint");
  mat->SetMainTexture(t);
  auto cube = std::make_shared<RenderTexture>(64, 64, 16, true, "reflection");
  mat->SetTexture("_Cube", cube);
  t->Destroy();
  cube->Destroy();
  EXPECT_TRUE(t->destroyed());
  EXPECT_EQ(mat->mainTexture(), nullptr);  // drawn white from now on
  EXPECT_EQ(mat->GetTexture("_Cube"), nullptr);
  EXPECT_TRUE(mat->HasProperty("_Cube"));
  EXPECT_EQ(t->GetPixel(0, 0), Color(0, 0, 0, 0));
  EXPECT_EQ(t->GpuHandle(), 0u);
}

class RenderProbe : public Behaviour<RenderProbe> {
 public:
  static inline std::vector<std::string> order;
  int pre = 0, post = 0;
  void OnPreRender() override {
    ++pre;
    order.push_back(gameObject()->name());
  }
  void OnPostRender() override { ++post; }
};

// The mirror's way: a disabled camera rendered from a per-frame callback every third frame.
class Mirror : public Behaviour<Mirror> {
 public:
  Camera* cam = nullptr;
  int count = 2, now = 0;
  void Update() override {
    if (++now > count) {
      cam->Render();
      now = 0;
    }
  }
};

TEST(Camera, CamerasRenderByDepthAndOnRequestIntoTexturesAndCubeFaces) {
  InstallRender(true);
  RenderProbe::order.clear();
  GameObject* mainObj = GameObject::Create("Main");
  mainObj->AddComponent<Camera>()->depth = 0;
  mainObj->GetComponent<Camera>()->clearFlags = CameraClear::Depth;
  mainObj->AddComponent<RenderProbe>();
  GameObject* skyObj = GameObject::Create("Sky");
  auto* sky = skyObj->AddComponent<Camera>();
  sky->depth = -1;
  sky->cullingMask = 1 << 8;
  skyObj->AddComponent<RenderProbe>();
  GameObject* mirrorObj = GameObject::Create("MirrorCam");
  auto* mirrorCam = mirrorObj->AddComponent<Camera>();
  mirrorCam->SetEnabled(false);
  mirrorCam->targetTexture = std::make_shared<RenderTexture>(128, 64);
  auto* mirrorProbe = mirrorObj->AddComponent<RenderProbe>();
  mirrorObj->AddComponent<Mirror>()->cam = mirrorCam;
  for (int i = 0; i < 9; ++i) Frame();
  // The sky camera draws first, under the main one, every frame.
  ASSERT_GE(RenderProbe::order.size(), 2u);
  EXPECT_EQ(RenderProbe::order[0], "Sky");
  EXPECT_EQ(RenderProbe::order[1], "Main");
  EXPECT_EQ(mirrorProbe->pre, 3);  // frames 3, 6 and 9
  EXPECT_EQ(mirrorProbe->post, 3);

  // Cube faces: one render per face asked for; a 2D texture is not a cube map.
  RenderTexture cube(32, 32, 16, true);
  struct Case {
    int mask, renders;
  } cases[] = {{63, 6}, {1, 1}, {1 << 5, 1}, {0b10101, 3}, {0, 0}};
  for (const Case& c : cases) {
    int before = mirrorProbe->pre;
    EXPECT_TRUE(mirrorCam->RenderToCubemap(cube, c.mask));
    EXPECT_EQ(mirrorProbe->pre - before, c.renders) << c.mask;
  }
  EXPECT_FALSE(mirrorCam->RenderToCubemap(*mirrorCam->targetTexture, 63));
}

TEST(LensFlare, FadesOutBehindSomethingSolidAndBackWhenTheViewClears) {
  InstallRender(true);
  GameObject* cam = GameObject::Create("Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();
  GameObject* lamp = GameObject::Create("Lamp");
  lamp->transform().SetPosition(Vec3(0, 0, 10));
  auto* flare = lamp->AddComponent<LensFlare>();
  flare->fadeSpeed = 2;  // full to nothing in half a second
  bool wall = false;
  int asked = 0;
  LensFlare::SetOcclusionTest([&](const Vec3& from, const Vec3& to, std::shared_ptr<void>&) {
    EXPECT_EQ(from, Vec3(0));
    EXPECT_EQ(to, Vec3(0, 0, 10));
    ++asked;
    return wall;
  });
  Frame();
  EXPECT_FLOAT_EQ(flare->visibility(), 1);
  wall = true;
  for (int i = 0; i < 15; ++i) Frame();  // a quarter second
  EXPECT_TRUE(flare->occluded());
  EXPECT_NEAR(flare->visibility(), 0.5f, 0.02f);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FLOAT_EQ(flare->visibility(), 0);
  wall = false;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FLOAT_EQ(flare->visibility(), 1);
  // A dark lamp is not tested (nothing of it is drawn) and keeps its last answer.
  flare->brightness = 0;
  asked = 0;
  wall = true;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(flare->occluded());
  flare->brightness = 1;
  Frame();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(flare->occluded());
  LensFlare::SetOcclusionTest(nullptr);
}

TEST(LensFlare, FarLampsAndLampsOutOfViewAreTestedLessOften) {
  InstallRender(true);
  GameObject* cam = GameObject::Create("Camera");
  cam->SetTag("MainCamera");
  Camera* camera = cam->AddComponent<Camera>();
  // Just past the right edge of the view, where the glow still reaches in.
  const float edge = 1.2f * 10 / camera->projectionMatrix()[0][0];
  struct Lamp {
    Vec3 at;
    int asked;  // of 16 frames
  };
  std::vector<Lamp> lamps = {{{0, 2, 10}, 16}, {{edge, 0, 10}, 16}, {{0.5f, 0, 0.5f}, 16},
                             {{0, 0, -10}, 2},  {{10, 0, 0}, 2},    {{40, 0, 10}, 2},
                             {{0, 0, 150}, 4}};
  std::vector<LensFlare*> flares;
  for (const Lamp& l : lamps) {
    GameObject* go = GameObject::Create("Lamp");
    go->transform().SetPosition(l.at);
    flares.push_back(go->AddComponent<LensFlare>());
  }
  std::vector<int> asked(lamps.size());
  bool wall = false;
  LensFlare::SetOcclusionTest([&](const Vec3&, const Vec3& to, std::shared_ptr<void>&) {
    for (size_t i = 0; i < lamps.size(); ++i) asked[i] += lamps[i].at == to;
    return wall;
  });
  for (int i = 0; i < 16; ++i) Frame();
  for (size_t i = 0; i < lamps.size(); ++i) EXPECT_EQ(asked[i], lamps[i].asked) << i;
  // Within eight frames every lamp has its answer; the one behind turned into view at once.
  wall = true;
  for (int i = 0; i < 8; ++i) Frame();
  for (LensFlare* f : flares) EXPECT_TRUE(f->occluded());
  wall = false;
  cam->transform().SetRotation(EulerToQuat(Vec3(0, 180, 0)));
  Frame();
  EXPECT_FALSE(flares[3]->occluded());
  EXPECT_TRUE(flares[0]->occluded() || flares[1]->occluded());
  LensFlare::SetOcclusionTest(nullptr);
}

class TerrainFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("rh_terrain_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_ / "terrain");
    Paths::SetContent(dir_.string());
    InstallRender(true);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(TerrainFiles, LayersWeightsAndHeightsComeFromTheFilesAndReadBackPerPoint) {
  // Heights: a slope rising 1 m per 10 m along x over 3 x 2 points, 20 m by 10 m.
  HeightGrid g;
  g.columns = 3;
  g.rows = 2;
  g.heights = {0, 1, 2, 0, 1, 2};
  std::ofstream(dir_ / "terrain/t.height", std::ios::binary) << g.Serialize();
  // Weights 2 x 2 (RGBA = layers 0..3), row 0 at z = 0.
  const unsigned char px[] = {255, 0, 0, 0,   0, 255, 0, 0,     // z = 0: grass | sand
                              0, 0, 255, 0,   128, 128, 0, 0};  // z = 10: asphalt | tie
  stbi_write_png((dir_ / "terrain/w.png").string().c_str(), 2, 2, 4, px, 8);

  GameObject* go = GameObject::Create("Terrain");
  go->transform().SetPosition(Vec3(100, 5, 200));
  go->SetActive(false);
  auto* t = go->AddComponent<Terrain>();
  t->heights = "terrain/t.height";
  t->weights = "terrain/w.png";
  t->size = Vec3(20, 0, 10);
  t->layers = {{Color(0, 1, 0, 1), "", {}}, {Color(1, 1, 0, 1), "", {}}, {Color(0.2f, 0.2f, 0.2f, 1), "", {}}};
  go->SetActive(true);
  ASSERT_EQ(t->alphamapWidth(), 2);
  ASSERT_EQ(t->alphamapHeight(), 2);
  ASSERT_EQ(t->alphamapLayers(), 3);
  struct Case {
    Vec3 at;
    std::vector<float> weights;
  } cases[] = {
      {{100, 0, 200}, {1, 0, 0}},
      {{119, 0, 201}, {0, 1, 0}},
      {{101, 0, 209}, {0, 0, 1}},
      {{120, 0, 210}, {128 / 255.0f, 128 / 255.0f, 0}},
      {{500, 0, -50}, {0, 1, 0}},  // outside: the nearest edge point
  };
  for (const Case& c : cases) {
    auto w = t->WeightsAt(c.at);
    ASSERT_EQ(w.size(), 3u);
    for (int l = 0; l < 3; ++l) EXPECT_NEAR(w[l], c.weights[l], 1e-6) << c.at.x << "," << c.at.z;
  }
  EXPECT_FLOAT_EQ(t->GetAlphamap(1, 0, 2), 1);
  EXPECT_FLOAT_EQ(t->GetAlphamap(5, 0, 0), 0);
  EXPECT_NEAR(t->SampleHeight(Vec3(105, 0, 203)), 5.5f, 1e-5);
  EXPECT_NEAR(t->SampleHeight(Vec3(120, 0, 210)), 7, 1e-5);
  // Drawn as one mesh of the grid, coloured by the mixed layers.
  ASSERT_NE(t->mesh(), nullptr);
  const MeshData& d = t->mesh()->data();
  ASSERT_EQ(d.positions.size(), 6u);
  EXPECT_EQ(d.submeshes[0].size(), 12u);
  EXPECT_NEAR(d.colors[0].g, 1, 1e-5);  // grass at the origin corner
  EXPECT_NEAR(d.colors[0].r, 0, 1e-5);
  EXPECT_GT(d.normals[0].y, 0.9f);
  EXPECT_NE(go->GetComponent<MeshRenderer>(), nullptr);
}

// A large grid is drawn in patches, so a camera skips those out of view: together they hold
// every cell's two triangles once, and each patch's bounds keep to its own corner of the ground.
// A patch draws from its own copies of its points (its indices reach no further), and a point on
// a seam has the same height and normal in every patch that holds it.
TEST(Terrain, LargeGridsAreDrawnInPatchesThatCoverEveryCellOnce) {
  Engine::ResetForTests();
  InstallRender(true);
  struct Case {
    uint32_t columns, rows;
    size_t patches;
  } cases[] = {{3, 2, 1}, {33, 33, 1}, {34, 33, 2}, {70, 40, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    HeightGrid g;
    g.columns = c.columns;
    g.rows = c.rows;
    for (uint32_t i = 0; i < c.columns * c.rows; ++i) g.heights.push_back(static_cast<float>(i % 7));
    GameObject* go = GameObject::Create("Ground");
    auto* t = go->AddComponent<Terrain>();
    t->size = Vec3(c.columns - 1.0f, 0, c.rows - 1.0f);  // 1 m cells
    t->SetHeights(g);
    t->Rebuild();
    ASSERT_NE(t->mesh(), nullptr);
    const MeshData& d = t->mesh()->data();
    ASSERT_EQ(d.submeshes.size(), c.patches);
    // Each cell (by its lowest column and row) exactly twice: its two triangles.
    std::vector<int> seen((c.columns - 1) * (c.rows - 1));
    std::map<std::pair<uint32_t, uint32_t>, std::pair<float, Vec3>> point;  // by column, row
    for (size_t s = 0; s < d.submeshes.size(); ++s) {
      auto [mn, mx] = t->mesh()->submeshBounds(s);
      EXPECT_LE(mx.x - mn.x, 32.0f);
      EXPECT_LE(mx.z - mn.z, 32.0f);
      const auto& idx = d.submeshes[s];
      ASSERT_EQ(idx.size() % 6, 0u);
      auto [lo, hi] = std::minmax_element(idx.begin(), idx.end());
      EXPECT_LE(*hi - *lo + 1, 33u * 33u);
      for (size_t i = 0; i < idx.size(); i += 3) {
        uint32_t col = c.columns, row = c.rows;
        for (int k = 0; k < 3; ++k) {
          const Vec3& p = d.positions[idx[i + k]];
          EXPECT_TRUE(p.x >= mn.x && p.x <= mx.x && p.z >= mn.z && p.z <= mx.z);
          auto at = std::pair{static_cast<uint32_t>(std::lround(p.x)), static_cast<uint32_t>(std::lround(p.z))};
          EXPECT_EQ(p.y, g.At(at.first, at.second));
          auto [it, fresh] = point.emplace(at, std::pair{p.y, d.normals[idx[i + k]]});
          EXPECT_TRUE(fresh || (it->second.first == p.y && it->second.second == d.normals[idx[i + k]]))
              << "point " << at.first << "," << at.second << " differs between patches";
          col = std::min(col, at.first);
          row = std::min(row, at.second);
        }
        ASSERT_LT(col + 1, c.columns);
        ASSERT_LT(row + 1, c.rows);
        ++seen[row * (c.columns - 1) + col];
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 2), static_cast<long>(seen.size()));
  }
}

// The terrain's mesh is made when something first reads it, from the terrain as it stood at the
// rebuild: heights changed afterwards, or the terrain gone, do not reach it; its fill runs once.
TEST(Terrain, ItsMeshIsMadeOnFirstReadFromTheTerrainAsItWasRebuilt) {
  Engine::ResetForTests();
  InstallRender(true);
  HeightGrid g;
  g.columns = g.rows = 3;
  g.heights = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  GameObject* go = GameObject::Create("Ground");
  auto* t = go->AddComponent<Terrain>();
  t->size = Vec3(2, 0, 2);
  t->SetHeights(g);
  t->Rebuild();
  std::shared_ptr<Mesh> mesh = t->mesh();
  ASSERT_NE(mesh, nullptr);
  HeightGrid flat = g;
  std::fill(flat.heights.begin(), flat.heights.end(), 9.0f);
  t->SetHeights(flat);
  GameObject::Destroy(go);
  Engine::RunFrame(1.0f / 60);
  ASSERT_EQ(mesh->vertexCount(), 9u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(mesh->data().positions[i].y, g.heights[i]);

  int fills = 0;
  auto deferred = Mesh::Deferred(
      [&fills](Mesh& m) {
        ++fills;
        MeshData d;
        d.positions = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
        d.submeshes = {{0, 1, 2}};
        m.SetData(std::move(d));
      },
      "later");
  EXPECT_EQ(fills, 0);
  EXPECT_EQ(deferred->boundsMax(), Vec3(1, 0, 1));
  EXPECT_EQ(deferred->submeshCount(), 1u);
  EXPECT_EQ(fills, 1);
}

// The wheels stand on the collider and ask the drawn terrain for the ground: both must agree.
TEST_F(TerrainFiles, TheColliderBesideItMatchesItsHeights) {
  InstallPhysics();
  HeightGrid g;
  g.columns = 5;
  g.rows = 4;
  for (uint32_t r = 0; r < g.rows; ++r)
    for (uint32_t c = 0; c < g.columns; ++c) g.heights.push_back(0.5f * c + 0.25f * r);
  std::ofstream(dir_ / "terrain/hill.height", std::ios::binary) << g.Serialize();
  GameObject* go = GameObject::Create("Ground");
  go->transform().SetPosition(Vec3(-20, 1, -15));
  go->SetActive(false);
  auto* t = go->AddComponent<Terrain>();
  t->heights = "terrain/hill.height";
  t->size = Vec3(40, 0, 30);
  auto* col = go->AddComponent<TerrainCollider>();
  col->heights = t->heights;
  col->size = t->size;
  go->SetActive(true);
  Frame();
  Physics::SyncTransforms();
  const Vec3 points[] = {{-19, 0, -14}, {0, 0, 0}, {13.3f, 0, 7.7f}, {19.5f, 0, 14.5f}};
  for (const Vec3& p : points) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(p.x, 50, p.z), Vec3(0, -1, 0), 100, &hit)) << p.x;
    EXPECT_NEAR(hit.point.y, t->SampleHeight(p), 0.02f) << p.x << "," << p.z;
  }
}

TEST_F(TerrainFiles, MissingOrMismatchedDataLogsAndLeavesAUsableTerrain) {
  GameObject* go = GameObject::Create("Broken");
  go->SetActive(false);
  auto* t = go->AddComponent<Terrain>();
  t->heights = "terrain/none.height";
  t->weights = "terrain/none.png";
  t->covered = "terrain/none_covered.png";
  LogCapture log;
  go->SetActive(true);
  EXPECT_TRUE(log.Contains("Terrain Broken: cannot read the weight map terrain/none.png; every "
                           "point shows layer 0"));
  EXPECT_TRUE(log.Contains("Terrain Broken: cannot read the covered-cell map terrain/none_covered.png; every "
                           "cell is drawn"));
  EXPECT_EQ(t->mesh(), nullptr);
  EXPECT_FLOAT_EQ(t->SampleHeight(Vec3(3, 0, 3)), 0);
  t->SetAlphamaps(2, 2, 1, {1, 0, 0});
  EXPECT_TRUE(log.Contains("Terrain Broken: weight map of the wrong size; every point shows layer 0"));
  EXPECT_TRUE(t->WeightsAt(Vec3(0)).empty());
  t->SetCoveredCells(2, 2, {1, 1, 1});
  EXPECT_TRUE(log.Contains("Terrain Broken: covered-cell map of the wrong size; every cell is drawn"));
  EXPECT_TRUE(t->coveredCells().empty());
  // A map of another grid's size: every cell drawn, none apart.
  HeightGrid g;
  g.columns = g.rows = 5;
  g.heights.assign(25, 1.0f);
  t->SetHeights(g);
  t->SetCoveredCells(3, 3, std::vector<uint8_t>(9, 1));
  t->Rebuild();
  EXPECT_TRUE(log.Contains("Terrain Broken: the covered-cell map has 3 x 3 cells, the height grid 4 x 4; "
                           "every cell is drawn"));
  ASSERT_NE(t->mesh(), nullptr);
  EXPECT_EQ(t->mesh()->data().TriangleCount(), 32u);
  EXPECT_FALSE(t->mesh()->submeshCovered(0));
}

// A layer whose mean colour the scene gives tints the ground with it and leaves its picture
// unread (here there is none to read).
TEST_F(TerrainFiles, ALayersGivenMeanColourSparesReadingItsPicture) {
  GameObject* go = GameObject::Create("Ground");
  go->SetActive(false);
  auto* t = go->AddComponent<Terrain>();
  HeightGrid g;
  g.columns = g.rows = 2;
  g.heights.assign(4, 0.0f);
  t->SetHeights(g);
  t->layers = {TerrainLayer{Color(0.5f, 1, 1, 1), "textures/none.png", Color(0.5f, 0.25f, 1, 1)}};
  LogCapture log;
  go->SetActive(true);
  EXPECT_TRUE(log.Texts().empty()) << log.Texts().front();
  ASSERT_NE(t->mesh(), nullptr);
  for (const Vec4& c : t->mesh()->data().colors) EXPECT_EQ(c, Vec4(0.25f, 0.25f, 1, 1));
}

// Covered cells read from their map (red at half or more) go into sub-meshes of their own, in
// the fine and the coarse patches alike: only where a whole coarse quad is covered, so that both
// keep the same sub-meshes with the same flags.
TEST_F(TerrainFiles, CoveredCellsComeFromTheirMapAndSplitBothPatchSetsAlike) {
  HeightGrid g;
  g.columns = g.rows = 70;
  for (uint32_t r = 0; r < 70; ++r)
    for (uint32_t c = 0; c < 70; ++c) g.heights.push_back(std::sin(c * 0.5f) + std::cos(r * 0.4f));
  std::ofstream(dir_ / "terrain/t.height", std::ios::binary) << g.Serialize();
  // Cells x 10..44, z 12..39 covered (column 44 has no partner in its coarse quad), one lone cell
  // at (7, 50), and a faint red at (60, 60) that is not covered.
  std::vector<unsigned char> px(69 * 69 * 4, 0);
  auto set = [&](int x, int z, unsigned char red) { px[(z * 69 + x) * 4] = red, px[(z * 69 + x) * 4 + 3] = 255; };
  for (int z = 12; z < 40; ++z)
    for (int x = 10; x < 45; ++x) set(x, z, 255);
  set(7, 50, 200);
  set(60, 60, 100);
  stbi_write_png((dir_ / "terrain/c.png").string().c_str(), 69, 69, 4, px.data(), 69 * 4);

  GameObject* go = GameObject::Create("Ground");
  go->SetActive(false);
  auto* t = go->AddComponent<Terrain>();
  t->heights = "terrain/t.height";
  t->covered = "terrain/c.png";
  t->size = Vec3(690, 0, 690);
  go->SetActive(true);
  int read = 0;
  for (uint8_t v : t->coveredCells()) read += v;
  EXPECT_EQ(read, 35 * 28 + 1);
  ASSERT_NE(t->mesh(), nullptr);
  Mesh* low = t->mesh()->lowDetail();
  ASSERT_NE(low, nullptr);
  ASSERT_EQ(low->submeshCount(), t->mesh()->submeshCount());
  size_t coveredTriangles = 0, blocks = 0;
  for (size_t s = 0; s < low->submeshCount(); ++s) {
    EXPECT_EQ(low->submeshCovered(s), t->mesh()->submeshCovered(s)) << "sub-mesh " << s;
    if (!t->mesh()->submeshCovered(s)) continue;
    ++blocks;
    coveredTriangles += t->mesh()->data().submeshes[s].size() / 3;
  }
  EXPECT_EQ(coveredTriangles, 2u * 34 * 28);
  EXPECT_GE(blocks, 4u);  // 8-cell blocks
  EXPECT_EQ(t->mesh()->data().TriangleCount(), 2u * 69 * 69);
}

TEST(Water, SimpleReflectiveAndRefractiveLooks) {
  InstallRender(true);
  GameObject* go = GameObject::Create("Water");
  go->SetActive(false);
  auto* mr = go->AddComponent<MeshRenderer>();
  auto authored = std::make_shared<Material>("transparent", "water");
  authored->SetColor(Color(0.1f, 0.3f, 0.4f, 0.8f));
  mr->SetSharedMaterial(authored);
  auto* w = go->AddComponent<WaterSurface>();
  w->waterMode = WaterSurface::Reflective;
  go->SetActive(true);
  Frame();
  Frame();
  auto own = mr->sharedMaterial();
  ASSERT_NE(own, authored);  // its own copy: other water keeps its look
  ASSERT_NE(w->reflection(), nullptr);
  EXPECT_TRUE(w->reflection()->isCube());
  EXPECT_EQ(own->GetTexture("_Cube"), w->reflection());
  EXPECT_FLOAT_EQ(own->color().a, 0.8f);
  EXPECT_EQ(w->facesRendered(), 2);  // one face a frame
  EXPECT_EQ(authored->GetTexture("_Cube"), nullptr);

  w->SetMode(WaterSurface::Refractive);
  EXPECT_LT(mr->sharedMaterial()->color().a, 0.8f);  // more shows through

  w->SetMode(WaterSurface::Simple);
  EXPECT_EQ(mr->sharedMaterial(), authored);
  EXPECT_EQ(w->reflection(), nullptr);
  int faces = w->facesRendered();
  Frame();
  EXPECT_EQ(w->facesRendered(), faces);

  LogCapture log;
  w->SetMode(7);
  EXPECT_TRUE(log.Contains("WaterSurface Water: unknown water mode 7; simple water"));
  EXPECT_EQ(w->mode(), WaterSurface::Simple);
}

// The ground's patches, fine and coarse, over grids whose cell counts leave a full patch, an odd
// remainder and a single cell at the far edges: together they cover the grid once, wind clockwise
// from above like the whole grid, and meet without a crack (every edge inside the grid is shared
// by exactly two triangles, so no T-junction leaves a gap). The same holds with covered cells
// split off into sub-meshes of their own (a block of them and a lone cell).
TEST(TerrainPatches, FineAndCoarsePatchesCoverTheGridWithoutCracks) {
  struct Case {
    uint32_t cols, rows;
  } cases[] = {{70, 70}, {66, 40}, {34, 34}, {97, 35}};
  for (const Case& c : cases)
    for (uint32_t step : {1u, 2u})
    for (bool withCovered : {false, true}) {
      SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows) + ", step " + std::to_string(step) +
                   (withCovered ? ", covered cells" : ""));
      std::vector<uint8_t> covered;
      if (withCovered) {
        covered.assign(static_cast<size_t>(c.cols - 1) * (c.rows - 1), 0);
        for (uint32_t r = 3; r < 20; ++r)
          for (uint32_t col = 5; col < 31; ++col) covered[r * (c.cols - 1) + col] = 1;
        covered[25 * (c.cols - 1) + 7] = 1;
      }
      MeshData grid;
      for (uint32_t r = 0; r < c.rows; ++r)
        for (uint32_t col = 0; col < c.cols; ++col) {
          grid.positions.push_back(Vec3(col * 10.0f, std::sin(col * 0.7f) * 3 + std::cos(r * 1.3f) * 2, r * 10.0f));
          grid.normals.push_back(Vec3(0, 1, 0));
          grid.uvs.push_back(Vec2(col, r));
          grid.colors.push_back(Vec4(1));
        }
      std::vector<uint8_t> parts;
      MeshData p = Terrain::Patches(grid, c.cols, c.rows, step, covered, &parts);
      const uint32_t across = (c.cols - 2) / Terrain::kPatchCells + 1, down = (c.rows - 2) / Terrain::kPatchCells + 1;
      ASSERT_EQ(parts.size(), p.submeshes.size());
      if (!withCovered) {
        EXPECT_EQ(p.submeshes.size(), static_cast<size_t>(across) * down);
      }
      // A covered sub-mesh's triangles lie on covered cells within one block, an open one's
      // on at least one open cell.
      size_t coveredTriangles = 0;
      for (size_t s = 0; s < p.submeshes.size(); ++s) {
        Vec3 lo(1e9f), hi(-1e9f);
        for (size_t t = 0; t + 2 < p.submeshes[s].size(); t += 3) {
          Vec3 mid(0);
          for (int k = 0; k < 3; ++k) {
            const Vec3& v = p.positions[p.submeshes[s][t + k]];
            mid += v / 3.0f;
            lo = glm::min(lo, v);
            hi = glm::max(hi, v);
          }
          const size_t cell = static_cast<size_t>(mid.z / 10) * (c.cols - 1) + static_cast<size_t>(mid.x / 10);
          if (parts[s]) {
            EXPECT_TRUE(covered[cell]) << "sub-mesh " << s;
          }
          coveredTriangles += parts[s];
        }
        if (parts[s]) {
          EXPECT_LE(std::max(hi.x - lo.x, hi.z - lo.z), 10.0f * Terrain::kCoveredBlockCells);
        }
      }
      if (withCovered && step == 1) {
        EXPECT_EQ(coveredTriangles, 2u * (17 * 26 + 1));
      }
      const float maxX = (c.cols - 1) * 10.0f, maxZ = (c.rows - 1) * 10.0f;
      std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
      double area = 0;
      size_t triangles = 0;
      for (const auto& idx : p.submeshes)
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
          Vec3 v[3] = {p.positions[idx[t]], p.positions[idx[t + 1]], p.positions[idx[t + 2]]};
          // Clockwise seen from above: the normal of (b - a) x (c - a) points up.
          float up = glm::cross(v[1] - v[0], v[2] - v[0]).y;
          EXPECT_GT(up, 0);
          area += up * 0.5;
          ++triangles;
          for (int e = 0; e < 3; ++e) {
            auto a = std::tuple(v[e].x, v[e].y, v[e].z), b = std::tuple(v[(e + 1) % 3].x, v[(e + 1) % 3].y, v[(e + 1) % 3].z);
            ++edges[a < b ? std::pair(a, b) : std::pair(b, a)];
          }
        }
      EXPECT_NEAR(area, static_cast<double>(maxX) * maxZ, 1e-3 * maxX * maxZ);
      for (const auto& [e, n] : edges) {
        auto [ax, ay, az] = e.first;
        auto [bx, by, bz] = e.second;
        bool border = (ax == bx && (ax == 0 || ax == maxX)) || (az == bz && (az == 0 || az == maxZ));
        EXPECT_EQ(n, border ? 1 : 2) << "edge " << ax << "," << az << " to " << bx << "," << bz;
      }
      // Every vertex is a grid point at its own height.
      for (const Vec3& v : p.positions) {
        const uint32_t col = static_cast<uint32_t>(std::lround(v.x / 10)), r = static_cast<uint32_t>(std::lround(v.z / 10));
        EXPECT_EQ(v.y, grid.positions[r * c.cols + col].y);
      }
      const size_t cells = static_cast<size_t>(c.cols - 1) * (c.rows - 1);
      if (step == 1) EXPECT_EQ(triangles, 2 * cells);
      else EXPECT_LT(triangles, 2 * cells * 2 / 5);  // about a quarter
    }
}

// A terrain of many patches carries the coarse set as its mesh's stand-in for reflections, with
// one patch for each of the fine ones; a terrain of one patch has none.
TEST_F(TerrainFiles, ALargeTerrainHasALowDetailStandInWithTheSamePatches) {
  for (uint32_t n : {70u, 20u}) {
    HeightGrid g;
    g.columns = g.rows = n;
    g.heights.assign(static_cast<size_t>(n) * n, 0.0f);
    for (size_t i = 0; i < g.heights.size(); ++i) g.heights[i] = static_cast<float>(i % 7);
    GameObject* go = GameObject::Create("Ground");
    auto* t = go->AddComponent<Terrain>();
    t->size = Vec3(10.0f * (n - 1), 0, 10.0f * (n - 1));
    t->SetHeights(g);
    t->Rebuild();
    ASSERT_NE(t->mesh(), nullptr);
    Mesh* low = t->mesh()->lowDetail();
    if (n == 20) {
      EXPECT_EQ(low, nullptr);
      continue;
    }
    ASSERT_NE(low, nullptr);
    ASSERT_EQ(low->submeshCount(), t->mesh()->submeshCount());
    EXPECT_LT(low->data().TriangleCount() * 3, t->mesh()->data().TriangleCount());
    for (size_t s = 0; s < low->submeshCount(); ++s) {
      auto [lo, hi] = low->submeshBounds(s);
      auto [flo, fhi] = t->mesh()->submeshBounds(s);
      EXPECT_EQ(lo.x, flo.x);
      EXPECT_EQ(hi.z, fhi.z);
      EXPECT_GE(lo.y, flo.y);
      EXPECT_LE(hi.y, fhi.y);
    }
  }
}

}  // namespace
}  // namespace rh
