/*
 * Compares the generated content with the files on disk, then checks those files both as raw JSON
 * and by loading the scenes into the headless runtime. Generated() runs the generator once and
 * shares the result, while most other tests read the content folder, so their results describe the
 * current plan only as long as the comparison with the disk passes. Tests that load scenes set
 * paths and the current scene, which are global to the process.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "game/game_module.h"
#include "game/vehicle/spawn.h"
#include "game/visuals/cam_car.h"
#include "runtime/core/engine.h"
#include "runtime/app/app.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/mesh_data.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/core/transform.h"
#include "world/generator.h"
#include "world/polyline.h"
#include "world/tool/registry_check.h"
#include "world_fixture.h"

namespace rh::world {
namespace {

using nlohmann::json;
using testing::ContentFile;
using testing::ReadContentJson;

const Content& Generated() {
  // A failed generation becomes empty content, which the file count in the first test then
  // reports.
  static const Content c = GenerateFromFolder(RH_TEST_PLAN_DIR).value_or(Content{});
  return c;
}

// Visits every object of a scene file with its path.
void ForEachObject(const json& objs, const std::string& prefix, const std::function<void(const json&, const std::string&)>& fn) {
  // Parents are visited before their children, and names are joined with a slash: B inside A is
  // reported as "A/B".
  for (const json& o : objs) {
    std::string path = prefix.empty() ? o.value("name", "") : prefix + "/" + o.value("name", "");
    fn(o, path);
    if (o.contains("children")) ForEachObject(o["children"], path, fn);
  }
}

const json* FindComponent(const json& o, const std::string& type) {
  // Objects may have no component list at all. The pointer returned points into the given object,
  // so the document must outlive it.
  if (!o.contains("components")) return nullptr;
  for (const json& c : o["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

TEST(WorldContent, SamePlanSameBytesAsTheBuildWrote) {
  const Content& first = Generated();
  ASSERT_GT(first.files.size(), 100u);
  // A second full run beside the shared one shows up output that varies between runs, such as
  // anything that follows the order of a hashed container.
  auto second = GenerateFromFolder(RH_TEST_PLAN_DIR);
  ASSERT_TRUE(second.has_value());
  // Compared as a plain truth value, so a difference does not print the contents of the files.
  EXPECT_TRUE(first.files == second->files);
  for (const auto& [path, bytes] : first.files) {
    // Only paths the generator produces are looked up, so a leftover file on disk that it no
    // longer writes goes unnoticed here.
    auto onDisk = files::ReadAll(ContentFile(path));
    ASSERT_TRUE(onDisk.has_value()) << path;
    EXPECT_TRUE(*onDisk == bytes) << path << " is stale";
  }
}

TEST(WorldContent, TheThreeScenesAndThePoleTemplateLoadWithoutErrors) {
  Paths::SetContent(RH_TEST_CONTENT_DIR);
  InstallRuntime(true);
  // The game's registry and templates, as the game has them before its first scene.
  AppOptions options;
  options.headless = true;
  ASSERT_TRUE(game::InstallGame(options));
  std::string data = ::testing::TempDir() + "/world_scene_loads";
  // Starting from an empty data folder keeps saves from an earlier run out of the scenes.
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data);
  Paths::SetData(data);
  // Start, garage, town in turn, as a player reaches them: each scene works from its file alone.
  for (int index : {0, 1, 2}) {
    SCOPED_TRACE("scene " + std::to_string(index));
    // A new capture for each scene ties its messages to the scene named in the trace.
    LogCapture log;
    EXPECT_TRUE(SceneManager::LoadNow(index));
    EXPECT_GT(Scene::Current().objectCount(), 1u);
    // Running some frames lets errors from the first updates reach the log, and gives the start
    // screen time to move on to scene 1.
    for (int f = 0; f < 5; ++f) Engine::RunFrame(1.0f / 60);
    auto* spawner = GameObject::FindObjectOfType<game::spawn>();
    // The start screen has moved on to the garage by now.
    EXPECT_EQ(SceneManager::ActiveSceneIndex(), index == 0 ? 1 : index);
    EXPECT_NE(spawner, nullptr);
    if (spawner) {
      EXPECT_NE(spawner->lastcar.get(), nullptr) << "the car should stand in the scene";
    }
    if (index == 2) {
      ASSERT_NE(game::CamCar::Instance.get(), nullptr);
      EXPECT_EQ(game::CamCar::Instance->car.get(), spawner->lastcar.get());
    }
    for (const LogLine& l : log.Lines()) {
      // Warnings fail a scene as well as errors, whereas the pole template below is checked for
      // errors only.
      EXPECT_NE(l.level, LogLevel::Error) << l.text;
      EXPECT_NE(l.level, LogLevel::Warning) << l.text;
    }
    ASSERT_NE(GameObject::FindWithTag("MainCamera"), nullptr);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("MainCamera").size(), 1u);
    EXPECT_NE(GameObject::Find("Canvas"), nullptr);
  }
  LogCapture log;
  GameObject* pole = Templates::Get("stolb_brok");
  ASSERT_NE(pole, nullptr);
  EXPECT_NE(pole->transform().Find("light"), nullptr);
  for (const LogLine& l : log.Lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST(WorldContent, TheTownHoldsTheObjectsTheGameLooksFor) {
  Paths::SetContent(RH_TEST_CONTENT_DIR);
  ASSERT_TRUE(SceneManager::LoadNow(2));
  EXPECT_GE(GameObject::FindGameObjectsWithTag("stolb").size(), 50u);
  EXPECT_GE(GameObject::FindGameObjectsWithTag("barier").size(), 1u);
  // Warehouse windows sit two levels below the warehouse network, at two or more points.
  auto windows = GameObject::FindGameObjectsWithTag("Sklad");
  ASSERT_GE(windows.size(), 4u);
  // Windows that share a point count once, because the set is keyed by the name of the parent
  // object.
  std::set<std::string> points;
  for (GameObject* w : windows) {
    Transform* point = w->transform().parent();
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->parent(), nullptr);
    EXPECT_EQ(point->parent()->gameObject()->name(), "Sklads");
    points.insert(point->gameObject()->name());
  }
  EXPECT_GE(points.size(), 3u);
  for (const char* group : {"Zapravki", "STOs", "RepairStations"}) {
    GameObject* g = GameObject::Find(group);
    ASSERT_NE(g, nullptr) << group;
    EXPECT_GE(g->transform().childCount(), 2u) << group;
  }
  GameObject* start = GameObject::Find("StartPosition");
  ASSERT_NE(start, nullptr);
  // The same coordinates appear in the road network test of the start, so moving the start means
  // changing both.
  EXPECT_LT(glm::distance(start->transform().position(), Vec3(-404.5f, 0.2f, -1396.9f)), 0.001f);
  EXPECT_NE(GameObject::Find("Garage"), nullptr);
  EXPECT_NE(GameObject::Find("Sun"), nullptr);
  EXPECT_NE(GameObject::Find("TrafficLights"), nullptr);
}

TEST(WorldContent, PlacesListNamesObjectsOfTheTownScene) {
  json places = ReadContentJson("world/places.json");
  json scene = ReadContentJson("scenes/scene2.json");
  std::map<std::string, json> byPath;
  // Keyed by full path, as the places list refers to objects; children are included, and a
  // repeated path would keep only the last object.
  ForEachObject(scene["objects"], "", [&](const json& o, const std::string& p) { byPath[p] = o; });
  std::set<std::string> kinds;
  for (const json& p : places["places"]) {
    SCOPED_TRACE(p.dump());
    kinds.insert(p["kind"].get<std::string>());
    auto it = byPath.find(p["object"].get<std::string>());
    ASSERT_NE(it, byPath.end());
    // Compared as JSON without any tolerance, so both files must carry the same numbers.
    EXPECT_EQ(it->second["position"], p["position"]);
    // A place with a size is an area to drive into, so its object needs a box collider that is a
    // trigger and does not block the car.
    if (p.contains("size")) {
      const json* box = FindComponent(it->second, "BoxCollider");
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE((*box)["fields"]["isTrigger"].get<bool>());
    }
  }
  // Set equality fails for a missing kind and also for a new one, so adding a kind of place means
  // extending this list.
  EXPECT_EQ(kinds, (std::set<std::string>{"start", "garage", "warehouseWindow", "fuel", "repair", "repairStation"}));
}

TEST(WorldContent, GroundMaterialsAreWhereTheWheelsFindThem) {
  json scene = ReadContentJson("scenes/scene2.json");
  std::map<std::string, int> drivable;  // first material of renderers that also collide
  ForEachObject(scene["objects"], "", [&](const json& o, const std::string&) {
    const json* r = FindComponent(o, "MeshRenderer");
    // Only the first material is counted, and only on objects that can be both seen and driven on.
    if (r && FindComponent(o, "MeshCollider") && !(*r)["fields"]["materials"].empty())
      ++drivable[(*r)["fields"]["materials"][0].get<std::string>()];
  });
  for (const char* name : {"city01Grass", "grass", "GrassHillAlbedo", "sand", "obochina01"}) {
    SCOPED_TRACE(name);
    json m = ReadContentJson(std::string("materials/") + name + ".json");
    EXPECT_EQ(m.value("name", ""), name);
  }
  // Lawns and shoulders are meshes; the open country's grass and sand are the terrain's layers.
  for (const char* name : {"city01Grass", "grass", "obochina01"})
    EXPECT_GT(drivable[std::string("materials/") + name + ".json"], 0) << name;
  // Roads carry names of their own, so the wheels treat them as road.
  EXPECT_GT(drivable["materials/asphalt01.json"], 0);
  // operator[] gives 0 for a material no object uses, so its absence fails the check instead of
  // throwing.
  EXPECT_GT(drivable["materials/asphalt02.json"], 0);
}

// Height of the terrain grid at (x, z), split along the same diagonal as its mesh.
float GridHeight(const HeightGrid& g, Vec2 min, float cell, float x, float z) {
  float fx = (x - min.x) / cell, fz = (z - min.y) / cell;
  // The cell index stops at columns - 2 so that i + 1 still exists. With 3 columns, a point on the
  // far edge has fx = 2; i becomes 1 and the remainder 1, which gives the last column's height.
  auto i = static_cast<uint32_t>(std::clamp(std::floor(fx), 0.0f, static_cast<float>(g.columns - 2)));
  auto j = static_cast<uint32_t>(std::clamp(std::floor(fz), 0.0f, static_cast<float>(g.rows - 2)));
  fx -= static_cast<float>(i);
  fz -= static_cast<float>(j);
  float h00 = g.At(i, j), h10 = g.At(i + 1, j), h01 = g.At(i, j + 1), h11 = g.At(i + 1, j + 1);
  // Each cell is two triangles that share the diagonal from h00 to h11. With h00 = 0, h10 = 1, h11
  // = 3, fx = 0.5 and fz = 0.25, the first branch gives 0.5 * 1 + 0.25 * 2 = 1.
  return fx >= fz ? h00 + fx * (h10 - h00) + fz * (h11 - h10) : h00 + fz * (h01 - h00) + fx * (h11 - h01);
}

TEST(WorldContent, TerrainStaysUnderEveryRoadAndTheWorldFitsTheMinimap) {
  json mm = ReadContentJson("world/minimap.json");
  Vec2 lo(mm["min"][0].get<float>(), mm["min"][1].get<float>()), hi(mm["max"][0].get<float>(), mm["max"][1].get<float>());
  EXPECT_FLOAT_EQ(mm["sizex"].get<float>(), hi.x - lo.x);
  EXPECT_FLOAT_EQ(mm["nullpos"][0].get<float>(), (lo.x + hi.x) / 2);
  // nullpos is a 3D point, so its index 2 is z, which the 2D corners hold in y.
  EXPECT_FLOAT_EQ(mm["nullpos"][2].get<float>(), (lo.y + hi.y) / 2);
  auto grid = HeightGrid::Load(ContentFile("terrain/world.height"));
  ASSERT_TRUE(grid.has_value());
  // Columns are grid points, one more than the cells between them. The size is taken along x and
  // used for z too, so the cells must be square.
  float cell = (hi.x - lo.x) / static_cast<float>(grid->columns - 1);
  for (const Lane& l : testing::Network().lanes)
    for (const Vec3& p : Densify(l.points, 2)) {
      // Lanes are filled in with closer points first, because terrain could rise through the road
      // between two widely spaced ones. The ground must stay more than 8 cm below. A fatal check
      // stops at the first bad point instead of reporting thousands.
      ASSERT_LT(GridHeight(*grid, lo, cell, p.x, p.z), p.y - 0.08f) << "lane " << l.id << " at " << p.x << ", " << p.z;
    }
  // Every mesh of the town lies inside the minimap's extent.
  json scene = ReadContentJson("scenes/scene2.json");
  std::set<std::string> meshes;
  ForEachObject(scene["objects"], "", [&](const json& o, const std::string&) {
    // Objects at the origin have mesh vertices already in world coordinates, so their bounds can
    // be compared with the map directly. Meshes placed elsewhere are left out.
    if (const json* f = FindComponent(o, "MeshFilter"); f && o["position"] == json::array({0, 0, 0}))
      meshes.insert((*f)["fields"]["mesh"].get<std::string>());
  });
  ASSERT_GT(meshes.size(), 50u);
  for (const std::string& m : meshes) {
    // Names with this prefix are not mesh files in the content folder, so there is nothing to
    // load.
    if (m.rfind("primitive:", 0) == 0) continue;
    auto mesh = MeshData::Load(ContentFile(m));
    ASSERT_TRUE(mesh.has_value()) << m;
    Vec3 mn, mx;
    mesh->Bounds(&mn, &mx);
    EXPECT_TRUE(mn.x >= lo.x && mn.z >= lo.y && mx.x <= hi.x && mx.z <= hi.y) << m;
  }
}

// The generator refuses to write a component type or field that the game's registry lacks.
TEST(WorldContent, ComponentsAreCheckedAgainstTheGameRegistry) {
  // The check looks types and fields up in the game's registry, which must therefore be filled
  // first.
  game::RegisterGameComponents();
  EXPECT_TRUE(CheckComponents(Generated()).empty());
  Content bad;
  bad.PutJson("scenes/scene9.json",
              {{"objects",
                {{{"name", "A"},
                  {"components", {{{"type", "spawn"}, {"fields", {{"cam", "A"}, {"camera", "A"}}}}}},
                  {"children", {{{"name", "B"}, {"components", {{{"type", "NoSuchThing"}}}}}}}}}}});
  bad.PutJson("templates/t.json", {{"template", {{"name", "T"}, {"components", {{{"type", "Money"}, {"fields", {{"money", 1}}}}}}}}});
  auto problems = CheckComponents(bad);
  // "cam" is a known field and raises nothing; the other three mistakes each give one problem. The
  // count is fatal because the lines below index the list, and they also fix its order: parent
  // before child, scene before template.
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("spawn has no field \"camera\""), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("/objects/0/children/0/components/0: unknown component type \"NoSuchThing\""), std::string::npos) << problems[1];
  EXPECT_NE(problems[2].find("templates/t.json: /template/components/0: Money has no field \"money\""), std::string::npos) << problems[2];
}

}  // namespace
}  // namespace rh::world
