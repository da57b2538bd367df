#pragma once
// The ground surface of a terrain for the wheels: for every weight-map point, the index of the
// ground layer with the greatest weight (ties to the lower layer, all-zero points to 0), built
// once when it starts. The wheels ask GetMaterialIndex for the point where their ground probe
// hit the terrain: a single table read. The layer index is the wheels' surface index (0 grass,
// 1 sand, 2 roadside, 3 road).
#include <cstdint>
#include <vector>

#include "game/vehicle/car_links.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

#include "runtime/render/terrain.h"

namespace rh::game {

class Terr : public Behaviour<Terr>, public terrain_surface {
 public:
  const char* TypeName() const override { return "Terr"; }

  Ref<Terrain> terr;               // the terrain on the same object
  std::vector<uint8_t> splatIndex;  // width x height, row i along z, column j along x
  Vec3 size{0};                    // the terrain's size in metres
  Vec3 tPos{0};                    // its world position (the grid's corner)
  int32_t width = 0;               // weight-map points along z
  int32_t height = 0;              // weight-map points along x

  // The dominant layer under a world point (its height is not used). A point off the terrain
  // reads the nearest edge of the table.
  int32_t GetMaterialIndex(const Vec3& worldPoint) const override;
  void CalcHiInflPrototypeIndexesPerPoint();

  void Start() override;
};

}  // namespace rh::game
