/*
 * Physics callbacks subtract health contact by contact, and the per-frame update copies the result
 * to the canvas text and lamp. The arithmetic is in damage.cpp; this code adds the scene lookups,
 * sound, effect and telemetry. UpdateFromSave overwrites hp, so it belongs before any collision
 * that should count.
 */
#include "game/vehicle/crush.h"

#include "game/state/consts.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/vehicle/damage.h"
#include "game/vehicle/engine.h"
#include "game/vehicle/instrument_text.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/physics/collider.h"
#include "runtime/physics/collision.h"

#include "runtime/audio/audio_source.h"

namespace rh::game {

void crush::UpdateFromSave() {
  int32_t car = selected_car::numbcar;
  // The index is used only once IsCar accepts it; otherwise hp keeps its present value.
  if (consts::IsCar(car)) hp = save_progress::hp[static_cast<size_t>(car)];
}

void crush::OnCollisionEnter(const Collision& collision) {
  auto barrier = [](Collider* c) { return c && c->gameObject()->CompareTag("barier"); };
  for (const ContactPoint& contact : collision.contacts) {
    sila = ImpactStrength(collision.relativeVelocity, contact.normal);
    if (sila <= kHarmlessImpact || barrier(contact.thisCollider) || barrier(contact.otherCollider))
      continue;
    if (crashSound)
      if (AudioSource* s = crashSound->GetComponent<AudioSource>()) s->PlayOneShot(crash, sila * 0.2f);
    // Each contact is charged separately: with dmgval 0.2, two contacts of 10 m/s take hp from 100
    // to 98 and then to 96.
    impact_result r = ApplyImpact(hp, sila, dmgval);
    hp = r.hp;
    if (r.engineDies)
      if (engine* e = gameObject()->GetComponent<engine>()) e->engwork = false;
    Telemetry::Event("crash", {{"sila", sila}, {"hp", hp}});
    if (PartPrefab && !collision.contacts.empty()) {
      const ContactPoint& first = collision.contacts.front();
      GameObject* fx = GameObject::Instantiate(PartPrefab.get(), first.point,
                                               FromToRotation(kUp, first.normal));
      GameObject::Destroy(fx, 1);
    }
  }
}

void crush::Update() {
  if (hptextui) {
    hptextui->text = HealthText(hp);
    hptextui->color = HealthLow(hp) ? Color(1, 0, 0, 1) : Color(0, 0, 0, 1);
  }
  // Compares first, so the lamp object is switched only when health crosses the limit.
  if (hplamp && hplamp->activeSelf() != HealthLow(hp)) hplamp->SetActive(HealthLow(hp));
}

}  // namespace rh::game
