#pragma once
// Bullet shapes for the colliders (not for game code).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/math.h"
#include "runtime/physics/physics_world.h"

namespace rh::physics_detail {

// The shape of `c` at object scale `scale`, or null (with an error line) when it cannot be built.
// Mesh and terrain files are read once and shared.
std::shared_ptr<ShapeHolder> BuildShape(const Collider& c, const Vec3& scale);
// Everything the shape depends on, to notice field changes: the fields' bits and the scale; the
// path it reads (mesh or heights) goes to `path` when given.
void ShapeSignature(const Collider& c, const Vec3& scale, std::vector<uint32_t>* out,
                    std::string* path = nullptr);
// Whether `c` at `scale` still has the signature `built`, made with the path `builtPath`.
bool SameShape(const Collider& c, const Vec3& scale, const std::vector<uint32_t>& built,
               const std::string& builtPath);
// Reads the mesh files of `paths` not read yet side by side on worker threads (a town's static
// meshes at its load); what it returns keeps them until the shapes built next take them.
std::vector<std::shared_ptr<void>> PreloadMeshes(const std::vector<std::string>& paths);
// Drops cached files nobody uses any more.
void TrimShapeCache();

}  // namespace rh::physics_detail
