#pragma once
// A light: the directional sun, or point and spot lamps (head lamps, street lights).
// The renderer lights each object with the sun and the nearest few point and spot lights
// (how many depends on the quality level); only the sun casts shadows.
#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {

enum class LightType { Directional = 0, Point = 1, Spot = 2 };

class Light : public Behaviour<Light> {
 public:
  const char* TypeName() const override { return "Light"; }

  LightType type = LightType::Point;
  Color color{1, 1, 1, 1};
  float intensity = 1;    // 0..8
  float range = 10;       // metres (point and spot)
  float spotAngle = 30;   // degrees, full cone
  bool shadows = false;   // the sun only
  int cullingMask = -1;   // layers it lights
};

}  // namespace rh
