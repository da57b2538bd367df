#pragma once
// Exhaust smoke, on the car's child "glushit": the emitter's size and speed follow the engine's
// sound factor, and the smoke fades out with speed (gone from 30 speedometer units on). With the
// engine stopped there is no smoke.
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class ParticleSystem;
}

namespace rh::game {

class engine;
class realspeed;

class glushit : public Behaviour<glushit> {
 public:
  Ref<GameObject> part;      // the smoke emitter
  Color b{1, 1, 1, 1};       // start colour last set
  float gl = 0;              // engine sound factor last read
  Ref<ParticleSystem> SKRparticlesystem;
  Ref<engine> SKRengine;
  Ref<realspeed> SKRrealspeed;

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "glushit"; }
};

}  // namespace rh::game
