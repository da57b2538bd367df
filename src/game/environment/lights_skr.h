#pragma once
// A street lamp's lens flare that fades with distance: after every camera render its brightness
// is size / (distance to the main camera's object). It starts dark.
#include "runtime/core/component.h"
#include "runtime/core/object.h"

#include "runtime/render/lens_flare.h"

namespace rh::game {

class lightsSkr : public Behaviour<lightsSkr> {
 public:
  const char* TypeName() const override { return "lightsSkr"; }
  Ref<GameObject> camer;  // the object tagged "MainCamera", found when it starts
  float size = 1;
  Ref<LensFlare> SKRlensflare;  // on the same object

  // Distance to `camer` in metres (-1 without one).
  float distance() const;
  // size / distance from the camera object standing at `cameraAt`.
  void UpdateBrightness(const Vec3& cameraAt);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // What the last brightness was worked out from: the frame's other cameras find it unchanged.
  uint64_t seenVersion_ = 0;
  Vec3 placed_{0};  // the lamp's position at seenVersion_
  Vec3 seenAt_{0};
  float seenSize_ = 0, seenBrightness_ = 0;
  const LensFlare* seenFlare_ = nullptr;
};

}  // namespace rh::game
