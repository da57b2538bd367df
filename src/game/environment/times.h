#pragma once
// A simpler clock of whole hours for scenes without GameTime: it steps the sun object through
// fixed angles (5 degrees at 04:00 up to 164.375 at 19:00, hidden from 20:00 to 03:59), fades the
// sun light in during hour 4 and out during hour 19, and cross-fades the sky's "_Blend" (0 day,
// 1 night) from 03:00 to 05:00 and from 19:00 to 21:00.
#include <memory>
#include <string>

#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh {
class Material;
}

namespace rh::game {

class Times : public Behaviour<Times> {
 public:
  const char* TypeName() const override { return "Times"; }

  int32_t H = 12;     // hour of day, 0..23
  float S = 0;        // seconds into the hour, 0..60
  float Speed = 1;    // game seconds per real second
  std::string skymat;  // sky material file; "" for the scene's sky
  Ref<GameObject> sun;  // carries a light; must not be this object

  // The sun's angle about X for an hour (degrees), or a negative number when it is hidden.
  static float SunAngle(int hour);
  // The sky blend at a time of day.
  static float SkyBlend(int hour, float seconds);

  void Start() override;
  void Update() override;

 private:
  std::shared_ptr<Material> sky_;
};

}  // namespace rh::game
