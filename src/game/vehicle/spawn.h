#pragma once
// Puts the player's car into the scene: the template of spawn.numbcar, made once in the town at
// the saved position and orientation (the chase camera then follows it), and in the garage at the
// spawner's own pose as a dark, silent exhibit that is replaced whenever the number changes.
#include <cstdint>
#include <string>
#include <vector>

#include "game/state/selected_car.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"

namespace rh::game {

class spawn : public Behaviour<spawn>, public selected_car {
 public:
  // numbcar (static, from selected_car): the selected car, 0..2.
  int32_t lastnumbcar = -1;      // car shown now; -1 until the first
  Ref<GameObject> cam;           // carries the chase camera
  std::vector<Ref<GameObject>> car;  // one template per car; "car0".."car2" when left empty
  Ref<GameObject> clone;         // car made last
  Ref<GameObject> lastcar;       // car shown now

  static constexpr int kGarageScene = 1;

  // Makes the car of numbcar when it differs from the one shown.
  void CheckAndSpawn();
  // The garage states of a car's lamps and switches (sound, smoke, canvas off, powertrain off).
  static void MakeExhibit(GameObject* carRoot);

  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "spawn"; }
};

}  // namespace rh::game
