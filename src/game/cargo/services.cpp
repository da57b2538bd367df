// The cargo on the car, fuel stations, repair shops and the glowing zone markers.
#include "game/cargo/gruz.h"
#include "game/cargo/sklads.h"
#include "game/cargo/standing.h"
#include "game/cargo/sto.h"
#include "game/cargo/sto_button.h"
#include "game/cargo/trigger_light.h"
#include "game/cargo/zapravka.h"
#include "game/cargo/zapravka_button.h"
#include "game/state/consts.h"
#include "game/state/money.h"
#include "game/state/selected_car.h"
#include "game/vehicle/crush.h"
#include "game/vehicle/engine.h"
#include "game/visuals/cam_car.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/material.h"

namespace rh::game {

void Gruz::Start() {
  if (!carRigidbody) carRigidbody = gameObject()->GetComponent<Rigidbody>();
}

void Gruz::Update() {
  // Reads the order afresh each frame, so accepting or delivering needs no call to this class: the
  // mass follows at the next Update.
  massgruz = Sklads::EstZakaz ? static_cast<float>(Sklads::zakaz_ves) : 0.0f;
  const int32_t car = consts::IsCar(selected_car::numbcar) ? selected_car::numbcar : 0;
  const float mass = (massgruz + static_cast<float>(consts::weightCar[static_cast<size_t>(car)])) / 10.0f;
  if (carRigidbody) carRigidbody->mass = mass;
  CamCar* cam = CamCar::Instance.get();
  // Only the car the camera follows reports, so another object carrying a Gruz does not overwrite
  // its values.
  if (cam && cam->car.get() == gameObject()) {
    Telemetry::Set("car.mass", carRigidbody ? carRigidbody->mass : mass);
    if (auto* e = gameObject()->GetComponent<engine>()) Telemetry::Set("car.zapravl", e->zapravl);
  }
}

namespace {

// Shows the panel for a standing player's car and hands it the car.
template <class Button>
void ZoneStay(GameObject* panel, Collider* other) {
  // A collider for which Visit names no car leaves the panel as it is. A moving car hides it, and
  // a standing one is handed over on each call, so the button acts on the car that is there now.
  zone_visit v = Visit(other);
  if (!v.car || !panel) return;
  if (!v.standing) {
    panel->SetActive(false);
    return;
  }
  panel->SetActive(true);
  if (auto* b = panel->GetComponent<Button>()) b->PlayerCar = v.car;
}

// Unlike a warehouse window, which closes its screens for any collider, this needs Visit to name a
// car. The button keeps its PlayerCar after the panel is hidden.
void ZoneExit(GameObject* panel, Collider* other) {
  if (panel && Visit(other).car) panel->SetActive(false);
}

}  // namespace

// Both kinds of zone share the same code; the template argument only picks which button component
// on the panel receives the car.
void Zapravka::OnTriggerStay(Collider* other) { ZoneStay<ZapravkaButton>(Buttons.get(), other); }
void Zapravka::OnTriggerExit(Collider* other) { ZoneExit(Buttons.get(), other); }
void STO::OnTriggerStay(Collider* other) { ZoneStay<STOButton>(Buttons.get(), other); }
void STO::OnTriggerExit(Collider* other) { ZoneExit(Buttons.get(), other); }

void ZapravkaButton::ZapravlBenz() {
  if (!PlayerCar) return;
  // Each press flips the flag: one starts fuelling and the next stops it.
  if (auto* e = PlayerCar->GetComponent<engine>()) e->zapravl = !e->zapravl;
}

void STOButton::STOwork() {
  if (!PlayerCar) return;
  auto* c = PlayerCar->GetComponent<crush>();
  if (!c) return;
  // The old value must be kept before the repair overwrites it, as the bill is the missing health:
  // from 60 the player pays 40 times StoimRemont, from 100 nothing.
  const float before = c->hp;
  c->hp = 100;
  Money::klvmoney -= (100 - before) * consts::StoimRemont;
}

// Moves the glow between 0 and 1 and turns it round at either end. With Speed 0.5, dt 0.1 and
// `updown` 1, 0.98 would become 1.03; it is cut to 1 and `updown` turns to -1, so the next step
// gives 0.95. Without the cut, a value still out of range could flip the direction again.
void trigger_light::Step(float dt) {
  bright += dt * Speed * static_cast<float>(updown);
  if (bright > 1) {
    bright = 1;
    updown = -updown;
  } else if (bright < 0) {
    bright = 0;
    updown = -updown;
  }
}

void trigger_light::Update() {
  Step(Time::Delta());
  // Only the alpha follows the glow; the red, green and blue set in the scene stay.
  Col.a = bright;
  if (Mat) Mat->SetColor("_Color", Col);
}

}  // namespace rh::game
