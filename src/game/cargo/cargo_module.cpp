/*
 * Connects the cargo components to the scene files and to the progress file. One function
 * publishes each component under a string name, with pointers to the fields a scene may fill and
 * small lambdas for the buttons' methods. The other hands save_progress a callback that assembles
 * the order to be saved. State that is worked out while playing, such as a window's offer or the
 * order held in the Sklads statics, is left out of the field lists.
 */
#include "game/cargo/cargo_module.h"

#include "game/cargo/endzakazmenu.h"
#include "game/cargo/gruz.h"
#include "game/cargo/openskladmenu.h"
#include "game/cargo/sklad.h"
#include "game/cargo/sklads.h"
#include "game/cargo/sto.h"
#include "game/cargo/sto_button.h"
#include "game/cargo/trigger_light.h"
#include "game/cargo/zapravka.h"
#include "game/cargo/zapravka_button.h"
#include "game/navigation/minimap_gps.h"
#include "game/state/save_progress.h"
#include "runtime/core/registry.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/gui.h"
#include "runtime/gui/ui_event.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/asset_fields.h"

namespace rh::game {

// The strings are the names by which data finds types and fields, and the member pointers are the
// C++ side. Renaming a member is free as long as its string stays; changing a string cuts off the
// data that uses it.
void RegisterCargoComponents() {
  // Scene values for some of these do not last: Sklads::Awake rebuilds `sklad`, and Sklads::Start
  // replaces `types`, `damages` and `towns` with the tables of cargo_rules.h.
  ComponentRegistry::Register<Sklads>("Sklads")
      .Field("customSkin", &Sklads::customSkin)
      .Field("sklad", &Sklads::sklad)
      .Field("types", &Sklads::types)
      .Field("damages", &Sklads::damages)
      .Field("towns", &Sklads::towns)
      .Field("openbutton", &Sklads::openbutton)
      .Field("openEndZakazMenu", &Sklads::openEndZakazMenu)
      .Field("openmenu", &Sklads::openmenu)
      .Field("minimap", &Sklads::minimap)
      .Field("updatetimermimimap", &Sklads::updatetimermimimap)
      .Field("loadAdInGame", &Sklads::loadAdInGame)
      .Field("time", &Sklads::time);
  ComponentRegistry::Register<Sklad>("Sklad")
      .Field("ntown", &Sklad::ntown)
      .Field("npunkt", &Sklad::npunkt)
      .Field("nokno", &Sklad::nokno);
  // A `carRigidbody` given here is kept, because Gruz::Start searches only when it is empty;
  // `massgruz` is worked out anew in each Update.
  ComponentRegistry::Register<Gruz>("Gruz").Field("massgruz", &Gruz::massgruz).Field("carRigidbody", &Gruz::carRigidbody);
  // The screen's `zakaz_st` and `zakaz_fn` are not fields for the scene. UpdateText sets them, and
  // until it has, AccessZakaz does nothing.
  ComponentRegistry::Register<openskladmenu>("openskladmenu")
      .Field("based", &openskladmenu::based)
      .Field("textopen", &openskladmenu::textopen)
      .Field("textfinish", &openskladmenu::textfinish)
      .Field("textdistan", &openskladmenu::textdistan)
      .Field("texttype", &openskladmenu::texttype)
      .Field("textdamage", &openskladmenu::textdamage)
      .Field("textves", &openskladmenu::textves)
      .Field("textcost", &openskladmenu::textcost)
      .Field("zakaz_distan", &openskladmenu::zakaz_distan)
      .Field("zakaz_type", &openskladmenu::zakaz_type)
      .Field("zakaz_damage", &openskladmenu::zakaz_damage)
      .Field("zakaz_ves", &openskladmenu::zakaz_ves)
      .Field("zakaz_cost", &openskladmenu::zakaz_cost);
  // No order values are listed because this screen reads them straight from the Sklads statics.
  ComponentRegistry::Register<endzakazmenu>("endzakazmenu")
      .Field("based", &endzakazmenu::based)
      .Field("textopen", &endzakazmenu::textopen)
      .Field("textstart", &endzakazmenu::textstart)
      .Field("textdistan", &endzakazmenu::textdistan)
      .Field("texttype", &endzakazmenu::texttype)
      .Field("textdamage", &endzakazmenu::textdamage)
      .Field("textves", &endzakazmenu::textves)
      .Field("textcost", &endzakazmenu::textcost);
  ComponentRegistry::Register<Zapravka>("Zapravka").Field("Buttons", &Zapravka::Buttons);
  ComponentRegistry::Register<ZapravkaButton>("ZapravkaButton").Field("PlayerCar", &ZapravkaButton::PlayerCar);
  ComponentRegistry::Register<STO>("STO").Field("Buttons", &STO::Buttons);
  ComponentRegistry::Register<STOButton>("STOButton").Field("PlayerCar", &STOButton::PlayerCar);
  // `bright` and `updown` are the glow's current level and direction, so a scene can choose where
  // in its cycle a marker starts.
  ComponentRegistry::Register<trigger_light>("trigger_light")
      .Field("Mat", &trigger_light::Mat)
      .Field("Col", &trigger_light::Col)
      .Field("Speed", &trigger_light::Speed)
      .Field("bright", &trigger_light::bright)
      .Field("updown", &trigger_light::updown);

  // The casts are unchecked: the type in each lambda must be the one registered under the string
  // beside it, or the call works on the wrong object.
  UiMethods::Register("openskladmenu", "AccessZakaz", [](Component& c) { static_cast<openskladmenu&>(c).AccessZakaz(); });
  UiMethods::Register("endzakazmenu", "EndZakaz", [](Component& c) { static_cast<endzakazmenu&>(c).EndZakaz(); });
  UiMethods::Register("ZapravkaButton", "ZapravlBenz", [](Component& c) { static_cast<ZapravkaButton&>(c).ZapravlBenz(); });
  UiMethods::Register("STOButton", "STOwork", [](Component& c) { static_cast<STOButton&>(c).STOwork(); });
}

bool InstallCargo(const AppOptions&) {
  // Starts from the order save_progress already holds and lets the town overwrite it. The order of
  // the two steps matters: when no town is loaded, ReadOrderInto returns at once and the earlier
  // values are saved again unchanged.
  save_progress::ReadOrder = [] {
    saved_order o;
    o.EstZakaz = save_progress::EstZakaz;
    o.zakaz_st_punkt = save_progress::zakaz_st_punkt;
    o.zakaz_st_okno = save_progress::zakaz_st_okno;
    o.zakaz_fn_punkt = save_progress::zakaz_fn_punkt;
    o.zakaz_fn_okno = save_progress::zakaz_fn_okno;
    o.zakaz_distan = save_progress::zakaz_distan;
    o.zakaz_type = save_progress::zakaz_type;
    o.zakaz_damage = save_progress::zakaz_damage;
    o.zakaz_ves = save_progress::zakaz_ves;
    o.zakaz_cost = save_progress::zakaz_cost;
    Sklads::ReadOrderInto(o);
    return o;
  };
  return true;
}

}  // namespace rh::game
