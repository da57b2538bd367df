#pragma once
// Removes its object once `time` seconds of game time have run out (in the first frame after).
#include "runtime/core/component.h"

namespace rh::game {

class TimeDestroy : public Behaviour<TimeDestroy> {
 public:
  const char* TypeName() const override { return "TimeDestroy"; }
  float time = 10;  // seconds left

  void Update() override;

 private:
  bool gone_ = false;
};

}  // namespace rh::game
