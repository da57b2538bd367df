#pragma once
// Holds the mesh its object's renderer draws.
#include <memory>
#include <string>

#include "runtime/core/component.h"
#include "runtime/render/mesh.h"

namespace rh {

class MeshFilter : public Behaviour<MeshFilter> {
 public:
  const char* TypeName() const override { return "MeshFilter"; }

  // Scene field "mesh": content-relative "meshes/x.mesh" or "primitive:box|plane|quad|
  // cylinder|sphere". Loaded when first asked for.
  std::string meshName;

  // The mesh (shared with every filter that names the same one); nullptr when none is set.
  std::shared_ptr<Mesh> mesh();
  void SetMesh(std::shared_ptr<Mesh> m);

 private:
  std::shared_ptr<Mesh> mesh_;
  std::string loaded_;
};

}  // namespace rh
