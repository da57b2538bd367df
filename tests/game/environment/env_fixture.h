/*
 * Builds a small sky scene before each test and clears what it shares with other tests afterwards.
 * The modules and render settings come first, then the camera, then a pivot carrying the sun and
 * the moon, and last the GameTime that is pointed at both. Tests change the options or the objects
 * and then advance the engine a frame at a time, reading the results from lights and materials.
 * Render settings, options, the reflection texture and the time overrides are static, so they
 * would otherwise carry over from one test to the next.
 */
#pragma once
// A small sky for the day-night tests: a pivot with GameTime, a sun disc with its light, a moon
// disc, a sky material and a main camera, run through the real frame loop.
#include <gtest/gtest.h>

#include <memory>

#include "game/environment/environment_module.h"
#include "game/environment/game_time.h"
#include "game/environment/render_cubemap_reflection.h"
#include "game/state/options.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_module.h"
#include "runtime/render/render_settings.h"

namespace rh::game::testing {

// Every target of a transition set to `v` (colours (v, v, v, v)).
inline TimeOfDayTransition Uniform(float start, float duration, float v, bool enabled = true) {
  TimeOfDayTransition t;
  t.enabled = enabled;
  t.startHour = start;
  t.durationInHours = duration;
  Color c(v, v, v, v);
  t.ambientLight = t.skyboxTintColor = t.fogColor = t.sunColor = t.sunTintColor = t.moonTintColor = t.auxColor1 =
      t.auxColor2 = c;
  t.skyboxBlendValue = t.fogDensity = t.sunIntensity = v;
  return t;
}

class Sky : public ::testing::Test {
 protected:
  // Some tests reset the engine for each row and call this again, so it must set up everything
  // from nothing and rely on no earlier objects.
  void SetUp() override {
    InstallRender(true);
    InstallEnvironment({});
    RenderSettings::Reset();
    RenderSettings::skybox = std::make_shared<Material>("sky", "sky");
    option_values::reflect = 2;
    option_values::water = 1;
    RenderCubemapReflection::rtex = nullptr;
    camera = GameObject::Create("MainCamera");
    camera->SetTag("MainCamera");
    mainCam = camera->AddComponent<Camera>();
    pivot = GameObject::Create("SkyPivot");
    // The sun and the moon sit on opposite sides of the pivot, so turning it raises one as the
    // other sinks.
    sun = Body("Sun", Vec3(0, -400, 0));
    light = GameObject::Create("SunLight");
    light->transform().SetParent(&sun->transform(), false);
    sunLight = light->AddComponent<Light>();
    sunLight->type = LightType::Directional;
    moon = Body("Moon", Vec3(0, 400, 0));
    gt = pivot->AddComponent<GameTime>();
    gt->sun = sun;
    gt->moon = moon;
  }
  void TearDown() override {
    // Overrides are static and would change the sky of the next test if they stayed.
    GameTime::overrides = {};
    RenderSettings::Reset();
    RenderCubemapReflection::rtex = nullptr;
  }
  // Each body gets a material of its own, so that tinting one does not colour the other.
  GameObject* Body(const char* name, Vec3 local) {
    GameObject* b = GameObject::Create(name);
    b->transform().SetParent(&pivot->transform(), false);
    b->transform().SetLocalPosition(local);
    b->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>("emissive", name));
    return b;
  }
  Color SunTint() { return sun->GetComponent<MeshRenderer>()->material()->GetColor("_TintColor"); }
  Color MoonTint() { return moon->GetComponent<MeshRenderer>()->material()->GetColor("_Color"); }
  void Frame(float seconds = 1.0f / 60) { Engine::RunFrame(seconds); }

  GameObject *camera = nullptr, *pivot = nullptr, *sun = nullptr, *moon = nullptr, *light = nullptr;
  Camera* mainCam = nullptr;
  Light* sunLight = nullptr;
  GameTime* gt = nullptr;
};

}  // namespace rh::game::testing
