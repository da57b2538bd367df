#pragma once
// Scene files: 0 the start screen (a camera and the interface canvas; the loading pictures are
// textures/load_eng.png and textures/load_rus.png), 1 the garage (a lit room, the display spot
// "CarSpawn", the orbit camera "CameraPivot/MainCamera", the canvas), 2 the town (sun, main
// camera with the sky dome, canvas, the chunked world geometry, poles tagged "stolb", guard
// rails tagged "barier", traffic-light heads, and the places). Also the breakable pole template
// "stolb_brok" and "world/places.json".
#include "world/content.h"
#include "world/json_out.h"
#include "world/world.h"

#include <vector>

namespace rh::world {

// Chase-camera distances per car number (metres): behind the car in the chase view, and from it
// in the orbit view; from the car files, empty when there are none.
struct CameraDistances {
  std::vector<float> manual, orbit;
};
// Tilt smoothing of the steering and the camera roll.
inline constexpr float kTiltSmoothing = 0.2f;

// The three scenes' object lists while the generator builds them: the base scenes first, then
// each subsystem adds its objects and components in a file of its own (scene_<subsystem>.cpp),
// then they are written as scenes/scene0.json to scene2.json.
struct SceneDocs {
  ojson start = ojson::array();
  ojson garage = ojson::array();
  ojson town = ojson::array();
};

void AddTownScene(const World& w, const CameraDistances& cams, SceneDocs& scenes, Content& out);
void AddGarageScene(SceneDocs& scenes);
void AddStartScene(SceneDocs& scenes);
void WriteScenes(SceneDocs& scenes, Content& out);

// What each subsystem adds to the scenes and templates (one file each, so they grow apart).
void AddCargoScenes(const World& w, SceneDocs& scenes, Content& out);        // warehouses, orders, fuel, repair, minimap
void AddTrafficScenes(const World& w, SceneDocs& scenes, Content& out);      // lane waypoints, traffic cars, lights
void AddEnvironmentScenes(const World& w, SceneDocs& scenes, Content& out);  // sky, day and night, water, reflections
void AddMenuScenes(const World& w, SceneDocs& scenes, Content& out);         // start screen, garage menu, pause menu
void AddPaintScenes(const World& w, SceneDocs& scenes, Content& out);        // garage paint, orbit camera, mirrors
void AddNetworkScenes(const World& w, SceneDocs& scenes, Content& out);      // network play
void AddPoleTemplate(Content& out);
// "world/places.json": { "version": 1, "towns": [...], "places": [ { "name", "kind"
// (warehouseWindow | fuel | repair | repairStation | garage | start), "town", "townIndex",
// "point", "window" (warehouse windows), "position", "rotation" (Euler degrees), "size" (trigger
// volumes, centred 0.5 size.y above the position), "object" (its path in scene 2) } ] }
void AddPlacesList(const World& w, Content& out);

}  // namespace rh::world
