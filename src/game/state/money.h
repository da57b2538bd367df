#pragma once
// The player's live money and its on-screen display.
//
// klvmoney is what the player has now, in dollars: lowered by refuelling, repairs and the
// emergency call, raised by deliveries, and copied into save_progress::money by each save. It
// has no lower bound. The Money component of the town's interface takes the saved money when it
// starts and shows the whole dollars every frame ("30000$", "149$", "-20$").
#include <cstdint>
#include <string>

#include "runtime/core/component.h"

namespace rh::game {

class Money : public Behaviour<Money> {
 public:
  // 100000 at process start; every Money component sets it to save_progress::money on start.
  static inline float klvmoney = 100000;

  // What the display shows now; the interface's text element TextMoney takes it each frame.
  std::string TextMoney;

  // The whole part of `money` (toward zero) followed by "$".
  static std::string MoneyText(float money);

  void Start() override;
  void Update() override;
};

}  // namespace rh::game
