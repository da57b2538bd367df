#pragma once
// The player's trucks as meshes: from each car file in data/cars (body, cab and wheel sizes, the
// driver's eye, and a short "look" description) the generator builds one mesh per car part and a
// look file that tells the car template which object draws which mesh with which materials, and
// where the moving parts (steering wheel, gauge needles, telltales, mirrors) sit.
//
// Look description in a car file (lengths in metres, in the car's frame: x right, y up, z forward):
//   "look": {"kind": "pickup" | "van" | "box",
//            "width": half width of the cab, "skirt": half width of the lower body,
//            "low": lower edge of the body panels, "sill": cab floor and top of the lower panels,
//            "nose": [front z, top y of the front face], "screen": [z, y] of the windscreen base,
//            "roof": [z of the roof's front edge, roof y], "cabRear": z of the cab's back,
//            "bPillar": z of the door window's rear edge, "quarterGlass": a window behind the
//            door, "rearGlass": a window in the back, "stripe": [y0, y1] second colour band
//            (optional), "bedTop": top of the pickup bed's walls, "box": [z0, z1, y0, y1] the
//            cargo box, "bumper": [y0, y1], "headLamp": [x, y, w, h], "rearLamp": [x, y, w, h]
//            (the brake lens; indicator above it, reverse lamp below), "mirror": [x, y, z] the
//            glass centre, "mirrorSize": [w, h] the housing}
//
// Files, for car N:
//   meshes/cars/carN_<part>.mesh  body (sub-meshes: body1, body2, trim, glass), wheel, rul, needle,
//                                 telltale, mirror glass and each lamp's lit look
//   cars/carN_look.json           {"parts": [{"objects": [paths below the car root, "." the root],
//                                  "mesh", "materials", "castShadows", "cullDistance"}],
//                                  "mounts": {object path: {"position", "rotation"}}}
//   materials/body1.json, materials/body2.json  the two paint materials every player car shares
//   materials/cars/*.json         trim (tinted by vertex colours), glass, lamps, mirror
//
// The painted outside, the lining, the dashboard and the unlit lamps share the body's renderer,
// so a car in the chase view is its four body sub-meshes and four wheels; the cab's moving parts
// and the mirror glass have a cull distance, and only lit lamps draw on their own.
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/mesh_data.h"
#include "world/content.h"

namespace rh::world {

struct CarWheel {
  std::string name;
  Vec3 position{0};  // mount, local to the body
  float radius = 0.35f, width = 0.22f, suspension = 0.2f;
  // The wheel model's centre (it hangs half the suspension travel below the mount).
  Vec3 Centre() const { return position - Vec3(0, suspension * 0.5f, 0); }
  float Ground() const { return Centre().y - radius; }
};

struct CarLook {
  std::string name;  // "car0"
  std::string kind = "pickup";
  Vec3 bodySize{1.9f, 1, 4.8f}, bodyCenter{0, 0.85f, 0}, cabSize{1.86f, 1, 1.7f}, cabCenter{0, 1.85f, 1.15f};
  Vec3 eye{-0.42f, 2, 0.95f};
  Vec3 exhaust{0.6f, 0.35f, -2.45f};
  std::vector<CarWheel> wheels;
  float width = 0.86f, skirt = 0.93f, low = 0.38f, sill = 0.85f;
  Vec2 nose{2.4f, 1.25f}, screen{2.0f, 1.47f}, roof{1.55f, 2.3f};
  float cabRear = 0.3f, bPillar = 0.75f;
  bool quarterGlass = false, rearGlass = true;
  std::optional<Vec2> stripe;
  float bedTop = 1.3f;
  Vec4 box{-3.5f, 0.95f, 0.98f, 2.28f};  // z0, z1, y0, y1
  Vec2 bumper{0.38f, 0.58f};
  Vec4 headLamp{0.66f, 1.05f, 0.3f, 0.16f}, rearLamp{0.8f, 1.05f, 0.14f, 0.18f};  // x, y, w, h
  Vec3 mirror{0.95f, 1.6f, 1.85f};
  Vec2 mirrorSize{0.1f, 0.15f};

  // The box that holds both colliders (the body and the cab), in the car's frame.
  Vec3 ColliderMin() const;
  Vec3 ColliderMax() const;
  float Rear() const { return bodyCenter.z - bodySize.z * 0.5f; }
};

// Reads a car file; nullopt after logging when it cannot be read or lacks body or wheels.
// Missing "look" entries keep their defaults.
std::optional<CarLook> LoadCarLook(const std::string& carFile);

struct CarPart {
  std::string file;                  // "meshes/cars/car0_body.mesh"
  std::vector<std::string> objects;  // paths below the car root that draw it ("." the root)
  std::vector<std::string> materials;
  bool castShadows = false;
  float cullDistance = 0;  // metres from the camera beyond which it is not drawn; 0 always drawn
  MeshData mesh;           // in the frame of its objects
};

struct CarMount {
  std::string object;  // path below the car root
  Vec3 position{0}, rotation{0};  // local to the object's parent (the root or the cab at the root)
};

struct CarMeshes {
  std::vector<CarPart> parts;
  std::vector<CarMount> mounts;
  // The closed outer skin of the cab (painted faces and windows), for checks.
  MeshData cabShell;
  const CarPart* Part(const std::string& object) const;
  const CarMount* Mount(const std::string& object) const;
};

CarMeshes BuildCarMeshes(const CarLook& look);

// The look file's JSON for built meshes.
ojson CarLookJson(const CarMeshes& car);

// Builds and puts every player car's meshes, look file and the materials they use, from the car
// files car0.json, car1.json, ... in `carsFolder` (stops at the first missing number); a car file
// that cannot be read is logged and skipped.
void AddCarMeshes(Content& out, const std::string& carsFolder);

}  // namespace rh::world
