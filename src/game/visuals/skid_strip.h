#pragma once
// The geometry of skid marks: one quad per skidding frame across the tyre's contact line, each
// quad starting where the previous one ended so that a skid leaves one continuous strip.
#include <array>
#include <cstdint>

#include "runtime/core/math.h"
#include "runtime/core/mesh_data.h"

namespace rh::game {

class SkidStrip {
 public:
  // The two ends of the mark's front edge across the wheel: the contact point moved sideways in
  // the wheel's frame (`wheelRotation`, which does not spin with the tyre) by centreOffset ∓
  // halfWidth metres and lifted 1 cm off the ground. Returns {left, right}.
  static std::array<Vec3, 2> Edges(const Vec3& contact, const Quat& wheelRotation,
                                   float centreOffset, float halfWidth);

  // The next quad's corners 0..3 (previous right, previous left, left, right). The first quad of
  // a strip has zero length (right, left, left, right).
  std::array<Vec3, 4> Lay(const Vec3& left, const Vec3& right);
  // The wheel stopped skidding: the next quad starts a new strip.
  void End() { skidding = 0; }

  // One mark as a mesh: corners 0..3, triangles 0 1 2 and 2 3 0, texture coordinates (1, 0),
  // (0, 0), (0, 1), (1, 1), normals from the triangles (`up` where the quad has no area yet).
  static MeshData MarkMesh(const std::array<Vec3, 4>& corners, const Vec3& up);

  int32_t skidding = 0;                   // 1 while the strip continues
  std::array<Vec3, 2> lastPos{Vec3(0), Vec3(0)};  // left and right end of the last front edge
};

}  // namespace rh::game
