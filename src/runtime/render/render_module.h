#pragma once
// The renderer's place in the frame. InstallRender registers "MeshFilter", "MeshRenderer",
// "Terrain", "WaterSurface", "Light", "Camera", "ParticleSystem", "LensFlare" and "RenderSettings" (a scene's lighting) and adds the render system, which draws
// every enabled camera at the frame's Render step. With `headless` (or without a current GL
// context) nothing is drawn, but cameras still run their before/after-render callbacks,
// particles still simulate. Static batches are built on the first drawn frame after a scene
// load (RebuildStaticBatches builds them on demand, headless too).
// Idempotent; call again after Engine::ResetForTests().
#include <cstdint>

namespace rh {

void InstallRender(bool headless);
void RegisterRenderComponents();

// What the last frame drew (all cameras).
struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int cameras = 0;
  int staticBatches = 0;   // merged static meshes in the scene
  int batchedRenderers = 0;
  int shadowCasters = 0;
  int skyPassesShared = 0;  // sky cameras' passes drawn only where the camera over them left room
};
const RenderStats& LastRenderStats();

// Merges static renderers now (done by itself on the first frame after each scene load).
void RebuildStaticBatches();

// A camera clearing with the sky and a depth-only camera drawn next over the same part of the
// screen are drawn together: the first camera's pass fills only the pixels that the second one's
// opaque surfaces leave, then the second one's blended surfaces, particles and flares go over
// it; the picture is that of the one drawn after the other. Tests and benches: `on` draws them
// one after the other instead (off by default).
void DrawSkyCameraFirst(bool on);

// The 3D frame goes to an offscreen buffer (for resolution scale and MSAA) and is copied to the
// window at the end of the Render step; the GUI draws over it. The window loop tells it the
// drawable size. No-op headless.
void SetRenderTargetSize(int width, int height);

}  // namespace rh
