/*
 * Garage screen: the menu buttons, car selection, light switches, the lamps of the displayed car
 * and the network window. The classes meet through shared values rather than calls.
 * options_page::ind at 0 enables the buttons, and 999 blocks them while a window or countdown is
 * up. controlGar writes svet and povor, which lightsGar reads each frame, and a scene change is
 * requested by setting loadskr::level.
 */
#include "game/ui/garage_menu.h"

#include "game/net/multiplayer_values.h"
#include "game/net/network_window.h"
#include "game/state/consts.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/ui/languages.h"
#include "game/ui/loadskr.h"
#include "game/ui/menu_layout.h"
#include "game/ui/options_page.h"
#include "game/vehicle/lights.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/render/screen.h"

namespace rh::game {

namespace {
Rect ScreenRect() {
  return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}
// Calls SetActive only on a real change, so lightsGar can call this every frame; an empty
// reference is skipped.
void SetLamp(const Ref<GameObject>& lamp, bool on) {
  if (lamp && lamp->activeSelf() != on) lamp->SetActive(on);
}
}  // namespace

// --- menu ---

Rect menu::LetsGoRect(int32_t s) { return Rect(0, 0, 1.5f * static_cast<float>(s), 0.75f * static_cast<float>(s)); }
// Starts where LetsGoRect ends: for s = 100 it spans x from 150 to 350 and is 75 high.
Rect menu::MultiplayerRect(int32_t s) {
  const float fs = static_cast<float>(s);
  return Rect(1.5f * fs, 0, 2 * fs, 0.75f * fs);
}

void menu::Start() {
  Ref<menu> self(this);
  // The callback is global and may be called after this menu is gone, so it tests its reference
  // first, and OnDestroy clears it.
  network_play_links::goToTown = [self] {
    if (self) self->OnGoToTownButton();
  };
}

void menu::OnDestroy() { network_play_links::goToTown = nullptr; }

void menu::OnGoToTownButton() {
  // Set before either branch, so the buttons vanish both during the countdown and behind the
  // wrong-car window.
  options_page::ind = 999;
  if (selected_car::numbcar == save_progress::currentCarID) GoToTownAndTryShowAd();
  else ShowWindowWrongCar();
}

void menu::GoToTownAndTryShowAd() {
  // When TryBegin accepts, the level is not set here; OnGUI sets it once Step returns the scene.
  if (!TryBegin(loadskr::kTownScene)) loadskr::level = loadskr::kTownScene;
}

void menu::ShowWindowWrongCar() {
  if (windowWrongCar) windowWrongCar->SetActive(true);
  if (textWindowWrongCar) textWindowWrongCar->text = languages::Text(44);
  if (textAcceptButton) textAcceptButton->text = languages::Text(14);
  if (textCancelButton) textCancelButton->text = languages::Text(15);
}

void menu::HideWindowWrongCar() {
  if (windowWrongCar) windowWrongCar->SetActive(false);
}

void menu::AcceptChanges() {
  // The car change must come before the town request, which may set the level at once. ind stays
  // at 999, so the buttons do not return while leaving.
  save_progress::ChangeCarAndGoToStartPosition();
  GoToTownAndTryShowAd();
  HideWindowWrongCar();
}

void menu::DiscardChanges() {
  // Gives the menu buttons back, as OnGoToTownButton had blocked them.
  options_page::ind = 0;
  // A mode the network window chose would otherwise make the next "Let's go!" host or join.
  DiscardNetworkMode();
  HideWindowWrongCar();
}

void menu::OnGUI() {
  menu_layout::Relayout(&wight, &size, customSkin, true);
  if (options_page::ind == 0 && !scene_loading::loading) {
    if (GUI::Button(LetsGoRect(size), languages::Text(33))) OnGoToTownButton();
    if (GUI::Button(MultiplayerRect(size), languages::Text(47))) CallOpenWindow(networkWindow.get());
  }
  // Stands outside the button test because ind is 999 during the countdown; inside it, the
  // countdown would never advance. A result of -1 means there is nothing to request yet.
  int32_t scene = Step(Time::UnscaledDelta(), ScreenRect());
  if (scene >= 0) loadskr::level = scene;
}

// --- movenumbcar ---

int32_t movenumbcar::Stepped(int32_t n, int32_t delta) {
  // Wraps at both ends: with 10 cars, 0 stepped by -1 gives 9 and 9 stepped by 1 gives 0. A larger
  // step lands on the end car rather than carrying the remainder.
  n += delta;
  if (n < 0) n = consts::KolvoCar - 1;
  if (n >= consts::KolvoCar) n = 0;
  return n;
}

Rect movenumbcar::LeftRect(int32_t, int32_t H, int32_t s) {
  return Rect(0, static_cast<float>((H - s) / 2), 0.5f * static_cast<float>(s), static_cast<float>(s));
}
Rect movenumbcar::RightRect(int32_t W, int32_t H, int32_t s) {
  const float fs = static_cast<float>(s);
  return Rect(static_cast<float>(W) - 0.5f * fs, static_cast<float>((H - s) / 2), 0.5f * fs, fs);
}

void movenumbcar::OnGUI() {
  const int32_t W = Screen::width(), H = Screen::height();
  if (W != wight) {
    // The unit is recomputed only when the width changes, while the arrows use the current height
    // on each pass.
    size = menu_layout::CoarseUnit(W, H);
    wight = W;
  }
  if (options_page::ind != 0 || scene_loading::loading || (PaintPickerOpen && PaintPickerOpen())) return;
  if (customSkin) GUI::SetSkin(customSkin);
  if (GUI::Button(LeftRect(W, H, size), "<")) selected_car::numbcar = Stepped(selected_car::numbcar, -1);
  if (GUI::Button(RightRect(W, H, size), ">")) selected_car::numbcar = Stepped(selected_car::numbcar, 1);
}

// --- controlGar ---

int32_t controlGar::Toggled(int32_t p, int32_t mode) { return p == mode ? 0 : mode; }

// Four squares of side b fill the bottom right corner. For W = 1280, H = 720 and a = 200 they
// start at x = 880, 980, 1080 and 1180, with y = 620. Storing the width tells OnGUI that the
// layout is current.
void controlGar::Layout(int32_t W, int32_t H) {
  const float a = static_cast<float>(menu_layout::CoarseUnit(W, H)), b = 0.5f * a;
  const float w = static_cast<float>(W), y = static_cast<float>(H) - b;
  _povorl = Rect(w - 2 * a, y, b, b);
  _povora = Rect(w - 1.5f * a, y, b, b);
  _povorr = Rect(w - a, y, b, b);
  _svet = Rect(w - 0.5f * a, y, b, b);
  wight = w;
}

void controlGar::Update() {
  if (options_page::ind != 0) return;
  const float h = static_cast<float>(Screen::height());
  for (const Touch& t : Input::touches()) {
    if (t.phase != TouchPhase::Began) continue;
    // Touch y runs opposite to GUI y, so it is flipped before the hit test: on a 720 high screen,
    // 20 becomes 700.
    Vec2 p(t.position.x, h - t.position.y);
    if (_svet.Contains(p)) svet = !svet;
    else if (_povorl.Contains(p)) povor = Toggled(povor, 1);
    else if (_povorr.Contains(p)) povor = Toggled(povor, 2);
    else if (_povora.Contains(p)) povor = Toggled(povor, 3);
  }
  if (Input::GetKeyDown(Key::L)) svet = !svet;
  if (Input::GetKeyDown(Key::Q)) povor = Toggled(povor, 1);
  if (Input::GetKeyDown(Key::E)) povor = Toggled(povor, 2);
  if (Input::GetKeyDown(Key::F)) povor = Toggled(povor, 3);
}

void controlGar::OnGUI() {
  if (options_page::ind != 0 || scene_loading::loading) return;
  if (static_cast<float>(Screen::width()) != wight) Layout(Screen::width(), Screen::height());
  // A switched-on button is drawn lit.
  const Color lit(1, 0.75f, 0.2f, 1), off(1, 1, 1, 1);
  struct Icon {
    const Rect& r;
    const std::shared_ptr<Texture>& t;
    bool on;
  } icons[] = {{_povorl, POVORL, povor == 1}, {_povora, POVORA, povor == 3},
               {_povorr, POVORR, povor == 2}, {_svet, SVET, svet}};
  // GUI::color is shared by all drawing, so it is put back after the icons to keep the tint from
  // spreading.
  const Color keep = GUI::color;
  for (const Icon& i : icons) {
    GUI::color = i.on ? lit : off;
    GUI::DrawTexture(i.r, i.t);
  }
  GUI::color = keep;
}

// --- lightsGar ---

void lightsGar::Start() {
  Instance = this;
  // The object's own lights component is disabled, leaving its lamps to this class.
  if (auto* own = gameObject()->GetComponent<lights>()) own->SetEnabled(false);
}

void lightsGar::Update() {
  SetLamp(light, controlGar::svet);
  SetLamp(light2, controlGar::svet);
  povorot = controlGar::povor;
  // Blink runs before LeftLit and RightLit are read, so the lamps show this frame's blink state.
  Blink(povorot, Time::Delta());
  SetLamp(povoL, LeftLit(povorot));
  SetLamp(povoR, RightLit(povorot));
}

// --- network_standin ---

void network_standin::Awake() {
  if (!Root) return;
  // The window lies on its own canvas, so it translates its markers itself when it opens.
  for (rh::Text* t : Root->GetComponentsInChildren<rh::Text>(true)) {
    bool bad = false;
    int32_t id = ChangerUITexts::MarkerId(t->text, &bad);
    // A negative id means the text carries no marker and keeps its wording.
    if (id < 0) continue;
    // The two lists grow together, so index i in one belongs to index i in the other; OpenWindow
    // relies on this.
    texts.push_back(t);
    textsID.push_back(id);
  }
  // Hidden only after the texts have been collected.
  Root->SetActive(false);
}

void network_standin::OpenWindow() {
  options_page::ind = 999;
  // Texts are looked up at each opening, so a language changed in between takes effect.
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i]) texts[i]->text = languages::Text(textsID[i]);
  if (Root) Root->SetActive(true);
}

void network_standin::CloseWindow() {
  options_page::ind = 0;
  if (Root) Root->SetActive(false);
}

}  // namespace rh::game
