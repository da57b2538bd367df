#pragma once
// Makes a zone marker glow: the opacity of `Mat`'s colour fades up and down over the range
// 0 .. 1 at `Speed` ranges a second.
#include <cstdint>
#include <memory>

#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {
class Material;
}

namespace rh::game {

class trigger_light : public Behaviour<trigger_light> {
 public:
  std::shared_ptr<Material> Mat;  // the marker's material
  Color Col{1, 1, 1, 1};          // base colour; its alpha is overwritten
  float Speed = 1;
  float bright = 0;               // opacity now, 0..1
  int32_t updown = 1;             // 1 fading up, -1 down

  // One step of the fade (bright, updown) over dt seconds.
  void Step(float dt);
  void Update() override;
  const char* TypeName() const override { return "trigger_light"; }
};

}  // namespace rh::game
