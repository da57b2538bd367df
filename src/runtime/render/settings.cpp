/*
 * Holds the render defaults and the quality state. Most quality getters read the row of a
 * six-level table that the current level picks, while the shadow switch, LOD bias, frame rate and
 * vsync sit in one shared struct that setters change. Software rendering limits some table values
 * as they are read. A scene's settings component copies its fields over the global ones in Awake,
 * so Reset has to run before that.
 */
#include <algorithm>

#include "runtime/render/light.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/gpu.h"

namespace rh {

void RenderSettings::Reset() {
  ambientLight = Color(0.2f, 0.2f, 0.22f, 1);
  fog = false;
  fogColor = Color(0.5f, 0.5f, 0.5f, 1);
  fogDensity = 0.01f;
  skybox = nullptr;
  sun = nullptr;
}

namespace {
struct Level {
  bool shadows;
  int shadowMap;
  float shadowDistance, resolution;
  int msaa;
  float drawDistance;
  int lamps;
};
constexpr Level kLevels[6] = {
    {false, 0, 0, 0.6f, 0, 200, 0},     {false, 0, 0, 0.8f, 0, 300, 2},
    {true, 1024, 40, 1.0f, 0, 450, 2},  {true, 2048, 60, 1.0f, 2, 600, 4},
    {true, 2048, 80, 1.0f, 4, 800, 4},  {true, 4096, 120, 1.0f, 8, 1200, 4},
};
struct Quality {
  int level = 3;
  bool shadows = kLevels[3].shadows;
  float lodBias = 1;
  int targetFps = -1;
  bool vsync = true;
} q;
}  // namespace

int QualitySettings::GetQualityLevel() { return q.level; }
void QualitySettings::SetQualityLevel(int level) {
  q.level = std::clamp(level, 0, 5);
  // Replaces an earlier SetShadows choice: moving to level 2 turns shadows back on.
  q.shadows = kLevels[q.level].shadows;
}
// Both must agree: levels 0 and 1 have no shadows, so SetShadows(true) there still reads false.
bool QualitySettings::shadows() { return q.shadows && kLevels[q.level].shadows; }
void QualitySettings::SetShadows(bool on) { q.shadows = on; }
int QualitySettings::shadowMapSize() {
  int s = kLevels[q.level].shadowMap;
  // In software, level 3's 2048 becomes 1024, while level 0 keeps 0.
  return gpu::Software() ? std::min(s, 1024) : s;
}
float QualitySettings::shadowDistance() { return kLevels[q.level].shadowDistance; }
float QualitySettings::resolutionScale() { return kLevels[q.level].resolution; }
int QualitySettings::antiAliasing() { return gpu::Software() ? 0 : kLevels[q.level].msaa; }
float QualitySettings::drawDistance() { return kLevels[q.level].drawDistance; }
int QualitySettings::pixelLightCount() { return kLevels[q.level].lamps; }
float QualitySettings::lodBias() { return q.lodBias; }
void QualitySettings::SetLodBias(float b) { q.lodBias = std::max(0.01f, b); }
int QualitySettings::targetFrameRate() { return q.targetFps; }
// Zero and every negative rate are stored as -1.
void QualitySettings::SetTargetFrameRate(int fps) { q.targetFps = fps <= 0 ? -1 : fps; }
bool QualitySettings::vSync() { return q.vsync; }
void QualitySettings::SetVSync(bool on) { q.vsync = on; }
void QualitySettings::UseSoftwareDefaults(bool software) {
  gpu::SetSoftware(software);
  SetQualityLevel(software ? 1 : 3);
}

}  // namespace rh

#include "runtime/render/scene_render_settings.h"

namespace rh {
void SceneRenderSettings::Awake() {
  RenderSettings::ambientLight = ambientLight;
  RenderSettings::fog = fog;
  RenderSettings::fogColor = fogColor;
  RenderSettings::fogDensity = fogDensity;
  RenderSettings::skybox = skybox.empty() ? nullptr : Material::Load(skybox);
  // An unset sun leaves the global one as it was; the other fields are overwritten regardless.
  if (sun) RenderSettings::sun = sun.get();
}
}  // namespace rh
