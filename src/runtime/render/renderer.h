#pragma once
// Renderer-internal: the GL side of drawing cameras, and the merged static geometry.
#include <memory>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/render_module.h"

namespace rh {

class Camera;
class MeshRenderer;
class RenderTexture;

// Static geometry of one material in one cell of the world, merged into one mesh.
struct StaticBatch {
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
  int layer = 0;
  bool castShadows = true, receiveShadows = true;
  Vec3 center{0};
  float radius = 0;
  Vec3 lo{0}, hi{0};  // the box of the merged meshes (world space)
};

struct StaticBatchSource {
  Ref<MeshRenderer> renderer;
  uint64_t transformVersion = 0;
  uint64_t materialsVersion = 0;
  bool wasActive = true;
};

// Plans and holds the scene's static batches (pure CPU; the meshes upload when drawn).
class StaticBatches {
 public:
  void Rebuild();
  void Clear();
  // True if a source went away, moved or changed materials (then Rebuild).
  bool Stale() const;
  const std::vector<StaticBatch>& batches() const { return batches_; }
  int sourceCount() const { return static_cast<int>(sources_.size()); }
  bool built() const { return built_; }

 private:
  std::vector<StaticBatch> batches_;
  std::vector<StaticBatchSource> sources_;
  bool built_ = false;
};

class GlRenderer {
 public:
  GlRenderer();
  ~GlRenderer();
  bool Init();
  void SetTargetSize(int w, int h);
  // Called at the start of the Render step.
  void BeginFrame(StaticBatches* batches);
  void DrawCamera(Camera* cam, RenderTexture* target, int face);
  // `sky` (clearing with the sky) renders next and then `over` (clearing depth only) into the
  // same screen viewport: the sky's pass waits for `over`'s opaque surfaces and fills only what
  // they leave. EndSkyOver draws whatever still waits.
  void BeginSkyOver(Camera* sky, Camera* over);
  void EndSkyOver();
  // Copies the 3D frame to the window's framebuffer.
  void Present();
  RenderStats& stats();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rh
