/*
 * Fits each mirror glass of a car with a disabled camera and a `zarkala` that triggers it. Camera
 * and glass meet in one render texture: the camera draws into it and the glass's material shows
 * it.
 */
#include "game/visuals/mirrors.h"

#include <memory>

#include "game/visuals/zarkala.h"
#include "runtime/core/game_object.h"
#include "runtime/core/transform.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/texture.h"

namespace rh::game {

namespace {

GameObject* Child(GameObject* root, const char* name) {
  for (Transform* c : root->transform().children())
    if (c->gameObject()->name() == name) return c->gameObject();
  return nullptr;
}

}  // namespace

void AttachMirrors(GameObject* carRoot) {
  if (!carRoot) return;
  for (const char* name : {"camL", "camR"}) {
    GameObject* glass = Child(carRoot, name);
    // The `zarkala` doubles as the mark of a glass already fitted, so a repeated call adds no
    // second camera. A car lacking one of the glasses still gets the other.
    if (!glass || glass->GetComponent<zarkala>()) continue;
    auto picture = std::make_shared<RenderTexture>(kMirrorWidth, kMirrorHeight, 16, false, std::string(name) + " mirror");
    auto* cam = glass->AddComponent<Camera>();
    cam->fieldOfView = 28;
    cam->nearClipPlane = 0.1f;
    cam->farClipPlane = 400;
    cam->depth = -10;
    cam->targetTexture = picture;
    // Renders only when its mirror refreshes.
    cam->SetEnabled(false);
    // The counter has to pass 2, so the picture is redrawn on every third frame.
    glass->AddComponent<zarkala>()->count = 2;
    if (auto* r = glass->GetComponent<MeshRenderer>()) {
      // One material per glass, as the two mirrors show different pictures.
      auto own = std::make_shared<Material>("unlit", std::string(name) + " glass");
      own->SetColor(Color(0.92f, 0.94f, 0.96f, 1));
      own->SetTexture("_MainTex", picture);
      r->SetSharedMaterial(own);
    }
  }
}

}  // namespace rh::game
