#pragma once
// A camera draws the scene from its object's pose. Enabled cameras on active objects draw every
// frame in order of depth (lowest first) into the screen or their target texture; a disabled
// camera draws only when asked (Render, RenderToCubemap: mirrors, reflection cube maps).
// OnPreRender and OnPostRender run on the camera's object around each of its renders, headless
// too, where nothing is drawn.
#include <functional>
#include <memory>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/render/texture.h"

namespace rh {

enum class CameraClear { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;  // fractions of the target, bottom-left origin
};

class Camera : public Behaviour<Camera> {
 public:
  const char* TypeName() const override { return "Camera"; }
  ~Camera() override;

  // Scene fields.
  float fieldOfView = 60;     // degrees, vertical
  float nearClipPlane = 0.3f;  // metres
  float farClipPlane = 1000;   // metres
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  float depth = 0;            // draw order among cameras
  int cullingMask = -1;       // layers drawn (bit n = layer n)
  CameraClear clearFlags = CameraClear::Skybox;
  ViewportRect rect;
  std::shared_ptr<RenderTexture> targetTexture;  // nullptr: the screen
  // False: draws out to farClipPlane whatever the quality level's draw distance (a sky camera,
  // whose sun and moon stand farther out than the cheapest levels draw).
  bool useQualityDrawDistance = true;

  // The first enabled camera on an active object tagged "MainCamera" (nullptr if none).
  static Camera* main();
  // Enabled cameras of active objects, by depth.
  static std::vector<Camera*> allCameras();

  // Draws now into targetTexture (or the screen).
  void Render();
  // Draws the faces in faceMask (bit i = face i: +x, -x, +y, -y, +z, -z) into a cube render
  // texture from the camera's position, with a 90-degree view per face. False if `cube` is not
  // a cube map.
  bool RenderToCubemap(RenderTexture& cube, int faceMask = 63);

  // Pixel size of what it draws into.
  float pixelWidth() const;
  float pixelHeight() const;
  float aspect() const { return pixelWidth() / pixelHeight(); }
  // World to view (GL convention: the view looks down -z; the game's z is flipped here).
  Mat4 worldToCameraMatrix() const;
  Mat4 projectionMatrix() const;
  // Screen pixels (bottom-left origin) and the distance in front of the camera in metres (z < 0
  // when the point is behind it).
  Vec3 WorldToScreenPoint(const Vec3& world) const;

  // Called for every camera render, after its object's OnPostRender (flare brightness etc.).
  static void AddPostRenderListener(std::function<void(Camera*)> fn);
  static void ClearListeners();

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace rh
