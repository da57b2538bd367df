#include "game/ui/menupause.h"

#include <limits>

#include "game/state/money.h"
#include "game/state/save_progress.h"
#include "game/ui/languages.h"
#include "game/ui/loadskr.h"
#include "game/ui/menu_layout.h"
#include "game/ui/menu_links.h"
#include "game/vehicle/crush.h"
#include "game/vehicle/engine.h"
#include "runtime/app/ads.h"
#include "runtime/audio/audio_listener.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/screen.h"

namespace rh::game {

Rect menupause::MainRow(int32_t, int32_t H, int32_t s, int32_t row) {
  static constexpr float offsets[] = {-1, -0.5f, 0.25f, 1};
  const float fs = static_cast<float>(s);
  return Rect(0, static_cast<float>(H / 2) + offsets[row] * fs, 2 * fs, 0.5f * fs);
}

Rect menupause::ConfirmRow(int32_t W, int32_t H, int32_t s, int32_t row) {
  const float x = static_cast<float>((W - 4 * s) / 2), fs = static_cast<float>(s);
  const float y = row == 0 ? static_cast<float>((H - 2 * s) / 2) : row == 1 ? static_cast<float>((H - s) / 2)
                                                                             : static_cast<float>(H / 2);
  return Rect(x, y, 4 * fs, 0.5f * fs);
}

int32_t menupause::NearestStation(const std::vector<Vec3>& stations, const Vec3& p) {
  int32_t best = -1;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < stations.size(); ++i) {
    float d = glm::distance(stations[i], p);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int32_t>(i);
    }
  }
  return best;
}

void menupause::Awake() {
  onoff = 0;
  // Sound stopped by a pause that a scene change cut short comes back with the new town.
  AudioListener::SetPause(false);
}

void menupause::OpenPause() {
  onoff = 1;
  Time::SetScale(0);
  AudioListener::SetPause(true);
  CallOpenMap(go_minimap.get());
  if (pausepanel) pausepanel->SetActive(true);
  Ads::Provider().Show(AdKind::Banner);
  save_progress::Save();
}

void menupause::ClosePause() {
  onoff = 0;
  Time::SetScale(1);
  AudioListener::SetPause(false);
  CallOpenMap(go_minimap.get());
  if (pausepanel) pausepanel->SetActive(false);
  Ads::Provider().Hide(AdKind::Banner);
}

void menupause::ReturnToGarage() {
  onoff = 0;
  AudioListener::SetPause(false);
  camera_view::zadcam = 0;
  Ads::Provider().Hide(AdKind::Banner);
  if (TryBegin(loadskr::kGarageScene)) Time::SetScale(1);
  else loadskr::level = loadskr::kGarageScene;
  LeaveNetworkPlay();
}

void menupause::Call911() {
  GameObject* car = nullptr;
  for (auto& c : gameObject()->components())
    if (auto* f = dynamic_cast<car_follower*>(c.get())) car = f->FollowedCar();
  if (!car) {
    Log::Warning("menupause: no car to carry to a repair station");
    return;
  }
  std::vector<Vec3> places;
  for (const Ref<Transform>& t : RepairStations) places.push_back(t ? t->position() : Vec3(std::numeric_limits<float>::infinity()));
  int32_t k = NearestStation(places, car->transform().position());
  if (k < 0 || !RepairStations[static_cast<size_t>(k)]) {
    Log::Error("menupause: the scene has no repair station");
    return;
  }
  Transform* station = RepairStations[static_cast<size_t>(k)].get();
  car->transform().SetPosition(station->position());
  car->transform().SetRotation(station->rotation());
  Money::klvmoney -= kCallPrice;
  if (auto* body = car->GetComponent<Rigidbody>()) body->Sleep();
  if (auto* e = car->GetComponent<engine>(); e && e->kolvobnz < kMinFuel) e->kolvobnz = kMinFuel;
  if (auto* c = car->GetComponent<crush>(); c && c->hp < kMinHealth) c->hp = kMinHealth;
}

void menupause::Update() {
  if (!Input::GetKeyDown(Key::Escape)) return;
  if (onoff != 0) ClosePause();
  else OpenPause();
}

void menupause::DrawPage(int32_t W, int32_t H) {
  const std::string& (*T)(int32_t) = &languages::Text;
  if (onoff == 1) {
    if (GUI::Button(MainRow(W, H, size, 0), T(3))) ClosePause();
    else if (GUI::Button(MainRow(W, H, size, 1), T(19))) onoff = 2;
    else if (GUI::Button(MainRow(W, H, size, 2), T(41))) onoff = 3;
    else if (GUI::Button(MainRow(W, H, size, 3), T(5))) onoff = 10;
    return;
  }
  if (onoff != 2 && onoff != 3 && onoff != 10) return;
  const int32_t page = onoff;
  GUI::Label(ConfirmRow(W, H, size, 0), T(page == 3 ? 42 : 16));
  if (GUI::Button(ConfirmRow(W, H, size, 1), T(0))) {
    if (page == 2) {
      ReturnToGarage();
    } else if (page == 3) {
      Call911();
      ClosePause();
    } else {
      Engine::Quit();
    }
  }
  if (GUI::Button(ConfirmRow(W, H, size, 2), T(1))) onoff = 1;
}

void menupause::OnGUI() {
  const int32_t W = Screen::width(), H = Screen::height();
  menu_layout::Relayout(&wight, &size, customSkin, false);
  if (!scene_loading::loading) {
    // A page chosen by a button is drawn in the same pass.
    const int32_t first = onoff;
    DrawPage(W, H);
    if (onoff != first) DrawPage(W, H);
  }
  int32_t scene = Step(Time::UnscaledDelta(), Rect(0, 0, static_cast<float>(W), static_cast<float>(H)));
  if (scene >= 0) loadskr::level = scene;
}

}  // namespace rh::game
