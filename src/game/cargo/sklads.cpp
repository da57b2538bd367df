/*
 * Runs the job loop from offer to payment. The network gathers its windows in Awake, then Start
 * fills the tables and restores a saved order; each window draws an offer from it. A standing car
 * makes its window open the offer screen, or the delivery screen during an order. Accepting copies
 * the offer into the Sklads statics, which Gruz and the saving code also read, and leaves just the
 * destination window switched on. Delivering switches the windows back on, pays and saves.
 */
#include "game/cargo/sklads.h"

#include <string>

#include "game/cargo/cargo_rules.h"
#include "game/cargo/endzakazmenu.h"
#include "game/cargo/openskladmenu.h"
#include "game/cargo/sklad.h"
#include "game/cargo/standing.h"
#include "game/navigation/minimap_gps.h"
#include "game/state/live_values.h"
#include "game/state/money.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "runtime/app/ads.h"
#include "runtime/app/telemetry.h"
#include "runtime/audio/audio_listener.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/random.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/gui.h"
#include "runtime/render/screen.h"

namespace rh::game {

// Builds the list that later switching, searching and drawing rely on. Windows inactive at this
// moment are not in it, while those SetAllWindows turns off later stay listed and can be turned on
// again.
void Sklads::Awake() {
  // Every object of the scene exists now, the later ones not switched on yet.
  sklad.clear();
  Scene::Current().ForEachObject(true, [&](GameObject* go) {
    if (!go->isTemplate() && go->activeInHierarchy() && go->CompareTag("Sklad"))
      if (auto* w = go->GetComponent<Sklad>()) sklad.emplace_back(w);
    return true;
  });
  // Besides giving others the network, this tells ReadOrderInto that a town with an order of its
  // own is loaded.
  save_progress::based = this;
}

void Sklads::OnDestroy() {
  // The comparison keeps the entry of another network that woke before this one was destroyed.
  if (save_progress::based.get() == this) save_progress::based = nullptr;
}

// The tables must be filled before RestoreOrder, which checks the saved cargo index against the
// size of `types`.
void Sklads::Start() {
  types.assign(cargo::kTypes.begin(), cargo::kTypes.end());
  damages.assign(cargo::kDamages.begin(), cargo::kDamages.end());
  towns.assign(cargo::kTowns.begin(), cargo::kTowns.end());
  RestoreOrder();
}

Sklad* Sklads::FindWindow(int32_t npunkt, int32_t nokno) const {
  // Both numbers are compared because a window number is unique only within its point.
  for (const auto& w : sklad)
    if (w && w->npunkt == npunkt && w->nokno == nokno) return w.get();
  return nullptr;
}

// Brings the order back whole or not at all. Every check comes before the first value is copied,
// so a missing window, an unknown cargo or a negative weight leaves no half-restored order.
// Distance and price are taken as saved, not worked out again.
void Sklads::RestoreOrder() {
  EstZakaz = save_progress::EstZakaz;
  if (!EstZakaz) return;
  Sklad* st = FindWindow(save_progress::zakaz_st_punkt, save_progress::zakaz_st_okno);
  Sklad* fn = FindWindow(save_progress::zakaz_fn_punkt, save_progress::zakaz_fn_okno);
  const int32_t type = save_progress::zakaz_type, ves = save_progress::zakaz_ves;
  if (!st || !fn || type < 0 || type >= static_cast<int32_t>(types.size()) || ves < 0) {
    Log::Warning("Sklads: the saved order (start point " + std::to_string(save_progress::zakaz_st_punkt) + " window " +
                 std::to_string(save_progress::zakaz_st_okno) + ", destination point " +
                 std::to_string(save_progress::zakaz_fn_punkt) + " window " + std::to_string(save_progress::zakaz_fn_okno) +
                 ", cargo " + std::to_string(type) + ", weight " + std::to_string(ves) +
                 " kg) does not fit this town; starting without an order");
    EstZakaz = false;
    zakaz_st = zakaz_fn = nullptr;
    return;
  }
  zakaz_st = st;
  zakaz_fn = fn;
  zakaz_distan = save_progress::zakaz_distan;
  zakaz_type = type;
  zakaz_damage = save_progress::zakaz_damage;
  zakaz_ves = ves;
  zakaz_cost = save_progress::zakaz_cost;
  // The scene comes up with its windows on, so the restored order has to switch off all but its
  // destination, as accepting does.
  BuildWayToFinish();
}

Sklads::unitzakaz Sklads::GetZakaz(const Sklad& skl) {
  unitzakaz z;
  std::vector<int32_t> points;
  // One entry per window keeps the drawn index valid for `sklad`. An empty reference is given the
  // asking window's own point, so it can never be drawn as a destination.
  for (const auto& w : sklad) points.push_back(w ? w->npunkt : skl.npunkt);
  int dest = cargo::DrawDestination(points, skl.npunkt);
  // The offer goes back without a finish, which the windows and the offer screen take as no offer.
  // The flag limits the message to one per network, however many windows ask.
  if (dest < 0) {
    if (!warnedNoDestination_)
      Log::Error("Sklads: no window stands at another point than point " + std::to_string(skl.npunkt) +
                 "; its windows offer no cargo");
    warnedNoDestination_ = true;
    return z;
  }
  z.finish = sklad[static_cast<size_t>(dest)].get();
  // Falls back to the fixed number of cargo kinds when `types` is still empty, so a draw does not
  // depend on Sklads::Start having run.
  z.type = Random::Range(0, static_cast<int>(types.empty() ? cargo::kCargoKinds : types.size()));
  z.ves = cargo::DrawWeight(selected_car::numbcar);
  Telemetry::Event("offer", {{"window", {skl.npunkt, skl.nokno}},
                             {"finish", {z.finish->npunkt, z.finish->nokno}},
                             {"type", z.type},
                             {"ves", z.ves}});
  return z;
}

void Sklads::SetAllWindows(bool on) {
  for (auto& w : sklad)
    if (w) w->gameObject()->SetActive(on);
}

// All windows go off first and the destination on afterwards; the other way round it would be
// switched off too. The target is set before FindWay so that the route leads to the new place.
void Sklads::BuildWayToFinish() {
  SetAllWindows(false);
  if (zakaz_fn) zakaz_fn->gameObject()->SetActive(true);
  if (minimap && zakaz_fn) {
    minimap->targetrealpos = zakaz_fn->transform().position();
    minimap->FindWay();
  }
}

void Sklads::CloseScreens() {
  if (openbutton) openbutton->SetActive(false);
  if (openEndZakazMenu) openEndZakazMenu->SetActive(false);
}

// Clearing the flag first makes a second call return early, so an order pays once. The pay is
// added before Save, so the file gets the finished order and the money together.
void Sklads::EndZakaz() {
  if (!EstZakaz) return;
  EstZakaz = false;
  SetAllWindows(true);
  if (minimap) minimap->targetrealpos = Vec3(minimap_gps::kDelivered);
  Money::klvmoney += static_cast<float>(zakaz_cost);
  save_progress::Save();
  if (minimap) minimap->ClearWay();
  TryShowAd();
}

// Only starts the countdown; OnGUI pauses the game and shows the ad.
void Sklads::TryShowAd() {
  if (!Ads::Provider().IsReady(AdKind::Interstitial)) return;
  loadAdInGame = true;
  time = 3;
}

void Sklads::Update() {
  if (EstZakaz) {
    // During an order the route is searched again about every five seconds, so it keeps up with a
    // car that has moved on or left it.
    updatetimermimimap += Time::Delta();
    if (updatetimermimimap > 5) {
      updatetimermimimap = 0;
      if (minimap) minimap->FindWay();
    }
  }
  int on = 0;
  // The conditional applies to the whole `&&` expression, so an empty reference counts as 0.
  for (auto& w : sklad) on += w && w->gameObject()->activeInHierarchy() ? 1 : 0;
  Telemetry::Set("cargo.order", EstZakaz);
  Telemetry::Set("cargo.openmenu", openmenu);
  Telemetry::Set("cargo.windows_on", on);
  Telemetry::Set("time_scale", Time::Scale());
}

// Runs the wait before an ad. From 3 the countdown drops below 1 after about two seconds; if an ad
// is ready then, it is shown and `time` becomes -1, so the next call restores speed and sound. If
// none is ready, the box stays until the countdown reaches 0.
void Sklads::OnGUI() {
  if (!loadAdInGame) return;
  if (time <= 0) {
    loadAdInGame = false;
    Time::SetScale(1);
    AudioListener::SetPause(false);
    return;
  }
  Time::SetScale(0);
  AudioListener::SetPause(true);
  // Has to be unscaled time: the scale was just set to 0, and a scaled delta would never end the
  // wait.
  time -= Time::UnscaledDelta();
  // The box in the network's own skin; the skin of the other screens' GUI code stays theirs.
  const Rect screen(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
  if (customSkin) GUI::Box(screen, "WAIT...", customSkin->box);
  else GUI::Box(screen, "WAIT...");
  if (time < 1 && Ads::Provider().IsReady(AdKind::Interstitial)) {
    Ads::Provider().Show(AdKind::Interstitial);
    time = -1;
  }
}

void Sklads::ReadOrderInto(saved_order& o) {
  // Outside a town with windows the progress state keeps the order it has.
  if (!save_progress::based) return;
  o.EstZakaz = EstZakaz;
  // Without an order just the flag is written; the other values in `o` stay and mean nothing while
  // it is false.
  if (!EstZakaz) return;
  // Windows are saved as a point and window number, which FindWindow turns back into an object
  // when the town is loaded again.
  if (zakaz_st) o.zakaz_st_punkt = zakaz_st->npunkt, o.zakaz_st_okno = zakaz_st->nokno;
  if (zakaz_fn) o.zakaz_fn_punkt = zakaz_fn->npunkt, o.zakaz_fn_okno = zakaz_fn->nokno;
  o.zakaz_distan = zakaz_distan;
  o.zakaz_type = zakaz_type;
  o.zakaz_damage = zakaz_damage;
  o.zakaz_ves = zakaz_ves;
  o.zakaz_cost = zakaz_cost;
}

// Statics outlive any one Sklads object, so destroying a network does not clear the order; this
// does.
void Sklads::ResetStatics() {
  EstZakaz = false;
  zakaz_st = zakaz_fn = nullptr;
  zakaz_distan = 0;
  zakaz_type = 0;
  zakaz_damage = 0;
  zakaz_ves = 0;
  zakaz_cost = 0;
}

// --- windows ---

Sklads* Sklad::Network() const {
  // Gives null when either parent or the component is absent, so callers test the result.
  Transform* p = transform().parent();
  Transform* pp = p ? p->parent() : nullptr;
  return pp ? pp->gameObject()->GetComponent<Sklads>() : nullptr;
}

void Sklad::GetNewZakaz() {
  // Without a network the window keeps the offer it had.
  if (Sklads* net = Network()) myzakaz = net->GetZakaz(*this);
}

void Sklad::Start() { GetNewZakaz(); }

void Sklad::OnTriggerStay(Collider* other) {
  zone_visit v = Visit(other);
  Sklads* net = Network();
  if (!v.car || !net) return;
  if (!v.standing) {
    net->CloseScreens();
    net->openmenu = false;
    return;
  }
  // Fills a screen once per stop. Without this the delivery screen would draw the window a new
  // offer on each call. The buttons hide their screens but leave `openmenu` set, so the next
  // screen waits until the car moves inside a window or a collider leaves one.
  if (net->openmenu) return;
  if (Sklads::EstZakaz) {
    if (!net->openEndZakazMenu) return;
    net->openEndZakazMenu->SetActive(true);
    net->openmenu = true;
    if (auto* screen = net->openEndZakazMenu->GetComponent<endzakazmenu>()) screen->UpdateText(*this);
  } else {
    // A window without an offer (no other point to send cargo to) opens nothing.
    if (!myzakaz.finish || !net->openbutton) return;
    net->openbutton->SetActive(true);
    net->openmenu = true;
    if (auto* screen = net->openbutton->GetComponent<openskladmenu>()) screen->UpdateText(*this);
  }
}

void Sklad::OnTriggerExit(Collider*) {
  if (Sklads* net = Network()) {
    net->CloseScreens();
    net->openmenu = false;
  }
}

// --- screens ---

void openskladmenu::UpdateText(Sklad& skl) {
  // A network set in the scene takes precedence over the one found through the window's parents.
  Sklads* net = based ? based.get() : skl.Network();
  if (!net || !skl.myzakaz.finish) return;
  Sklad& fn = *skl.myzakaz.finish;
  zakaz_st = &skl;
  zakaz_fn = &fn;
  // A straight line between the two windows, not the length of the route.
  zakaz_distan = glm::distance(skl.transform().position(), fn.transform().position());
  zakaz_type = skl.myzakaz.type;
  size_t t = static_cast<size_t>(zakaz_type);
  // Must come before Price, which uses it. For wood, rated 15, over 1000 m at 3000 kg: 1000 * 8 *
  // 2 / 5 = 3200 dollars. A cargo index outside the table counts as damage 0.
  zakaz_damage = t < net->damages.size() ? net->damages[t] : 0;
  zakaz_ves = skl.myzakaz.ves;
  zakaz_cost = cargo::Price(zakaz_distan, zakaz_damage, zakaz_ves);
  if (textopen) textopen->text = cargo::WindowLine(net->towns, skl.ntown, skl.npunkt, skl.nokno);
  if (textfinish) textfinish->text = cargo::WindowLine(net->towns, fn.ntown, fn.npunkt, fn.nokno);
  if (textdistan) textdistan->text = cargo::DistanceText(zakaz_distan);
  if (texttype) texttype->text = t < net->types.size() ? net->types[t] : "";
  if (textdamage) textdamage->text = cargo::DamageText(zakaz_damage);
  if (textves) textves->text = cargo::WeightText(zakaz_ves);
  if (textcost) textcost->text = cargo::CostText(zakaz_cost);
}

void openskladmenu::AccessZakaz() {
  // A second press, or a press before any offer was shown, changes nothing.
  if (Sklads::EstZakaz || !zakaz_st || !zakaz_fn) return;
  Sklads::EstZakaz = true;
  Sklads::zakaz_st = zakaz_st.get();
  Sklads::zakaz_fn = zakaz_fn.get();
  // Copies what the screen last showed rather than the window's current offer, so the player gets
  // the price that was displayed.
  Sklads::zakaz_distan = zakaz_distan;
  Sklads::zakaz_type = zakaz_type;
  Sklads::zakaz_damage = zakaz_damage;
  Sklads::zakaz_ves = zakaz_ves;
  Sklads::zakaz_cost = zakaz_cost;
  Sklads* net = based ? based.get() : zakaz_st->Network();
  // Reads the static destination, so it has to follow the copying above.
  if (net) net->BuildWayToFinish();
  gameObject()->SetActive(false);
  // The accepted values now live in the statics, so the start window can replace its offer without
  // touching the order.
  zakaz_st->GetNewZakaz();
  save_progress::Save();
}

void endzakazmenu::UpdateText(Sklad& skl) {
  Sklads* net = based ? based.get() : skl.Network();
  if (!net) return;
  size_t t = static_cast<size_t>(Sklads::zakaz_type);
  if (textopen) textopen->text = cargo::WindowLine(net->towns, skl.ntown, skl.npunkt, skl.nokno);
  if (textstart && Sklads::zakaz_fn) {
    const Sklad& fn = *Sklads::zakaz_fn;
    textstart->text = cargo::WindowLine(net->towns, fn.ntown, fn.npunkt, fn.nokno);
  }
  if (textdistan) textdistan->text = cargo::DistanceText(Sklads::zakaz_distan);
  if (texttype) texttype->text = t < net->types.size() ? net->types[t] : "";
  if (textdamage) textdamage->text = cargo::DamageText(t < net->damages.size() ? net->damages[t] : 0);
  if (textves) textves->text = cargo::WeightText(Sklads::zakaz_ves);
  if (textcost) textcost->text = cargo::CostText(Sklads::zakaz_cost);
  // The window's next offer is drawn when the screen is filled, not when the button is pressed;
  // the order itself is untouched.
  skl.GetNewZakaz();
}

// No window is passed in, so save_progress::based stands in when the scene gives no network. Which
// window the car stands at is not tested here; that rests on BuildWayToFinish leaving just the
// destination switched on.
void endzakazmenu::EndZakaz() {
  gameObject()->SetActive(false);
  Sklads* net = based ? based.get() : save_progress::based.get();
  if (net) net->EndZakaz();
}

}  // namespace rh::game
