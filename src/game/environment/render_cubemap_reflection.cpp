/*
 * Renders the surroundings into one cube map texture, held in a static pointer and put into the
 * "_Cube" slot of materials. Start and LateUpdate choose the faces that are due, and both go
 * through UpdateCubemap, which creates the camera or the texture if it is lacking and then
 * renders. Dropping either one therefore needs no matching setup call, because the next
 * UpdateCubemap makes it again.
 */
#include "game/environment/render_cubemap_reflection.h"

#include "game/state/options.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/texture.h"

namespace rh::game {

namespace {
struct Level {
  int size;
  float farClip;
  bool oneFace;
  float time;
};
constexpr Level kLevels[] = {{64, 50, false, 10000},
                             {128, 100, false, 10000},
                             {128, 75, true, 0.001f},
                             {256, 110, true, 0.001f},
                             {512, 150, true, 0.001f}};
}  // namespace

bool RenderCubemapReflection::ApplyLevel(int level) {
  if (level < 0 || level > 4) return false;
  const Level& l = kLevels[level];
  cubemapSize = l.size;
  farClip = l.farClip;
  oneFacePerFrame = l.oneFace;
  time = l.time;
  return true;
}

const std::vector<int>& RenderCubemapReflection::rendersThisFrame() const {
  // The function returns a reference, so the empty answer needs a list that outlives the call.
  static const std::vector<int> none;
  return rendersFrame_ == Time::FrameCount() ? renders_ : none;
}

void RenderCubemapReflection::Start() { UpdateCubemap(63); }

void RenderCubemapReflection::LateUpdate() {
  // The new level is stored before it is checked, so a bad one is warned about once per change and
  // not in every frame. It still rebuilds the camera and the texture, from the settings already
  // held.
  if (qualit != option_values::reflect) {
    qualit = option_values::reflect;
    if (!ApplyLevel(qualit))
      Log::Warning("RenderCubemapReflection: reflection level " + std::to_string(qualit) +
                   " is not 0 to 4; the cube map keeps its settings");
    // Size, clip planes and layer mask are read only on creation, so both objects must go before
    // new settings can show.
    DestroyCamera();
    DestroyCubemap();
    // Zero does not count as run out: without one-face mode this frame only subtracts its delta,
    // and the next one renders all six faces again.
    timer = 0;
    UpdateCubemap(63);
  }
  if (oneFacePerFrame) {
    faceToRender = static_cast<int32_t>(Time::FrameCount() % 6);
    // Frame 100 gives face 100 % 6 = 4 and mask 16.
    faceMask = 1 << faceToRender;
    UpdateCubemap(faceMask);
  } else if (timer < 0) {
    UpdateCubemap(63);
    timer = time;
  } else {
    timer -= Time::Delta();
  }
}

void RenderCubemapReflection::UpdateCubemap(int mask) {
  const Vec3 at = transform().position();
  if (!cam) {
    GameObject* holder = GameObject::Create("CubemapCamera");
    holder->SetHideAndDontSave(true);
    holder->transform().SetPositionAndRotation(at, Quat(1, 0, 0, 0));
    auto* c = holder->AddComponent<Camera>();
    c->cullingMask = layerMask;
    c->nearClipPlane = nearClip;
    c->farClipPlane = farClip;
    c->SetEnabled(false);  // renders only when asked
    go = holder;
    cam = c;
  }
  if (!rtex) {
    int side = cubemapSize > 0 ? cubemapSize : 16;
    rtex = std::make_shared<RenderTexture>(side, side, 16, true, "CubemapReflection");
    for (MeshRenderer* r : gameObject()->GetComponentsInChildren<MeshRenderer>(true))
      for (auto& m : r->sharedMaterials())
        if (m && m->HasTexture("_Cube")) m->SetTexture("_Cube", rtex);
  }
  if (GameObject* holder = go.get()) holder->transform().SetPosition(at);
  if (Camera* c = cam.get()) c->RenderToCubemap(*rtex, mask);
  // The first render of a new frame drops the older masks. An option change in one-face mode
  // leaves two entries, 63 and then the single face.
  if (rendersFrame_ != Time::FrameCount()) {
    renders_.clear();
    rendersFrame_ = Time::FrameCount();
  }
  renders_.push_back(mask);
}

void RenderCubemapReflection::DestroyCamera() {
  if (GameObject* holder = go.get()) GameObject::Destroy(holder);
  go = nullptr;
  cam = nullptr;
}

void RenderCubemapReflection::DestroyCubemap() {
  if (rtex) rtex->Destroy();
  rtex = nullptr;
}

void RenderCubemapReflection::OnDisable() { DestroyCamera(); }
void RenderCubemapReflection::OnDestroy() { DestroyCamera(); }

}  // namespace rh::game
