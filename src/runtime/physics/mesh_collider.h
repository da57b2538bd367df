#pragma once
// A collider from a mesh file of the content folder ("meshes/road.mesh", see mesh_data.h).
// Non-convex meshes are static triangle soups (both faces collide), for roads and buildings; on a
// moving body the mesh is always used as its convex hull. A missing or damaged file logs an error
// and the collider stays empty.
#include <string>

#include "runtime/physics/collider.h"

namespace rh {

class MeshCollider : public Collider {
 public:
  std::string mesh;  // content-relative path
  bool convex = false;

  ColliderKind kind() const override { return ColliderKind::Mesh; }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<MeshCollider>(*this);
  }
  const char* TypeName() const override { return "MeshCollider"; }
};

}  // namespace rh
