/*
 * Turns a draw's traits into a small key and into shader text. Both normalize first, so variants
 * with equal keys yield the same source.
 */
#include "runtime/render/surface_variant.h"

#include <algorithm>

#include "runtime/render/shaders.h"

namespace rh {

namespace {
bool gBranching = false;
constexpr const char* kVersion = "#version 330 core\n";
}  // namespace

SurfaceVariant SurfaceVariant::Normalized() const {
  SurfaceVariant v = *this;
  v.mode = std::clamp(v.mode, 0, 3);
  v.lights = std::clamp(v.lights, 0, kMaxLights);
  if (v.mode != 0) v.lights = 0, v.shadow = v.reflect = false;
  return v;
}

uint32_t SurfaceVariant::Key() const {
  SurfaceVariant v = Normalized();
  // Mode takes bits 0-1, lights bits 2-4 and each flag one bit from 5 up; mode 0 with 2 lights and
  // shadow gives 8 + 32 = 40.
  return static_cast<uint32_t>(v.mode) | static_cast<uint32_t>(v.lights) << 2 |
         static_cast<uint32_t>(v.shadow) << 5 | static_cast<uint32_t>(v.texture) << 6 |
         static_cast<uint32_t>(v.reflect) << 7 | static_cast<uint32_t>(v.fog) << 8;
}

std::string SurfaceVariant::FragmentSource() const {
  SurfaceVariant v = Normalized();
  std::string s = kVersion;
  // The defines go after the #version line, which GLSL wants first, and before the body, whose
  // #ifdefs test them.
  s += "#define MODE " + std::to_string(v.mode) + "\n";
  s += "#define LIGHTS " + std::to_string(v.lights) + "\n";
  s += "#define SHADOW " + std::to_string(v.shadow ? 1 : 0) + "\n";
  s += "#define HAS_TEX " + std::to_string(v.texture ? 1 : 0) + "\n";
  s += "#define REFLECT " + std::to_string(v.reflect ? 1 : 0) + "\n";
  s += "#define FOG " + std::to_string(v.fog ? 1 : 0) + "\n";
  return s + shaders::kSurfaceFsBody;
}

std::string BranchingSurfaceSource() { return std::string(kVersion) + shaders::kSurfaceFsBody; }

void UseBranchingSurfaceShader(bool on) { gBranching = on; }
bool UsingBranchingSurfaceShader() { return gBranching; }

}  // namespace rh
