#include "game/environment/lights_skr.h"

#include <algorithm>
#include <vector>

#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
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
      static std::vector<lightsSkr*> live;
      // Another camera's pass in the same frame (a reflection's) with nothing moved since the
      // last pass finds every lamp as that pass left it.
      static int64_t seenFrame = -1;
      static uint64_t seenChanges = 0;
      if (Time::FrameCount() == seenFrame && Transform::changes() == seenChanges && live == Live()) return;
      live = Live();  // a copy: a lamp may come or go meanwhile
      // The lamps share one camera object: its position is read once per pass, not per lamp.
      const GameObject* cam = nullptr;
      Vec3 at(0);
      for (lightsSkr* l : live) {
        const GameObject* c = l->camer.get();
        if (!l->started() || !c) continue;
        if (c != cam) cam = c, at = c->transform().position();
        l->UpdateBrightness(at);
      }
      seenFrame = Time::FrameCount();
      seenChanges = Transform::changes();
    });
  }
}

float lightsSkr::distance() const {
  GameObject* c = camer.get();
  if (!c) return -1;
  return glm::length(transform().position() - c->transform().position());
}

void lightsSkr::UpdateBrightness(const Vec3& cameraAt) {
  LensFlare* f = SKRlensflare.get();
  if (!f) return;
  const uint64_t v = transform().version();
  if (f == seenFlare_ && v == seenVersion_ && cameraAt == seenAt_ && size == seenSize_ &&
      f->brightness == seenBrightness_)
    return;  // the same numbers give the same brightness
  // The lamp's own position is read again only when it moved (the camera moves every frame).
  if (!seenFlare_ || v != seenVersion_) placed_ = transform().position();
  f->brightness = size / glm::length(placed_ - cameraAt);
  seenFlare_ = f, seenVersion_ = v, seenAt_ = cameraAt, seenSize_ = size, seenBrightness_ = f->brightness;
}

void lightsSkr::OnEnable() {
  Forget(this);
  Live().push_back(this);
}
void lightsSkr::OnDisable() { Forget(this); }
void lightsSkr::OnDestroy() { Forget(this); }

}  // namespace rh::game
