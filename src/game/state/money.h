#pragma once
// The player's live money and its on-screen display.
//
// klvmoney is what the player has now, in dollars: lowered by refuelling, repairs and the
// emergency call, raised by deliveries, and copied into save_progress::money by each save. It
// has no lower bound. The Money component of the town's interface takes the saved money when it
// starts and shows the whole dollars every frame ("30000$", "149$", "-20$") in its text element.
#include <cstdint>
#include <string>

#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/gui/graphic.h"

namespace rh::game {

class Money : public Behaviour<Money> {
 public:
  // 100000 at process start; every Money component sets it to save_progress::money on start.
  static inline float klvmoney = 100000;

  // The interface's text element that shows the money (set in the scene).
  Ref<Text> TextMoney;

  // The whole part of `money` (toward zero) followed by "$".
  static std::string MoneyText(float money);

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "Money"; }
};

}  // namespace rh::game
