/*
 * Gathers the state of the sky, water, lamps and wheels into one JSON object and pins the main
 * camera when a hold is set. A single EnvironmentSystem does both: it places the camera at the
 * start of the frame and again just before drawing, then copies the report key by key into the
 * telemetry in the GUI pass. The report searches the scene afresh each time and keeps no pointers
 * between frames, so scene changes need no handling here. Parts whose objects are absent are left
 * out or reported as null.
 */
#include "game/environment/environment_report.h"

#include <algorithm>
#include <limits>

#include "game/environment/game_time.h"
#include "game/environment/lights_skr.h"
#include "game/environment/render_cubemap_reflection.h"
#include "game/environment/sky_bodies.h"
#include "game/environment/sky_glow_controller.h"
#include "game/environment/waterqual.h"
#include "game/vehicle/wheels.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/lens_flare.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/texture.h"
#include "runtime/render/water.h"

namespace rh::game {

namespace {

using ojson = nlohmann::ordered_json;

ojson J(const Color& c) { return {c.r, c.g, c.b, c.a}; }
ojson J(const Vec3& v) { return {v.x, v.y, v.z}; }

// Describes a sun or moon as seen from the clock's pivot. A missing body gives null, and a body
// exactly on the pivot gets direction (0, 0, 0) instead of a division by zero.
ojson Body(GameObject* body, const Transform& pivot) {
  if (!body) return nullptr;
  const Transform& t = body->transform();
  Vec3 d = t.position() - pivot.position();
  float len = glm::length(d);
  ojson j;
  j["dir"] = J(len > 0 ? d / len : Vec3(0));
  j["elevation"] = ElevationOf(t);
  j["scale"] = t.localScale().x;
  // The glow that stands nearest the body on the same pivot.
  float best = std::numeric_limits<float>::max();
  ojson alpha = nullptr;
  // Glows are matched to the body by distance, as nothing links them directly. On a tie the first
  // one found stays, and with no glow under the pivot the alpha remains null.
  for (SkyGlowController* g : pivot.gameObject()->GetComponentsInChildren<SkyGlowController>()) {
    float dist = glm::length(g->transform().position() - t.position());
    if (dist < best) best = dist, alpha = g->strength();
  }
  j["glowAlpha"] = alpha;
  return j;
}

void ReportClock(ojson& out) {
  GameTime* gt = GameObject::FindObjectOfType<GameTime>();
  if (!gt) return;
  out["env.timeInHours"] = gt->timeInHours;
  out["env.seconds"] = gt->GetSeconds();
  out["env.daysPassed"] = gt->GetDaysPassed();
  out["env.transition"] = gt->currentTransition();
  auto p = gt->lastProgress();
  // The frame stamp matters when the clock's Update did not run this frame: its last progress is
  // then still stored but belongs to an older frame, so null is reported.
  out["env.progress"] = p && gt->lastProgressFrame() == Time::FrameCount() ? ojson(*p) : ojson(nullptr);
  out["env.state"] = gt->ReadEnvironmentState()->ToJson();
  out["env.sun"] = Body(gt->sun.get(), gt->transform());
  out["env.moon"] = Body(gt->moon.get(), gt->transform());
}

void ReportDetails(ojson& out) {
  ojson cube;
  int count = 0;
  ojson renders = ojson::array();
  for (RenderCubemapReflection* r : GameObject::FindObjectsOfType<RenderCubemapReflection>()) {
    if (!r->isActiveAndEnabled()) continue;
    // Size and clip planes come from the first enabled reflection, while the count and the list of
    // renders cover all enabled ones. With none, only a count of 0 and an empty list are written.
    if (count++ == 0) {
      cube["size"] = RenderCubemapReflection::rtex ? RenderCubemapReflection::rtex->width() : r->cubemapSize;
      cube["nearClip"] = r->nearClip;
      cube["farClip"] = r->farClip;
    }
    for (int m : r->rendersThisFrame()) renders.push_back(m);
  }
  cube["count"] = count;
  cube["renders"] = renders;
  out["env.cubemap"] = cube;

  if (waterqual* w = GameObject::FindObjectOfType<waterqual>()) {
    ojson water;
    water["a1"] = w->a1 && w->a1->activeInHierarchy();
    water["a2"] = w->a2 && w->a2->activeInHierarchy();
    WaterSurface* s = w->a2 ? w->a2->GetComponent<WaterSurface>() : nullptr;
    water["mode"] = s ? ojson(s->mode()) : ojson(nullptr);
    out["env.water"] = water;
  }

  lightsSkr* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (lightsSkr* l : GameObject::FindObjectsOfType<lightsSkr>()) {
    float d = l->distance();
    // A negative distance (or NaN) takes the lamp out of the choice; if no lamp is left, env.flare
    // is not written.
    if (d >= 0 && d < best) best = d, nearest = l;
  }
  if (nearest) {
    LensFlare* f = nearest->SKRlensflare.get();
    out["env.flare"] = {{"distance", best}, {"brightness", f ? ojson(f->brightness) : ojson(nullptr)}};
  }

  // The tagged object may sit below the top of the car, so the search climbs to the root first and
  // then takes the wheels of the whole hierarchy.
  if (GameObject* player = GameObject::FindWithTag("Player")) {
    Transform* root = &player->transform();
    while (root->parent()) root = root->parent();
    ojson list = ojson::array();
    for (wheels* w : root->gameObject()->GetComponentsInChildren<wheels>())
      list.push_back({{"materialInd", w->materialInd}, {"frictionIntens", w->frictionIntens}, {"dmprate", w->dmprate}});
    if (!list.empty()) out["car.wheels"] = list;
  }
}

class EnvironmentSystem : public EngineSystem {
 public:
  std::optional<CameraHold> hold;

  // Called twice a frame: the second call, ahead of the renderer, undoes whatever moved the camera
  // after the first. Pitch turns about x and yaw about y, with no roll.
  void Hold() {
    if (!hold) return;
    if (Camera* cam = Camera::main())
      cam->transform().SetPositionAndRotation(hold->position, EulerToQuat(Vec3(hold->pitch, hold->yaw, 0)));
  }
  void BeginFrame() override { Hold(); }
  // Before the cameras draw (the renderer's order is 10).
  void Render() override { Hold(); }
  void GuiBegin() override {
    if (!Telemetry::enabled()) return;
    // The report needs a variable of its own: before C++23, looping over items() of a temporary
    // would read an object already destroyed.
    ojson report = EnvironmentReport();
    for (auto& [key, value] : report.items()) Telemetry::Set(key, value);
  }
  int order() const override { return 9; }
};

// The engine keeps the address of this object, so it has to be one static instance that outlives
// the engine's list.
EnvironmentSystem& System() {
  static EnvironmentSystem s;
  return s;
}

}  // namespace

ojson EnvironmentReport() {
  ojson out = ojson::object();
  ReportClock(out);
  out["env.fogEnabled"] = RenderSettings::fog;
  if (Camera* cam = Camera::main()) out["env.background"] = J(cam->backgroundColor);
  ReportDetails(out);
  return out;
}

void InstallEnvironmentReport(std::optional<CameraHold> hold) {
  System().hold = hold;
  // The address is looked up in the engine's current list and not remembered in a flag, so the
  // system is added once, yet comes back if that list has been emptied.
  const auto& systems = Engine::systems();
  if (std::find(systems.begin(), systems.end(), &System()) == systems.end()) Engine::AddSystem(&System());
}

}  // namespace rh::game
