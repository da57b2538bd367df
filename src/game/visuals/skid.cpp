/*
 * Drives the skid and surface effects of one wheel from its physics contact. Each Update gathers
 * the wheel's state into fields, settles isSkid from the slip or the network, lets
 * skid_effects::Compute turn that into settings and applies them to emitters and sounds. The same
 * isSkid then either lays a piece of mark or ends the strip. The links come from Start, and a
 * missing one is skipped.
 */
#include "game/visuals/skid.h"

#include <algorithm>
#include <string>

#include "game/vehicle/engine.h"
#include "game/vehicle/wheels.h"
#include "game/visuals/skid_effects.h"
#ifdef RH_VISUALS_AUDIO
#include "runtime/audio/audio_source.h"
#endif
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/particle_system.h"

namespace rh::game {

namespace fx = skid_effects;

namespace {

// Acts only on a change, so Update can ask for the same state each frame without switching the
// object again. An empty reference is ignored.
void SetActive(const Ref<GameObject>& go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}

}  // namespace

// Turns off sounds and emission that the scene left on, so that nothing plays before Update has
// worked out the first state.
void skid::Awake() {
  SetActive(sound, false);
  for (auto* s : {&whsound0, &whsound1, &whsound2, &whsound3}) SetActive(*s, false);
  for (auto* p : {&particle0, &particle1, &particle2, &particle3})
    if (*p)
      if (auto* ps = (*p)->GetComponent<ParticleSystem>()) ps->emissionRate = 0;
}

void skid::Start() {
  GameObject* go = gameObject();
  Transform* parent = go->transform().parent();
  // Without a parent there is no rigid body or engine: realsp then stays 0 and no skid is reported
  // to the powertrain.
  if (parent) {
    SKRrigidbody = parent->gameObject()->GetComponent<Rigidbody>();
    SKRengine = parent->gameObject()->GetComponent<engine>();
  }
  // The position in the list is the surface index, so the order of the paths matters.
  if (skidMaterial.empty())
    for (const std::string& path : skidMaterialPaths) skidMaterial.push_back(Material::Load(path));
  SKRwheels = go->GetComponent<wheels>();
  SKRwheelcollider = go->GetComponent<WheelCollider>();
  const Ref<GameObject>* particles[4] = {&particle0, &particle1, &particle2, &particle3};
  const Ref<GameObject>* noises[4] = {&whsound0, &whsound1, &whsound2, &whsound3};
  // k is the surface index of skid_effects, which lets Update walk emitters, sounds and results
  // with one counter.
  for (int k = 0; k < 4; ++k) {
    SKRparticlesystem[k] = *particles[k] ? (*particles[k])->GetComponent<ParticleSystem>() : nullptr;
#ifdef RH_VISUALS_AUDIO
    SKRaudiosource[k] = *noises[k] ? (*noises[k])->GetComponent<AudioSource>() : nullptr;
#else
    (void)noises;
#endif
  }
}

void skid::Update() {
  // Metres per second to km/h: 10 m/s reads as 36.
  realsp = SKRrigidbody ? Magnitude(SKRrigidbody->velocity()) * 3.6f : 0.0f;
  if (SKRwheels) {
    whsp = SKRwheels->whSpeed;
    matInd = SKRwheels->materialInd;
    GetGroundh = SKRwheels->GetGround;
  }

  WheelHit hit;
  const bool contact = SKRwheelcollider && SKRwheelcollider->GetGroundHit(&hit);
  // Slip counts as 0 in the air, which ends a local skid as long as both thresholds are above 0.
  currentFrictionValue = contact ? std::abs(hit.forwardSlip) : 0.0f;
  currentSidewaysValue = contact ? std::abs(hit.sidewaysSlip) : 0.0f;

  // Local slip has no say for a remote car, and its engine's privwhskid is left untouched.
  if (remoteSkid || (SKRwheels && SKRwheels->playerManager)) {
    // Another player's car: what its owner reported (nothing until network play says).
    isSkid = remoteSkid ? remoteSkid() : false;
  } else {
    isSkid = fx::IsSkidding(currentFrictionValue, currentSidewaysValue, skidAtF, skidAtS);
    if (SKRwheels && SKRwheels->privod && SKRengine) SKRengine->privwhskid = isSkid;
  }

  fx::WheelState w;
  w.isSkid = isSkid;
  w.matInd = matInd;
  w.grounded = GetGroundh;
  w.whsp = whsp;
  w.realsp = realsp;
  w.forwardSlip = currentFrictionValue;
  w.sidewaysSlip = currentSidewaysValue;
  // Example: a grounded skid on sand at whsp 50 gives dust at rate 60 and start speed 10, and
  // noise at volume 0.6 and pitch 1.625.
  const fx::Effects e = fx::Compute(w);

  SetActive(sound, e.squeal);
  const Ref<GameObject>* noises[4] = {&whsound0, &whsound1, &whsound2, &whsound3};
  for (int k = 0; k < fx::kSurfaceCount; ++k) {
    if (ParticleSystem* ps = SKRparticlesystem[k].get()) {
      ps->emissionRate = e.emit[k].rate;
      if (e.emit[k].startSpeed) ps->startSpeed = *e.emit[k].startSpeed;
    }
    // Surfaces the wheel is not on come back inactive, so this also stops the noise of the surface
    // it has just left.
    SetActive(*noises[k], e.noise[k].active);
#ifdef RH_VISUALS_AUDIO
    // The upper limit matters as well: grass at whsp 120 works out at 1.16 and is played at 1.
    if (AudioSource* src = SKRaudiosource[k].get(); src && e.noise[k].active) {
      // Sources take 0..1; a wheel rolling backwards on road is silent rather than negative.
      if (e.noise[k].volume) src->volume = std::clamp(*e.noise[k].volume, 0.0f, 1.0f);
      if (e.noise[k].pitch) src->pitch = *e.noise[k].pitch;
    }
#endif
  }

  // End has to run when the skid stops; otherwise the next skid would be joined to the old mark by
  // one long quad.
  if (isSkid)
    SkidMesh();
  else
    End();
}

const std::array<std::shared_ptr<Material>, 4>& skid::DefaultSkidMaterials() {
  // Rubber on the road, churned earth on grass, sand and the shoulder; half see-through so
  // the ground shows.
  static const std::array<std::shared_ptr<Material>, 4> m = [] {
    // Listed in surface order, 0 to 3, because MarkMaterial indexes the result directly. Built on
    // the first call and shared by all wheels.
    const Color colours[4] = {{0.22f, 0.17f, 0.09f, 0.6f}, {0.42f, 0.35f, 0.22f, 0.5f},
                              {0.28f, 0.24f, 0.18f, 0.55f}, {0.04f, 0.04f, 0.04f, 0.65f}};
    const char* names[4] = {"skid_grass", "skid_sand", "skid_shoulder", "skid_road"};
    std::array<std::shared_ptr<Material>, 4> out;
    for (int i = 0; i < 4; ++i) {
      out[i] = std::make_shared<Material>("unlit", names[i]);
      out[i]->SetColor(colours[i]);
    }
    return out;
  }();
  return m;
}

std::shared_ptr<Material> skid::MarkMaterial(int32_t surface) const {
  // Terrain layers past the last entry take the last one (the paved road comes last).
  if (!skidMaterial.empty()) {
    // Negative values are caught before the conversion to size_t, which would make them huge and
    // pick the last entry. With four entries, surface 6 takes entry 3; a null entry falls through
    // to the defaults.
    const size_t i = surface < 0 ? 0 : std::min<size_t>(surface, skidMaterial.size() - 1);
    if (skidMaterial[i]) return skidMaterial[i];
  }
  const auto& d = DefaultSkidMaterials();
  return d[surface < 0 ? 0 : std::min<size_t>(surface, d.size() - 1)];
}

void skid::SkidMesh() {
  WheelHit hit;
  if (!SKRwheelcollider || !SKRwheelcollider->GetGroundHit(&hit)) {
    // No contact point to lay it on (a remote car's wheel in the air): the strip breaks here.
    End();
    return;
  }
  const Quat r = transform().rotation();
  // markWidth reaches to each side of the centre, so 0.1 makes a mark 0.2 m wide.
  const auto edge = Edges(hit.point, r, center_smezchenie, markWidth);
  const auto corners = Lay(edge[0], edge[1]);

  // Left without a parent because the corners are world positions; under the car the mark would be
  // dragged along.
  GameObject* mark = GameObject::Create("Mark");
  auto* filter = mark->AddComponent<MeshFilter>();
  filter->SetMesh(std::make_shared<rh::Mesh>(SkidStrip::MarkMesh(corners, r * kUp), "Mark"));
  auto* renderer = mark->AddComponent<MeshRenderer>();
  renderer->castShadows = false;
  renderer->useLightProbes = false;
  renderer->SetSharedMaterial(MarkMaterial(matInd));
  GameObject::Destroy(mark, kMarkLifetime);
}

}  // namespace rh::game
