/*
 * Takes the light and indicator states from the network or from the driver's controls, then
 * switches the lamp objects. Head lamps are rewritten only when their state changes, while
 * indicators are refreshed every frame because their phase moves with time.
 */
#include "game/vehicle/lights.h"

#include "game/vehicle/control.h"
#include "runtime/core/game_object.h"
#include "runtime/core/time.h"

namespace rh::game {

namespace {
void Show(const Ref<GameObject>& go, bool on) {
  if (go && go->activeSelf() != on) go->SetActive(on);
}
}  // namespace

void lights::UpdateMainLight() {
  head_lamps l = HeadLampsFor(svet);
  Show(lightOff, l.lightOff);
  Show(lightOnlyGabarit, l.lightOnlyGabarit);
  Show(lightGabarit, l.lightGabarit);
  Show(lightBlizh, l.lightBlizh);
  Show(lightDaln, l.lightDaln);
}

void lights::Update() {
  svet = playerManager ? playerManager->lightState : control::svet;
  // lastsvet begins at -1, so a switch state of 0 to 3 is applied and sent in the first frame.
  if (svet != lastsvet) {
    lastsvet = svet;
    UpdateMainLight();
    if (playerController) playerController->SendLight(svet);
  }
  povorot = playerManager ? playerManager->turnLightState : control::povor;
  // lastPovorot advances only when there is a sender, so a sender attached later still receives
  // the current state.
  if (povorot != lastPovorot && playerController) {
    lastPovorot = povorot;
    playerController->SendTurnLight(povorot);
  }
  Blink(povorot, Time::Delta());
  bool left = LeftLit(povorot), right = RightLit(povorot);
  Show(povoL, left);
  Show(povoL_off, !left);
  Show(povoR, right);
  Show(povoR_off, !right);
  // Only the own car reports its lamps; otherwise other cars' indicators would tint the driver's
  // buttons.
  if (!playerManager) {
    control::OnPovorL = left;
    control::OnPovorR = right;
  }
}

}  // namespace rh::game
