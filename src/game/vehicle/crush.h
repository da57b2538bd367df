#pragma once
// Crash damage of the player's car, on the car body. Each contact of a collision harder than
// 1 m/s along its normal (and with no "barier" on either side) plays the crash sound, costs
// sila * dmgval health and shows a short impact effect; below 0 health the engine dies. The
// health shows on the car's canvas ("<hp> hp", red with the lamp lit below 25).
#include "game/state/live_values.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"

#include <memory>

namespace rh {
class AudioClip;
}

namespace rh::game {

class engine;
class instrument_text;

class crush : public Behaviour<crush>, public progress_health {
 public:
  Ref<GameObject> PartPrefab;   // impact effect (a template)
  Ref<GameObject> crashSound;   // carries the sound source the crash plays on
  std::shared_ptr<AudioClip> crash;  // crash sound
  float sila = 0;               // strength of the last examined contact, m/s
  float hp = 100;               // 0..100
  float dmgval = 0.2f;          // health per unit of strength
  Ref<instrument_text> hptextui;
  Ref<GameObject> hplamp;

  // Health from the progress state of the current car (the powertrain calls it at start).
  void UpdateFromSave();
  float ProgressHealth() const override { return hp; }

  void OnCollisionEnter(const Collision& collision) override;
  void Update() override;
  const char* TypeName() const override { return "crush"; }
};

}  // namespace rh::game
