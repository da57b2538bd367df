/*
 * Turns simple shapes into triangle lists. Boxes and prisms are broken into quads and cones into
 * triangles, and each face gets its own vertices before its indices go to the sub-mesh the caller
 * names. A face's winding comes from comparing its cross product with an outward direction, or
 * with the corner normals when these are given. Sub-mesh numbers are not range-checked, so they
 * must stay below the count the builder was made with. The chunk container hands out one builder
 * per chunk and layer and creates it on first request.
 */
#include "world/mesh_builder.h"

#include <cmath>

namespace rh::world {

uint32_t MeshBuilder::Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
  mesh_.positions.push_back(p);
  mesh_.normals.push_back(n);
  mesh_.uvs.push_back(uv);
  return static_cast<uint32_t>(mesh_.positions.size() - 1);
}

// The cross product's length is twice the area, so a collapsed triangle is dropped before any
// vertex is added. When the normal opposes `outward`, both the normal and the index order are
// reversed; turning just one would light the face from the wrong side.
void MeshBuilder::Triangle(size_t sub, const Vec3 p[3], const Vec2 uv[3], const Vec3& outward) {
  Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
  float len = glm::length(n);
  if (len < 1e-8f) return;
  n /= len;
  bool flip = glm::dot(n, outward) < 0;
  if (flip) n = -n;
  uint32_t a = Vertex(p[0], n, uv[0]), b = Vertex(p[1], n, uv[1]), c = Vertex(p[2], n, uv[2]);
  auto& s = mesh_.submeshes[sub];
  if (flip) s.insert(s.end(), {a, c, b});
  else s.insert(s.end(), {a, b, c});
}

void MeshBuilder::Quad(size_t sub, const Vec3 p[4], const Vec2 uv[4], const Vec3& outward) {
  // Summing both halves' cross products weights the normal by area and still works when one half
  // has collapsed to a line.
  Vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]) + glm::cross(p[2] - p[0], p[3] - p[0]);
  float len = glm::length(n);
  if (len < 1e-8f) return;
  n /= len;
  bool flip = glm::dot(n, outward) < 0;
  if (flip) n = -n;
  uint32_t i[4];
  for (int k = 0; k < 4; ++k) i[k] = Vertex(p[k], n, uv[k]);
  auto& s = mesh_.submeshes[sub];
  // Both orders split along the p0-p2 diagonal, so flipping never changes the shape of a quad that
  // isn't flat.
  if (flip) s.insert(s.end(), {i[0], i[2], i[1], i[0], i[3], i[2]});
  else s.insert(s.end(), {i[0], i[1], i[2], i[0], i[2], i[3]});
}

// The caller's normals are stored as given, neither normalised nor flipped; their sum just decides
// the winding. No size test here, so four vertices are added even for a collapsed quad.
void MeshBuilder::QuadSmooth(size_t sub, const Vec3 p[4], const Vec3 n[4], const Vec2 uv[4]) {
  Vec3 face = glm::cross(p[1] - p[0], p[2] - p[0]) + glm::cross(p[2] - p[0], p[3] - p[0]);
  bool flip = glm::dot(face, n[0] + n[1] + n[2] + n[3]) < 0;
  uint32_t i[4];
  for (int k = 0; k < 4; ++k) i[k] = Vertex(p[k], n[k], uv[k]);
  auto& s = mesh_.submeshes[sub];
  if (flip) s.insert(s.end(), {i[0], i[2], i[1], i[0], i[3], i[2]});
  else s.insert(s.end(), {i[0], i[1], i[2], i[0], i[2], i[3]});
}

void MeshBuilder::AddBox(const Box& b) {
  float c = std::cos(b.yawDegrees * kDeg2Rad), s = std::sin(b.yawDegrees * kDeg2Rad);
  // Local x (right) and z (forward) turned by the yaw: forward (0,0,1) -> (sin, 0, cos).
  Vec3 ax(c, 0, -s), az(s, 0, c);
  // `base` is the centre of the bottom face, hence half extents sideways but the full height
  // upwards.
  Vec3 hx = ax * (b.size.x * 0.5f), hz = az * (b.size.z * 0.5f), up(0, b.size.y, 0);
  Vec3 corner[4] = {b.base - hx - hz, b.base - hx + hz, b.base + hx + hz, b.base + hx - hz};
  // Edge 0-1 runs along local z and edge 1-2 along local x, so the widths alternate in step with
  // the corner order.
  float widths[4] = {b.size.z, b.size.x, b.size.z, b.size.x};
  for (int k = 0; k < 4; ++k) {
    Vec3 p0 = corner[k], p1 = corner[(k + 1) % 4];
    Vec3 mid = (p0 + p1) * 0.5f;
    Vec3 out = mid - b.base;
    out.y = 0;
    float u = widths[k] / b.sideTile.x, v = b.size.y / b.sideTile.y;
    Vec3 q[4] = {p0, p0 + up, p1 + up, p1};
    Vec2 uv[4] = {{0, 0}, {0, v}, {u, v}, {u, 0}};
    Quad(static_cast<size_t>(b.side), q, uv, out);
  }
  // Must be tested before the cast, since -1 would become a huge index.
  if (b.top >= 0) {
    Vec3 q[4] = {corner[0] + up, corner[1] + up, corner[2] + up, corner[3] + up};
    Vec2 uv[4];
    // World coordinates let the pattern run on across neighbouring tops; it does not turn with the
    // yaw.
    for (int k = 0; k < 4; ++k) uv[k] = Vec2(q[k].x, q[k].z) / b.topTile;
    Quad(static_cast<size_t>(b.top), q, uv, Vec3(0, 1, 0));
  }
  if (b.bottom) {
    Vec2 uv[4] = {};
    Quad(static_cast<size_t>(b.side), corner, uv, Vec3(0, -1, 0));
  }
}

// Leaves both ends open. The texture goes round once and repeats every 2 m of height.
void MeshBuilder::Prism(size_t sub, const Vec3& base, float radius, float height, int sides, float topRadius) {
  for (int k = 0; k < sides; ++k) {
    float a0 = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
    float a1 = 2 * kPi * static_cast<float>(k + 1) / static_cast<float>(sides);
    Vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
    Vec3 q[4] = {base + d0 * radius, base + d0 * topRadius + Vec3(0, height, 0),
                 base + d1 * topRadius + Vec3(0, height, 0), base + d1 * radius};
    float u0 = static_cast<float>(k) / static_cast<float>(sides), u1 = static_cast<float>(k + 1) / static_cast<float>(sides);
    Vec2 uv[4] = {{u0, 0}, {u0, height / 2}, {u1, height / 2}, {u1, 0}};
    Quad(sub, q, uv, d0 + d1);
  }
}

void MeshBuilder::Cone(size_t sub, const Vec3& base, float radius, float height, int sides, bool underside) {
  Vec3 apex = base + Vec3(0, height, 0);
  for (int k = 0; k < sides; ++k) {
    float a0 = 2 * kPi * static_cast<float>(k) / static_cast<float>(sides);
    float a1 = 2 * kPi * static_cast<float>(k + 1) / static_cast<float>(sides);
    Vec3 p0 = base + Vec3(std::cos(a0), 0, std::sin(a0)) * radius;
    Vec3 p1 = base + Vec3(std::cos(a1), 0, std::sin(a1)) * radius;
    Vec3 out = (p0 + p1) * 0.5f - base;
    // Makes `out` perpendicular to the slope: radius 2 and height 4 give about 2 outwards and 1
    // up. The 0.1 floor avoids dividing by zero on a flat cone.
    out.y = radius * radius / std::max(height, 0.1f);
    Vec3 t[3] = {p0, apex, p1};
    Vec2 uv[3] = {{0, 0}, {0.5f, 1}, {1, 0}};
    Triangle(sub, t, uv, out);
    if (underside) {
      Vec3 u[3] = {p0, base - Vec3(0, height * 0.25f, 0), p1};
      Triangle(sub, u, uv, Vec3(out.x, -1, out.z));
    }
  }
}

// Floor, not a plain cast, keeps chunks equal in size below the origin: with 100 m chunks, -5 m
// falls in chunk -1, where a cast would give 0.
std::pair<int, int> ChunkedGeometry::ChunkOf(const Vec3& where) const {
  return {static_cast<int>(std::floor((where.x - origin_.x) / size_)),
          static_cast<int>(std::floor((where.z - origin_.y) / size_))};
}

// `submeshes` counts just when the builder is created, so callers sharing a layer must agree on
// it. Map references stay valid while other parts are added.
MeshBuilder& ChunkedGeometry::At(const std::string& layer, const Vec3& where, size_t submeshes) {
  auto [i, j] = ChunkOf(where);
  auto it = parts_.find(Key{i, j, layer});
  if (it == parts_.end()) it = parts_.emplace(Key{i, j, layer}, MeshBuilder(submeshes)).first;
  return it->second;
}

}  // namespace rh::world
