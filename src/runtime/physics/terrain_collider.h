#pragma once
// A height-field ground from a height grid file of the content folder ("terrain/town.height", see
// mesh_data.h). The grid starts at the object's position and covers `size.x` metres along +x and
// `size.z` metres along +z (size.y is not used); heights are metres above the object. Always
// static. A missing or damaged file, or a grid smaller than 2×2, logs an error and leaves the
// collider empty.
#include <string>

#include "runtime/physics/collider.h"

namespace rh {

class TerrainCollider : public Collider {
 public:
  std::string heights;  // content-relative path
  Vec3 size{1000, 0, 1000};

  ColliderKind kind() const override { return ColliderKind::Terrain; }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<TerrainCollider>(*this);
  }
  const char* TypeName() const override { return "TerrainCollider"; }
};

}  // namespace rh
