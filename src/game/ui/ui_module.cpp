#include "game/ui/ui_module.h"

#include "game/visuals/car_color.h"

#include "game/state/options.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/ui/garage_menu.h"
#include "game/ui/languages.h"
#include "game/ui/loadskr.h"
#include "game/ui/menu_links.h"
#include "game/ui/menuoptions.h"
#include "game/ui/menupause.h"
#include "game/vehicle/lights.h"
#include "runtime/app/telemetry.h"
#include "runtime/audio/audio_listener.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/gui/ui_event.h"
#include "runtime/render/asset_fields.h"
#include "runtime/render/render_settings.h"

namespace rh::game {

namespace {

bool Active(const Ref<GameObject>& go) { return go && go->activeSelf(); }

// [head lights, left, right] of the car on show: the garage's exhibit or the player's car.
nlohmann::ordered_json Lamps() {
  if (lightsGar* g = lightsGar::Instance.get())
    return {Active(g->light), Active(g->povoL), Active(g->povoR)};
  GameObject* car = nullptr;
  if (GameObject* cam = save_progress::me.get())
    for (auto& c : cam->components())
      if (auto* f = dynamic_cast<car_follower*>(c.get())) car = f->FollowedCar();
  if (lights* l = car ? car->GetComponent<lights>() : nullptr)
    return {l->lightOff && !l->lightOff->activeSelf(), Active(l->povoL), Active(l->povoR)};
  return {false, false, false};
}

class ui_telemetry final : public EngineSystem {
 public:
  int64_t steps = 0;
  void StepBegin() override { ++steps; }
  void EndFrame() override {
    if (!Telemetry::enabled()) return;
    Telemetry::Set("ui.scene", SceneManager::ActiveSceneIndex());
    Telemetry::Set("ui.level", loadskr::level);
    Telemetry::Set("ui.loading", scene_loading::loading);
    Telemetry::Set("ui.ind", options_page::ind);
    Telemetry::Set("ui.lang", language_state::lang);
    Telemetry::Set("ui.onoff", pause_state::onoff);
    Telemetry::Set("ui.numbcar", selected_car::numbcar);
    Telemetry::Set("ui.currentCarID", save_progress::currentCarID);
    Telemetry::Set("ui.svet", controlGar::svet);
    Telemetry::Set("ui.povor", controlGar::povor);
    Telemetry::Set("ui.lamps", Lamps());
    Telemetry::Set("ui.timeScale", Time::Scale());
    Telemetry::Set("ui.audioPaused", AudioListener::pause());
    Telemetry::Set("ui.quality", QualitySettings::GetQualityLevel());
    int fps = QualitySettings::targetFrameRate();
    Telemetry::Set("ui.fpsTarget", fps > 0 ? fps : 0);
    Telemetry::Set("ui.mapToggles", map_standin::toggles);
    Telemetry::Set("physics.steps", steps);
  }
  int order() const override { return 1000; }
};

template <class T>
void Method(const char* type, const char* name, void (T::*fn)()) {
  UiMethods::Register(type, name, [fn](Component& c) { (static_cast<T&>(c).*fn)(); });
}

}  // namespace

void RegisterUiComponents() {
  ComponentRegistry::Register<languages>("languages")
      .Field("lastlang", &languages::lastlang)
      .Field("eng", &languages::eng)
      .Field("rus", &languages::rus);
  ComponentRegistry::Register<ChangerUITexts>("ChangerUITexts").Field("canvas", &ChangerUITexts::canvas);
  ComponentRegistry::Register<menuoptions>("menuoptions")
      .Field("garage", &menuoptions::garage)
      .Field("customSkin", &menuoptions::customSkin);
  ComponentRegistry::Register<seefps>("seefps").Field("updateInterval", &seefps::updateInterval);
  ComponentRegistry::Register<start>("start").Field("loadENG", &start::loadENG).Field("loadRUS", &start::loadRUS);
  ComponentRegistry::Register<loadskr>("loadskr")
      .Field("loadENG", &loadskr::loadENG)
      .Field("loadRUS", &loadskr::loadRUS);
  ComponentRegistry::Register<menu>("menu")
      .Field("customSkin", &menu::customSkin)
      .Field("time", static_cast<float menu::*>(&menu::time))
      .Field("windowWrongCar", &menu::windowWrongCar)
      .Field("textWindowWrongCar", &menu::textWindowWrongCar)
      .Field("textAcceptButton", &menu::textAcceptButton)
      .Field("textCancelButton", &menu::textCancelButton)
      .Field("networkWindow", &menu::networkWindow);
  ComponentRegistry::Register<movenumbcar>("movenumbcar").Field("customSkin", &movenumbcar::customSkin);
  ComponentRegistry::Register<controlGar>("controlGar")
      .Field("SVET", &controlGar::SVET)
      .Field("POVORL", &controlGar::POVORL)
      .Field("POVORR", &controlGar::POVORR)
      .Field("POVORA", &controlGar::POVORA);
  ComponentRegistry::Register<lightsGar>("lightsGar")
      .Field("light", &lightsGar::light)
      .Field("light2", &lightsGar::light2)
      .Field("povoL", &lightsGar::povoL)
      .Field("povoR", &lightsGar::povoR)
      .Field("light_off", &lightsGar::light_off)
      .Field("povoL_off", &lightsGar::povoL_off)
      .Field("povoR_off", &lightsGar::povoR_off)
      .Field("migtime1", static_cast<float lightsGar::*>(&lightsGar::migtime1))
      .Field("migtime2", static_cast<float lightsGar::*>(&lightsGar::migtime2));
  ComponentRegistry::Register<menupause>("menupause")
      .Field("RepairStations", &menupause::RepairStations)
      .Field("go_minimap", &menupause::go_minimap)
      .Field("pausepanel", &menupause::pausepanel)
      .Field("time", static_cast<float menupause::*>(&menupause::time))
      .Field("customSkin", &menupause::customSkin);
  ComponentRegistry::Register<network_standin>("network_standin").Field("Root", &network_standin::Root);

  Method<menu>("menu", "AcceptChanges", &menu::AcceptChanges);
  Method<menu>("menu", "DiscardChanges", &menu::DiscardChanges);
  Method<menu>("menu", "OnGoToTownButton", &menu::OnGoToTownButton);
  Method<network_standin>("network_standin", "OpenWindow", &network_standin::OpenWindow);
  Method<network_standin>("network_standin", "CloseWindow", &network_standin::CloseWindow);
  Method<menupause>("menupause", "OpenPause", &menupause::OpenPause);
  Method<menupause>("menupause", "ClosePause", &menupause::ClosePause);
}

bool InstallUi(const AppOptions&) {
  // The paint picker's buttons speak the current language; the car arrows hide while it is open.
  interface_texts::lookup = [](int entry) { return languages::Text(entry); };
  movenumbcar::PaintPickerOpen = [] { return CarColor::ind != 0; };
  static ui_telemetry* system = nullptr;
  bool present = false;
  for (EngineSystem* s : Engine::systems()) present = present || s == system;
  if (!present) {
    static ui_telemetry instance;
    system = &instance;
    Engine::AddSystem(system);
  }
  return true;
}

void ResetUiForTests() {
  loadskr::level = 0;
  scene_loading::loading = false;
  options_page::ind = 0;
  pause_state::onoff = 0;
  controlGar::svet = false;
  controlGar::povor = 0;
  languages::textstr.clear();
  languages::filledLang = -1;
  map_standin::openmap = false;
  map_standin::toggles = 0;
  options_file::ResetForTests();
}

}  // namespace rh::game
