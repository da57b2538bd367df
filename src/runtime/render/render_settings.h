#pragma once
// Scene-wide lighting and the quality switches.
#include <memory>

#include "runtime/core/math.h"
#include "runtime/core/object.h"
#include "runtime/render/material.h"

namespace rh {

class Light;

// Ambient light, fog and sky of the scene. Reset to these defaults when a scene loads.
struct RenderSettings {
  static inline Color ambientLight{0.2f, 0.2f, 0.22f, 1};
  static inline bool fog = false;
  static inline Color fogColor{0.5f, 0.5f, 0.5f, 1};
  // Exponential squared: visibility = exp(-(density * distance)^2).
  static inline float fogDensity = 0.01f;
  static inline std::shared_ptr<Material> skybox;  // "sky" shader; nullptr: background colour
  static inline Ref<Light> sun;                    // else the brightest directional light
  static void Reset();
};

// Six quality levels, 0 "Fastest" to 5 "Fantastic":
//
//   level  shadows  shadow map  shadow distance  resolution  MSAA  draw distance  lamps
//   0      off      -           -                0.6         off   200 m          0
//   1      off      -           -                0.8         off   300 m          2
//   2      on       1024        40 m             1.0         off   450 m          2
//   3      on       2048        60 m             1.0         2x    600 m          4
//   4      on       2048        80 m             1.0         4x    800 m          4
//   5      on       4096        120 m            1.0         8x    1200 m         4
//
// On a software rasteriser (llvmpipe) MSAA stays off and shadow maps are at most 1024, and the
// start level is 1 instead of 3.
class QualitySettings {
 public:
  static int GetQualityLevel();
  // Clamped to 0..5.
  static void SetQualityLevel(int level);
  // The level's values; mirrors switch shadows off around their render and restore them.
  static bool shadows();
  static void SetShadows(bool on);
  static int shadowMapSize();
  static float shadowDistance();
  static float resolutionScale();
  static int antiAliasing();
  static float drawDistance();
  static int pixelLightCount();
  // Multiplies the draw distance (mirrors use 0.5).
  static float lodBias();
  static void SetLodBias(float bias);

  // Frames per second the window loop aims for (-1: as fast as vsync allows).
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  static bool vSync();
  static void SetVSync(bool on);

  // The renderer calls it once it knows the GPU.
  static void UseSoftwareDefaults(bool software);
};

}  // namespace rh
