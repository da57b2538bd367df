#pragma once
// Renderer-internal: which build of the surface shader a draw uses. Everything a draw knows
// before it starts (its mode, how many lights reach it, whether it takes the shadow map, a
// texture, a reflection and fog) picks one variant, compiled on first use; the per-pixel
// branches on those uniforms are left out of it.
#include <cstdint>
#include <string>

namespace rh {

struct SurfaceVariant {
  int mode = 0;    // 0 lit, 1 unlit, 2 emissive, 3 particle
  int lights = 0;  // 0 to 4 point and spot lights
  bool shadow = false, texture = false, reflect = false, fog = false;

  static constexpr int kMaxLights = 4;
  static constexpr uint32_t kKeyCount = 1u << 9;

  // Lights, shadow and reflection only touch the lit mode: the other modes drop them, so they
  // share one variant each.
  SurfaceVariant Normalized() const;
  // A distinct number below kKeyCount for each normalized variant.
  uint32_t Key() const;
  // The fragment shader: the #version line, this variant's defines, the shared body.
  std::string FragmentSource() const;
};

// The fragment shader that branches per pixel on all of those uniforms.
std::string BranchingSurfaceSource();

// Tests: draw every surface with the branching shader instead of the variants (off by default).
void UseBranchingSurfaceShader(bool on);
bool UsingBranchingSurfaceShader();

}  // namespace rh
