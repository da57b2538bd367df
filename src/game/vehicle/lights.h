#pragma once
// Head lamps and turn indicators of a car, on the car body. The head lamps follow the light
// switch (control::svet); the indicators blink 0.5 s lit, 0.5 s dark while control::povor asks
// for them and report their lamps to control::OnPovorL / OnPovorR. On another player's car the
// states come from the network; on the own car in network play changes are sent.
#include <cstdint>
#include <memory>

#include "game/vehicle/car_links.h"
#include "game/vehicle/lamps.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class lights : public Behaviour<lights>, public blinker {
 public:
  std::shared_ptr<remote_car> playerManager;  // other players' cars
  light_sender* playerController = nullptr;   // the own car in network play
  Ref<GameObject> lightOff, lightOnlyGabarit, lightGabarit, lightBlizh, lightDaln;
  Ref<GameObject> povoL_off, povoL, povoR_off, povoR;
  int32_t svet = 0, lastsvet = -1;
  int32_t povorot = 0, lastPovorot = -1;
  // povormig, povmigotch, migtime1, migtime2 from blinker.

  // Applies the head lamp table for svet.
  void UpdateMainLight();

  void Update() override;
  const char* TypeName() const override { return "lights"; }
};

}  // namespace rh::game
