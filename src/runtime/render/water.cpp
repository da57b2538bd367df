/*
 * Switches a water object between its plain material and a reflecting copy fed by a live cube map.
 * Start, SetMode and LateUpdate all lead to Apply, which swaps the material and builds or drops
 * the cube map and its hidden camera. LateUpdate then keeps the cube map fresh, one face at a
 * time.
 */
#include "runtime/render/water.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/texture.h"

namespace rh {

// Copies settings only; cube map, camera and materials start empty, so the copy's own Apply builds
// its own set.
WaterSurface::WaterSurface(const WaterSurface& o)
    : Behaviour<WaterSurface>(o),
      waterMode(o.waterMode),
      reflectionSize(o.reflectionSize),
      reflectionDistance(o.reflectionDistance),
      reflectionMask(o.reflectionMask),
      reflectivity(o.reflectivity) {}

void WaterSurface::SetMode(int mode) {
  if (mode < Simple || mode > Refractive) {
    Log::Warning("WaterSurface " + name() + ": unknown water mode " + std::to_string(mode) +
                 "; simple water");
    mode = Simple;
  }
  waterMode = mode;
  // Before Start the mode is only stored; Start applies it.
  if (started()) Apply();
}

void WaterSurface::Start() { Apply(); }

void WaterSurface::Apply() {
  if (waterMode < Simple || waterMode > Refractive) waterMode = Simple;
  // Recorded before the renderer check, so a missing MeshRenderer warns once per mode change
  // instead of every frame.
  applied_ = waterMode;
  auto* mr = gameObject()->GetComponent<MeshRenderer>();
  if (!mr) {
    Log::Warning("WaterSurface " + name() + " has no MeshRenderer to draw");
    return;
  }
  // Kept from the first time, because later the renderer holds own_.
  if (!authored_) {
    authored_ = mr->sharedMaterial();
    if (authored_) alpha_ = authored_->color().a;
  }
  if (waterMode == Simple) {
    if (authored_) mr->SetSharedMaterial(authored_);
    own_ = nullptr;
    DropCamera();
    return;
  }
  if (!own_) {
    own_ = authored_ ? std::make_shared<Material>(*authored_)
                     : std::make_shared<Material>("transparent", "Water");
    own_->name = (authored_ ? authored_->name : std::string("Water")) + " (Reflective)";
  }
  if (!cube_) {
    cube_ = std::make_shared<RenderTexture>(std::max(16, reflectionSize), reflectionSize, 16, true,
                                            name() + " reflection");
  }
  own_->SetTexture("_Cube", cube_);
  own_->SetFloat("_Reflectivity", waterMode == Refractive ? reflectivity * 0.8f : reflectivity);
  Color c = own_->color();
  // Scaled from the authored alpha, not the current one, so repeated calls don't compound: 0.5
  // gives 0.3 in Refractive and 0.5 again in Reflective.
  c.a = waterMode == Refractive ? alpha_ * 0.6f : alpha_;
  own_->SetColor(c);
  mr->SetSharedMaterial(own_);
  if (!camObj_) {
    GameObject* go = GameObject::Create(name() + " reflection camera");
    auto* cam = go->AddComponent<Camera>();
    cam->SetEnabled(false);  // renders only when asked
    cam->cullingMask = reflectionMask;
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = reflectionDistance;
    camObj_ = go;
  }
}

void WaterSurface::LateUpdate() {
  // Catches direct writes to the public waterMode field.
  if (applied_ != waterMode) Apply();
  if (waterMode == Simple || !cube_ || !camObj_) return;
  GameObject* go = camObj_.get();
  go->transform().SetPosition(transform().position() + Vec3(0, 1, 0));
  if (auto* cam = go->GetComponent<Camera>()) {
    // One face a frame keeps the cost of a reflection to a sixth of a full cube.
    cam->RenderToCubemap(*cube_, 1 << face_);
    face_ = (face_ + 1) % 6;
    ++faces_;
  }
}

// Can run twice, as on disable and then destroy, since both handles are cleared.
void WaterSurface::DropCamera() {
  if (GameObject* go = camObj_.get()) GameObject::Destroy(go);
  camObj_ = nullptr;
  if (cube_) cube_->Destroy();
  cube_ = nullptr;
}

void WaterSurface::OnDisable() { DropCamera(); }
void WaterSurface::OnDestroy() { DropCamera(); }

}  // namespace rh
