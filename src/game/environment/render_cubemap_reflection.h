#pragma once
// Keeps a reflection cube map of the surroundings for the shiny materials ("_Cube") of this
// object and its children, at a cost set by the reflection option:
//
//   reflect  cubemapSize  farClip  oneFacePerFrame  time (s between full renders)
//   0        64           50       false            10000
//   1        128          100      false            10000
//   2        128          75       true             0.001
//   3        256          110      true             0.001
//   4        512          150      true             0.001
//
// Late in every frame: a changed option rebuilds the camera and the cube map at once (the next
// frame after the settings page changed it); one face a frame (face = frame count % 6) or all six
// whenever `timer` has run out. The cube map is one for all instances. The camera lives on a
// hidden holder "CubemapCamera" that scene searches do not see; it goes when this is disabled.
#include <memory>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

#include "runtime/render/camera.h"
#include "runtime/render/texture.h"

namespace rh::game {

class RenderCubemapReflection : public Behaviour<RenderCubemapReflection> {
 public:
  const char* TypeName() const override { return "RenderCubemapReflection"; }

  int32_t cubemapSize = 128;  // pixels per face
  float nearClip = 0.01f, farClip = 500;  // metres
  bool oneFacePerFrame = false;
  int32_t layerMask = -1;     // layers the cube map sees (bit n = layer n)
  float time = 0.01f;         // seconds between full renders (all faces at once)
  float timer = 0;            // seconds left to the next full render
  int32_t qualit = -1;        // reflection level last applied
  int32_t faceToRender = 0;
  int32_t faceMask = 0;       // bit i = face i (+x, -x, +y, -y, +z, -z); 63 all

  Ref<Camera> cam;
  Ref<GameObject> go;
  static inline std::shared_ptr<RenderTexture> rtex;

  // Sets the level's parameters; false (nothing changed) for a level outside 0..4.
  bool ApplyLevel(int level);
  void UpdateCubemap(int faceMask);
  // Face masks rendered in the current frame, in order.
  const std::vector<int>& rendersThisFrame() const;
  // The face masks of the last frame that rendered any, and that frame's number.
  const std::vector<int>& lastRenders() const { return renders_; }
  int64_t lastRendersFrame() const { return rendersFrame_; }
  void DestroyCamera();

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void DestroyCubemap();
  std::vector<int> renders_;
  int64_t rendersFrame_ = -1;
};

}  // namespace rh::game
