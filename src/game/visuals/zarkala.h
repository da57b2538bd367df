#pragma once
// A rear-view mirror camera: disabled so that it renders only when asked, refreshed every
// `count` + 1 frames, and rendered cheaply: without shadows and at half the detail, both
// restored right after.
#include <cstdint>

#include "runtime/core/component.h"

namespace rh {
class Camera;
}

namespace rh::game {

class zarkala : public Behaviour<zarkala> {
 public:
  Camera* thiscam = nullptr;  // the mirror camera on the same object
  int32_t count = 0;          // frames skipped between two renders
  int32_t nowcount = 0;       // frames since the last render
  bool shad = false;          // the shadow setting saved around the render
  float lod = 1;              // the detail bias saved around the render
  int64_t renders = 0;        // renders since it was made

  static constexpr float kMirrorLodBias = 0.5f;

  void Start() override;
  void LateUpdate() override;
  // Renders the mirror now, without shadows and at the mirror's detail, then restores both.
  void RenderMirror();
  const char* TypeName() const override { return "zarkala"; }
};

}  // namespace rh::game
