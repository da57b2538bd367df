#pragma once
// Carries a scene's lighting in its file: when created it writes its fields into RenderSettings
// (which every scene load resets to the defaults first).
#include <string>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {

class Light;

class SceneRenderSettings : public Behaviour<SceneRenderSettings> {
 public:
  const char* TypeName() const override { return "RenderSettings"; }

  Color ambientLight{0.2f, 0.2f, 0.22f, 1};
  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0.01f;
  std::string skybox;  // content-relative material with the "sky" shader; "" for none
  Ref<Light> sun;

  void Awake() override;
};

}  // namespace rh
