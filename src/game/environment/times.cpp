/*
 * Advances a small clock each frame, then sets the sun's angle, its light and the sky blend from
 * that same reading.
 */
#include "game/environment/times.h"

#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/render/light.h"
#include "runtime/render/material.h"
#include "runtime/render/render_settings.h"

namespace rh::game {

float Times::SunAngle(int hour) {
  // Both halves climb 85 / 8 = 10.625 degrees an hour: hour 11 gives 7 * 10.625 + 5 = 79.375, and
  // hour 12 starts at 90.
  if (hour >= 4 && hour <= 11) return static_cast<float>(hour - 4) * 0.125f * 85 + 5;
  if (hour >= 12 && hour <= 19) return static_cast<float>(hour - 12) * 0.125f * 85 + 90;
  return -1;
}

float Times::SkyBlend(int hour, float seconds) {
  float blend = hour >= 5 && hour <= 18 ? 0.0f : 1.0f;
  const float h = static_cast<float>(hour);
  // An hour lasts 60 seconds here, so hour 4 at 30 s gives 1 - 0.5 * 1.5 = 0.25.
  if (hour == 3 || hour == 4) blend = 1 - 0.5f * (h - 3 + seconds / 60);
  if (hour == 19 || hour == 20) blend = 0.5f * (h - 19 + seconds / 60);
  return blend;
}

void Times::Start() { sky_ = skymat.empty() ? RenderSettings::skybox : Material::Load(skymat); }

void Times::Update() {
  S += Time::Delta() * Speed;
  if (S >= 60) {
    S -= 60;
    H += 1;
  }
  if (H >= 24) H -= 24;
  GameObject* s = sun.get();
  if (s) {
    s->SetActive(true);
    float angle = SunAngle(H);
    if (angle >= 0) s->transform().SetLocalEulerAngles(Vec3(angle, 0, 0));
    else s->SetActive(false);
    if (Light* light = s->GetComponentInChildren<Light>(true)) {
      // Outside these two hours the intensity is left as it was.
      if (H == 4) light->intensity = S / 60;
      else if (H == 19) light->intensity = 1 - S / 60;
    }
  }
  if (sky_) sky_->SetFloat("_Blend", SkyBlend(H, S));
}

}  // namespace rh::game
