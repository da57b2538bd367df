#pragma once
// A car's tuning and shape, apart from its running state: powertrain, wheels with their friction
// curves, body and cab sizes, lamp, camera and exhaust places, camera distances. One JSON file per
// car in data/cars ("car0.json" .. "car2.json"); the templates are built from these at start-up.
//
// File layout (every key optional; a missing key keeps the built-in value, a key of the wrong
// kind is reported and ignored):
//   {"name": "car0",
//    "engine": {"autogear": true, "gearRatio": [R, N, 1st, ...], "mainPairValue": 1,
//               "torqueCurve": [[rpm, multiplier], ...], "mot": 50, "brk": 40, ...
//               (every field of powertrain_settings by its name)},
//    "body": {"size": [w, h, l], "center": [x, y, z], "cab": [w, h, l], "cabCenter": [...],
//             "centerOfMass": [x, y, z], "paint1": [r, g, b], "paint2": [r, g, b],
//             "dmgval": 0.2, "exhaust": [x, y, z]},
//    "wheelDefaults": {wheel fields},
//    "wheels": [{"name": "FL", "position": [x, y, z], "radius": 0.4, "width": 0.25,
//                "suspensionDistance": 0.2, "spring": 20000, "damper": 2000,
//                "targetPosition": 0.5, "mass": 20, "povorot": true, "privod": false,
//                "tormoz": true, "ruchn": false, "rightleft": false, "frict": 1,
//                "forwardFriction": {"extremumSlip":..,"extremumValue":..,"asymptoteSlip":..,
//                                    "asymptoteValue":..,"stiffness":..},
//                "sidewaysFriction": {...}}, ...],
//    "camera": {"distanceManual": 6, "distanceAuto": 7, "camcar4": [x, y, z] (cab eye),
//               "camcar5": [...], "camcar6": [...]}}
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/vehicle/powertrain.h"
#include "runtime/core/math.h"

namespace rh::game {

// Wheels a car file may give (more are left out with a warning).
inline constexpr size_t kMaxWheels = 16;

struct friction_curve {
  float extremumSlip = 0.4f, extremumValue = 1.0f;
  float asymptoteSlip = 0.8f, asymptoteValue = 0.5f;
  float stiffness = 1.0f;
};

struct wheel_settings {
  std::string name = "wheel";
  Vec3 position{0};          // local to the body, metres
  float radius = 0.4f;       // metres
  float width = 0.25f;       // metres (model only)
  float mass = 20;           // kilograms
  float suspensionDistance = 0.2f;  // metres
  float spring = 20000;      // newtons per metre
  float damper = 2000;       // newton-seconds per metre
  float targetPosition = 0.5f;
  bool povorot = false, privod = false, tormoz = true, ruchn = false, rightleft = false;
  float frict = 1;           // base friction stiffness
  friction_curve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  friction_curve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
};

struct car_settings {
  std::string name = "car";
  powertrain_settings engine;
  std::vector<wheel_settings> wheels;
  Vec3 bodySize{1.9f, 1.0f, 4.6f};
  Vec3 bodyCenter{0, 0.75f, 0};
  Vec3 cabSize{1.8f, 0.9f, 1.6f};
  Vec3 cabCenter{0, 1.6f, 1.0f};
  Vec3 centerOfMass{0, 0.3f, 0};
  Color paint1{0.1f, 0.4f, 0.7f, 1};
  Color paint2{0.75f, 0.75f, 0.75f, 1};
  float dmgval = 0.2f;
  Vec3 exhaust{0.6f, 0.35f, -2.35f};
  float distanceManual = 6;  // chase view distance, metres
  float distanceAuto = 7;    // orbit view distance, metres
  Vec3 camcar4{-0.4f, 1.75f, 0.9f};  // driver's eye (cab view)
  Vec3 camcar5{0, 2.8f, -7};         // high behind
  Vec3 camcar6{0, 0.9f, 3.2f};       // bumper
};

// A plain four-wheeled car with rear drive: what a car gets where its file says nothing.
car_settings DefaultCarSettings();

// Reads a car file's JSON over `out`; warnings name `where`. False when `doc` is not an object.
bool ReadCarSettings(const nlohmann::json& doc, const std::string& where, car_settings& out);

// Loads a car file; a missing or damaged file logs an error and gives DefaultCarSettings().
car_settings LoadCarFile(const std::string& path);

}  // namespace rh::game
