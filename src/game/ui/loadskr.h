#pragma once
// Scene changes and the start screen.
//
// loadskr (in the garage and the town): any component asks for a scene by writing `level`. In
// each GUI pass, while `level` is the scene loaded, `loading` is false and nothing is drawn;
// otherwise the game is resumed (time scale 1), the loading picture of the current language
// covers the screen, the scene is requested and `loading` is true until it has loaded.
//
// start (the start scene): draws the loading picture of the current language over the whole
// screen and requests the garage (scene 1).
#include <cstdint>
#include <memory>

#include "game/vehicle/car_links.h"
#include "runtime/core/component.h"
#include "runtime/render/texture.h"

namespace rh::game {

// The loading picture of the current language over the whole screen, over every other screen.
void DrawLoadingPicture(const std::shared_ptr<Texture>& eng, const std::shared_ptr<Texture>& rus);

class loadskr : public Behaviour<loadskr>, public scene_loading {
 public:
  // The scene wanted (0 start, 1 garage, 2 town).
  static inline int32_t level = 0;
  // loading (static, from scene_loading): a requested scene is loading.
  std::shared_ptr<Texture> loadENG, loadRUS;

  static constexpr int kGarageScene = 1, kTownScene = 2;

  void Start() override;
  void OnGUI() override;
  const char* TypeName() const override { return "loadskr"; }
};

class start : public Behaviour<start> {
 public:
  std::shared_ptr<Texture> loadENG, loadRUS;

  void OnGUI() override;
  const char* TypeName() const override { return "start"; }
};

}  // namespace rh::game
