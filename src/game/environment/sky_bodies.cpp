/*
 * Works out how high a sky body stands and drives the disc size and the glow from that one angle,
 * and also prepares the render settings for the sky camera. Both controllers take the angle from
 * AngleFromZenith in Update, so they agree on where the horizon is (90 degrees).
 */
#include "game/environment/sky_bodies.h"

#include <algorithm>
#include <cmath>

#include "game/environment/size_controller.h"
#include "game/environment/sky_camera_controller.h"
#include "game/environment/sky_glow_controller.h"
#include "runtime/core/game_object.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_settings.h"

namespace rh::game {

float AngleFromZenith(const Transform& body) {
  Vec3 from = body.parent() ? body.parent()->position() : Vec3(0);
  Vec3 v = body.position() - from;
  float len = glm::length(v);
  if (len < 1e-15f) return 0;  // the product of the two lengths (up has length 1)
  // Rounding can push the quotient slightly past 1, where acos would return NaN.
  float cosA = std::clamp(glm::dot(v, kUp) / len, -1.0f, 1.0f);
  return std::acos(cosA) * kRad2Deg;
}

float SizeController::SizeFor(float a) const {
  if (a > 90) return maxSize;
  if (a < 45) return minSize;
  // With sizes 10 and 20, an angle of 60 gives 10 + 15 / 45 * 10 = 13.33.
  return minSize + (a - 45) / 45 * (maxSize - minSize);
}

void SizeController::Update() { transform().SetLocalScale(Vec3(SizeFor(AngleFromZenith(transform())))); }

float SkyGlowController::StrengthFor(float a) const {
  if (degreeAboveHorizon == 0) return 0;
  // With degreeAboveHorizon 30, an angle of 75 gives (90 - 75 - 30) / -30 = 0.5 and so a strength
  // of 0.125.
  float t = (90 - a - degreeAboveHorizon) / (0 - degreeAboveHorizon);
  if (!(t >= 0)) return 0;
  return std::min(t, 1.0f) * 0.25f;
}

void SkyGlowController::Update() {
  Transform& t = transform();
  float a = AngleFromZenith(t);
  if (Transform* p = t.parent()) {
    // LookAt replaces the whole rotation, so the quarter turn has to follow it.
    t.LookAt(p->position(), kUp);
    t.Rotate(Vec3(90, 0, 0));
  }
  strength_ = StrengthFor(a);
  if (auto* r = gameObject()->GetComponent<MeshRenderer>())
    if (auto m = r->material()) m->SetColor("_TintColor", Color(0.5f, 0.5f, 0.5f, strength_));
}

void SkyCameraController::OnPreRender() {
  // Fog and ambient light are global, so both are saved before being overwritten; OnPostRender
  // relies on this having run first.
  _isFogEnabled = RenderSettings::fog;
  _ambientLight = RenderSettings::ambientLight;
  RenderSettings::fog = false;
  RenderSettings::ambientLight = Color(1, 1, 1, 1);
  if (Transform* p = transform().parent())
    if (auto* parentCam = p->gameObject()->GetComponent<Camera>())
      if (auto* own = gameObject()->GetComponent<Camera>()) own->fieldOfView = parentCam->fieldOfView;
}

void SkyCameraController::OnPostRender() {
  RenderSettings::fog = _isFogEnabled;
  RenderSettings::ambientLight = _ambientLight;
}

}  // namespace rh::game
