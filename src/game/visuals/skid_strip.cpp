/*
 * Computes the quads of a skid mark. Lay carries the state from one quad to the next: the last
 * edge and whether the strip is still open.
 */
#include "game/visuals/skid_strip.h"

namespace rh::game {

std::array<Vec3, 2> SkidStrip::Edges(const Vec3& contact, const Quat& wheelRotation,
                                     float centreOffset, float halfWidth) {
  // The lift follows the wheel's own up axis and keeps the mark from flickering against the
  // ground.
  auto at = [&](float d) { return contact + wheelRotation * Vec3(d, 0.01f, 0); };
  return {at(centreOffset - halfWidth), at(centreOffset + halfWidth)};
}

std::array<Vec3, 4> SkidStrip::Lay(const Vec3& left, const Vec3& right) {
  std::array<Vec3, 4> q;
  if (skidding == 1) {
    // Swapped because lastPos holds left first; unswapped, the quad would cross itself.
    q = {lastPos[1], lastPos[0], left, right};
  } else {
    q = {right, left, left, right};
    skidding = 1;
  }
  lastPos = {left, right};
  return q;
}

MeshData SkidStrip::MarkMesh(const std::array<Vec3, 4>& corners, const Vec3& up) {
  MeshData m;
  m.positions.assign(corners.begin(), corners.end());
  m.uvs = {Vec2(1, 0), Vec2(0, 0), Vec2(0, 1), Vec2(1, 1)};
  m.submeshes = {{0, 1, 2, 2, 3, 0}};
  m.ComputeNormals();
  for (auto& n : m.normals)
    if (n == Vec3(0)) n = Normalized(up);
  return m;
}

}  // namespace rh::game
