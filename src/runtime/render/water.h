#pragma once
// A water surface on an object with a MeshRenderer: its look by quality.
//
//   Simple      the renderer's material as it is (a "transparent" or "unlit" colour whose alpha
//               is the opacity)
//   Reflective  the material (an own copy) reflects the surroundings: a cube map taken from
//               just above the surface, one face per frame, by a hidden camera of its own
//   Refractive  as reflective, and more of what lies under the surface shows through
//
// The reflection camera sees reflectionMask (the water's own layer left out by default: 4,
// "Water"), clips at reflectionDistance metres, and lives and dies with the component.
#include <memory>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {

class Camera;
class Material;
class RenderTexture;

class WaterSurface : public Behaviour<WaterSurface> {
 public:
  const char* TypeName() const override { return "WaterSurface"; }
  enum Mode { Simple = 0, Reflective = 1, Refractive = 2 };

  int waterMode = Simple;
  int reflectionSize = 128;           // pixels per cube face
  float reflectionDistance = 150;     // metres
  int reflectionMask = ~(1 << 4);
  float reflectivity = 0.6f;

  // Any other value is taken as Simple (with a warning).
  void SetMode(int mode);
  int mode() const { return waterMode; }
  // The reflection (nullptr in the simple look).
  const std::shared_ptr<RenderTexture>& reflection() const { return cube_; }
  // Faces rendered so far (tests and the frame benchmark).
  int facesRendered() const { return faces_; }

  WaterSurface() = default;
  WaterSurface(const WaterSurface& o);
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void Apply();
  void DropCamera();
  std::shared_ptr<RenderTexture> cube_;
  std::shared_ptr<Material> own_, authored_;
  Ref<GameObject> camObj_;
  int applied_ = -1;
  int face_ = 0;
  int faces_ = 0;
  float alpha_ = 1;
};

}  // namespace rh
