#pragma once
// The car paint: loads the two paint colours of the selected car from the paint file, pushes them
// into the two shared paint materials every frame, and in the garage offers the colour picker: a
// palette picture the player touches, with "Accept" (stores the colour) and "Cancel" (restores
// it). Mode 1 picks colour 1 ("Color"), mode 2 colour 2 ("Color 2").
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "game/vehicle/car_links.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"
#include "runtime/gui/gui.h"

namespace rh {
class Material;
class Texture;
}  // namespace rh

namespace rh::game {

class CarColor : public Behaviour<CarColor>, public car_paint {
 public:
  static inline Ref<CarColor> Instance;
  static inline int32_t ind = 0;           // picker: 0 closed, 1 colour 1, 2 colour 2
  Color col1{1, 1, 1, 1}, col2{1, 1, 1, 1};  // the displayed car's colours
  Color savecol{1, 1, 1, 1};               // the colour when the picker opened
  std::shared_ptr<Material> mat1, mat2;    // the shared paint materials
  std::shared_ptr<Texture> textur;         // the palette
  Rect _text;                              // where the palette is drawn and touched (GUI pixels)
  int32_t x = 0, y = 0;                    // the palette pixel last picked (rows from the bottom)
  std::shared_ptr<GUISkin> customSkin;
  int32_t wight = 0, size = 0, ij = 0;

  static constexpr int kGarageScene = 1;

  // --- car_paint ---
  void Read() override;
  void Write();
  void WriteDefault();

  void Start() override;
  void Update() override;
  void OnGUI() override;

  // The palette pixel (x, y; y counted from the bottom) a touch at `touch` (pixels, bottom-left
  // origin) picks on a palette of `width` x `height` drawn in `rect` on a screen `screenHeight`
  // high; nothing when the touch is outside the rectangle.
  static std::optional<std::pair<int, int>> PickPoint(Vec2 touch, float screenHeight, const Rect& rect, int width,
                                                      int height);

  const char* TypeName() const override { return "CarColor"; }

 private:
  void Layout();
  void Report() const;
};

}  // namespace rh::game
