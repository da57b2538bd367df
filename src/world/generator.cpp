/*
 * Turns a plan into the complete set of content files and writes them to disk. Generate builds up
 * one World step by step, from road network to places, layout, terrain, towns, roads and nature,
 * and then derives the files from it. The steps share that World, so their order matters. Scene
 * documents gather in a SceneDocs that is written into the content once, after the last scene
 * step.
 */
#include "world/generator.h"

#include "world/car_meshes.h"

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "world/minimap.h"
#include "world/network_builder.h"
#include "world/scenes.h"
#include "world/image.h"
#include "world/world.h"

namespace rh::world {

World::World(const Plan& p) : plan(p), geo(p.terrain.min, kChunkSize) {}

// The salt gives callers separate random streams for the same pair of numbers. The result lies in
// 0..1, with 1 excluded.
float Rand01(uint32_t a, uint32_t b, uint32_t salt) {
  return Hash01(static_cast<int>(a), static_cast<int>(b), salt * 7919u + 17u);
}

std::optional<Content> Generate(const Plan& plan) {
  auto net = BuildRoadNetwork(plan);
  if (!net) return std::nullopt;
  World w(plan);
  w.net = std::move(*net);
  for (const PlacePlan& p : plan.places) {
    // Only start places are taken over here; other kinds are passed by.
    if (p.kind != "start") continue;
    if (!p.position) {
      Log::Error("World plan: the start place needs a position");
      return std::nullopt;
    }
    Place s;
    s.kind = "start";
    s.name = p.name;
    s.town = "Maintown";
    s.position = *p.position;
    s.yaw = p.rotation.y;
    s.object = p.name;
    w.places.push_back(s);
  }
  if (!LayOutTowns(w) || !LayOutLots(w)) return std::nullopt;
  ShapeTerrain(w);
  if (!BuildTowns(w)) return std::nullopt;
  BuildRoads(w);
  BuildNature(w);

  // No step from here on can end the run early, so a plan that fails above yields no partial
  // content.
  Content out;
  AddMaterials(out);
  AddTextures(out);
  AddPropMeshes(out);
  AddMinimap(w, out);
  SceneDocs scenes;
  AddTownScene(w, {plan.cameraManual, plan.cameraOrbit}, scenes, out);
  AddGarageScene(scenes);
  AddStartScene(scenes);
  AddPoleTemplate(out);  // before the subsystems, which may add to it
  AddCargoScenes(w, scenes, out);
  AddTrafficScenes(w, scenes, out);
  AddEnvironmentScenes(w, scenes, out);
  AddMenuScenes(w, scenes, out);
  AddPaintScenes(w, scenes, out);
  AddNetworkScenes(w, scenes, out);
  WriteScenes(scenes, out);
  AddPlacesList(w, out);
  out.PutJson("world/roads.json", w.net.ToJson());
  out.Put("terrain/world.height", w.terrain->Grid().Serialize());
  return out;
}

std::optional<Content> GenerateFromFolder(const std::string& planFolder) {
  auto plan = LoadPlan(planFolder);
  if (!plan) return std::nullopt;
  auto content = Generate(*plan);
  // Car meshes come from a "cars" folder beside the plan folder, so content made by Generate alone
  // lacks them.
  if (content) AddCarMeshes(*content, files::Join(planFolder, "../cars"));
  return content;
}

// Stops at the first failure and keeps what was already written; a second run skips those files.
// Files on disk that the content no longer names are not removed.
bool WriteContent(const Content& content, const std::string& folder) {
  for (const auto& [path, bytes] : content.files) {
    std::string full = files::Join(folder, path);
    auto old = files::ReadAll(full);
    if (old && *old == bytes) continue;
    std::string dir = full.substr(0, full.find_last_of('/'));
    if (!files::MakeDirectories(dir) || !files::WriteAtomic(full, bytes)) {
      Log::Error("World generator: cannot write " + full);
      return false;
    }
  }
  return true;
}

}  // namespace rh::world
