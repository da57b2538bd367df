#include "game/environment/lights_skr.h"

#include <algorithm>
#include <vector>

#include "runtime/core/game_object.h"
#include "runtime/render/camera.h"
#include "runtime/render/lens_flare.h"

namespace rh::game {

namespace {
std::vector<lightsSkr*>& Live() {
  static std::vector<lightsSkr*> live;
  return live;
}
void Forget(lightsSkr* l) {
  auto& v = Live();
  v.erase(std::remove(v.begin(), v.end(), l), v.end());
}
}  // namespace

void lightsSkr::Start() {
  camer = GameObject::FindWithTag("MainCamera");
  SKRlensflare = gameObject()->GetComponent<LensFlare>();
  if (LensFlare* f = SKRlensflare.get()) f->brightness = 0;
  static bool listening = false;
  if (!listening) {
    listening = true;
    Camera::AddPostRenderListener([](Camera*) {
      auto live = Live();
      for (lightsSkr* l : live)
        if (l->started()) l->UpdateBrightness();
    });
  }
}

float lightsSkr::distance() const {
  GameObject* c = camer.get();
  if (!c) return -1;
  return glm::length(transform().position() - c->transform().position());
}

void lightsSkr::UpdateBrightness() {
  LensFlare* f = SKRlensflare.get();
  float d = distance();
  if (f && d >= 0) f->brightness = size / d;
}

void lightsSkr::OnEnable() {
  Forget(this);
  Live().push_back(this);
}
void lightsSkr::OnDisable() { Forget(this); }
void lightsSkr::OnDestroy() { Forget(this); }

}  // namespace rh::game
