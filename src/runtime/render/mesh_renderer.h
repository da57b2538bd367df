#pragma once
// Draws its object's MeshFilter mesh with one material per sub-mesh.
//
// sharedMaterials are shared with every renderer that names the same material file: changing one
// changes them all (car paint). material() / materials() give this renderer its own copies on
// first use, named "<name> (Instance)", as the ground lookup of the wheels expects.
// Static renderers (isStatic) are merged with other static geometry of the same material when
// the scene has loaded, and must not move afterwards.
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/render/material.h"

namespace rh {

class MeshRenderer : public Behaviour<MeshRenderer> {
 public:
  const char* TypeName() const override { return "MeshRenderer"; }

  // Scene fields.
  std::vector<std::string> materialPaths;  // "materials": content-relative material files
  bool castShadows = true;
  bool receiveShadows = true;
  bool isStatic = false;
  bool useLightProbes = true;  // kept for the scene files; the renderer has no light probes
  // Metres (times the quality's detail bias) from a camera beyond which the renderer is not
  // drawn: small details such as a cab's gauges cost a draw call only near them. 0: no limit.
  float cullDistance = 0;

  // --- materials ---
  const std::vector<std::shared_ptr<Material>>& sharedMaterials();
  std::shared_ptr<Material> sharedMaterial();  // the first; nullptr when none
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m);
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // This renderer's own copies (made once, then kept).
  const std::vector<std::shared_ptr<Material>>& materials();
  std::shared_ptr<Material> material();
  void SetMaterial(std::shared_ptr<Material> m);

  // Drawn this frame by the last camera that rendered (false headless).
  bool isVisible() const { return visible_; }

  // --- renderer side ---
  bool batched = false;  // drawn as part of a merged static batch
  void SetVisible(bool v) { visible_ = v; }
  // Bumped when the material list changes (batches compare it).
  uint64_t materialsVersion() const { return materialsVersion_; }

 private:
  void Resolve();
  std::vector<std::shared_ptr<Material>> materials_;
  std::vector<std::string> resolvedPaths_;
  bool resolved_ = false;
  bool ownCopies_ = false;
  bool visible_ = false;
  uint64_t materialsVersion_ = 1;
};

}  // namespace rh
