#pragma once
// Gives the bodies of an object one colour drawn from a list, once, on a per-renderer copy of
// each body's first material, then removes itself.
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh::game {

class random_color : public Behaviour<random_color> {
 public:
  std::vector<Ref<GameObject>> body;  // objects with a mesh renderer
  std::vector<Color> col;             // the colours to draw from (not empty)

  void Start() override;
  const char* TypeName() const override { return "random_color"; }
};

}  // namespace rh::game
