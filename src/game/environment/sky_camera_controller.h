#pragma once
// On the camera that draws the sky: around its render, fog is switched off and the ambient light
// is full white, and both are put back afterwards. It takes the field of view of the camera it
// rides on, so the sky lines up with the view.
#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh::game {

class SkyCameraController : public Behaviour<SkyCameraController> {
 public:
  const char* TypeName() const override { return "SkyCameraController"; }
  bool _isFogEnabled = false;
  Color _ambientLight{0, 0, 0, 1};

  void OnPreRender() override;
  void OnPostRender() override;
};

}  // namespace rh::game
