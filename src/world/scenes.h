#pragma once
// Scene files: 0 the start screen (a camera and the interface canvas; the loading pictures are
// textures/load_eng.png and textures/load_rus.png), 1 the garage (a lit room, the display spot
// "CarSpawn", the orbit camera "CameraPivot/MainCamera", the canvas), 2 the town (sun, main
// camera with the sky dome, canvas, the chunked world geometry, poles tagged "stolb", guard
// rails tagged "barier", traffic-light heads, and the places). Also the breakable pole template
// "stolb_brok" and "world/places.json".
#include "world/content.h"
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

void AddTownScene(const World& w, const CameraDistances& cams, Content& out);
void AddGarageScene(Content& out);
void AddStartScene(Content& out);
void AddPoleTemplate(Content& out);
// "world/places.json": { "version": 1, "towns": [...], "places": [ { "name", "kind"
// (warehouseWindow | fuel | repair | repairStation | garage | start), "town", "townIndex",
// "point", "window" (warehouse windows), "position", "rotation" (Euler degrees), "size" (trigger
// volumes, centred 0.5 size.y above the position), "object" (its path in scene 2) } ] }
void AddPlacesList(const World& w, Content& out);

}  // namespace rh::world
