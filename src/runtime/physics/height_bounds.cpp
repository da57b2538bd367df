#include "runtime/physics/height_bounds.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rh::physics_detail {

namespace {
// Narrows [t0, t1] to the parameters where a coordinate o + d t lies within [lo, hi]; false when
// none is left.
bool Span(btScalar o, btScalar d, btScalar lo, btScalar hi, btScalar& t0, btScalar& t1) {
  if (d == 0) return o >= lo && o <= hi;
  btScalar ta = (lo - o) / d, tb = (hi - o) / d;
  if (ta > tb) std::swap(ta, tb);
  t0 = std::max(t0, ta);
  t1 = std::min(t1, tb);
  return t0 <= t1;
}
}  // namespace

HeightBounds::HeightBounds(const std::vector<float>& heights, int columns, int rows, float middle)
    : columns_(columns), rows_(rows), middle_(middle) {
  if (columns < 2 || rows < 2 || heights.size() != static_cast<size_t>(columns) * static_cast<size_t>(rows))
    return;
  blocksX_ = (columns - 2) / kBlock + 1;
  blocksZ_ = (rows - 2) / kBlock + 1;
  highest_.assign(static_cast<size_t>(blocksX_) * static_cast<size_t>(blocksZ_), -1e30f);
  // A block holds its cells' corner samples, the ones on its edges included.
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const float h = heights[static_cast<size_t>(j) * static_cast<size_t>(columns) + static_cast<size_t>(i)];
      const int bx0 = std::min((i - 1) / kBlock, blocksX_ - 1), bx1 = std::min(i / kBlock, blocksX_ - 1);
      const int bz0 = std::min((j - 1) / kBlock, blocksZ_ - 1), bz1 = std::min(j / kBlock, blocksZ_ - 1);
      for (int bz = std::max(bz0, 0); bz <= bz1; ++bz)
        for (int bx = std::max(bx0, 0); bx <= bx1; ++bx) {
          float& top = highest_[static_cast<size_t>(bz) * static_cast<size_t>(blocksX_) + static_cast<size_t>(bx)];
          top = std::max(top, h);
        }
    }
  cellTop_.assign(static_cast<size_t>(columns - 1) * static_cast<size_t>(rows - 1), -1e30f);
  auto at = [&](int i, int j) { return heights[static_cast<size_t>(j) * static_cast<size_t>(columns) + static_cast<size_t>(i)]; };
  for (int j = 0; j + 1 < rows; ++j)
    for (int i = 0; i + 1 < columns; ++i)
      cellTop_[static_cast<size_t>(j) * static_cast<size_t>(columns - 1) + static_cast<size_t>(i)] =
          std::max({at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
}

void HeightBounds::LearnCells(const btHeightfieldTerrainShape& shape) {
  splitKnown_ = false;
  if (columns_ < 4 || rows_ < 4) return;
  // The triangles the shape gives for a box inside cell (1, 1), matched to its corners.
  struct Record : btTriangleCallback {
    const btHeightfieldTerrainShape& shape;
    int found = 0, corners[2][3][2] = {};
    bool ok = true;
    explicit Record(const btHeightfieldTerrainShape& s) : shape(s) {}
    void processTriangle(btVector3* v, int partId, int index) override {
      if (partId / 2 != 1 || index != 1) return;  // a neighbour's
      const int t = partId % 2;
      if (found >= 2 || t != found) {
        ok = false;
        return;
      }
      for (int k = 0; k < 3; ++k) {
        bool matched = false;
        for (int c = 0; c < 4 && !matched; ++c) {
          btVector3 corner;
          shape.getVertex(1 + c % 2, 1 + c / 2, corner);
          if (corner == v[k]) {
            corners[t][k][0] = c % 2, corners[t][k][1] = c / 2;
            matched = true;
          }
        }
        ok = ok && matched;
      }
      ++found;
    }
  } record(shape);
  btVector3 a, b;
  shape.getVertex(1, 1, a);
  shape.getVertex(2, 2, b);
  const btVector3 lo = a.lerp(b, 0.4f), hi = a.lerp(b, 0.6f);
  shape.btHeightfieldTerrainShape::processAllTriangles(&record, btVector3(lo.x(), -1e9f, lo.z()),
                                                       btVector3(hi.x(), 1e9f, hi.z()));
  if (!record.ok || record.found != 2) return;
  std::copy(&record.corners[0][0][0], &record.corners[0][0][0] + 12, &split_[0][0][0]);
  splitKnown_ = true;
}

bool HeightBounds::AnyHit(const btHeightfieldTerrainShape& shape, const btVector3& a, const btVector3& b,
                          const btVector3& scaling, btScalar first, btScalar last,
                          btTriangleRaycastCallback& hits) const {
  if (!splitKnown_ || cellTop_.empty() || !(scaling.x() > 0) || !(scaling.y() > 0) || !(scaling.z() > 0))
    return false;
  const int cellsX = columns_ - 1, cellsZ = rows_ - 1;
  const btScalar cx = static_cast<btScalar>(cellsX) * 0.5f, cz = static_cast<btScalar>(cellsZ) * 0.5f;
  // Cell coordinates along the segment: x = ax + dx t, z = az + dz t; height y = ay + dy t.
  const btScalar ax = a.x() / scaling.x() + cx, az = a.z() / scaling.z() + cz;
  const btScalar dx = b.x() / scaling.x() + cx - ax, dz = b.z() / scaling.z() + cz - az;
  const btScalar ay = a.y(), dy = b.y() - a.y();
  const btScalar room = 0.01f;     // for rounding in the shape's own arithmetic
  const btScalar edge = 1e-3f;     // cells a hair wider: every cell the shape's walk may visit
  btScalar s0 = std::max<btScalar>(first, 0), s1 = std::min<btScalar>(last, 1);
  if (!Span(ax, dx, -edge, static_cast<btScalar>(cellsX) + edge, s0, s1) ||
      !Span(az, dz, -edge, static_cast<btScalar>(cellsZ) + edge, s0, s1))
    return true;  // off the field: nothing there
  const btScalar zA = az + dz * s0, zB = az + dz * s1;
  const int j0 = std::clamp(static_cast<int>(std::floor(std::min(zA, zB) - edge)), 0, cellsZ - 1);
  const int j1 = std::clamp(static_cast<int>(std::floor(std::max(zA, zB) + edge)), 0, cellsZ - 1);
  const int jStep = dz < 0 ? -1 : 1;
  btVector3 tri[3];
  // Row by row from the segment's start, then cell by cell along the row.
  for (int j = jStep > 0 ? j0 : j1;; j += jStep) {
    btScalar r0 = s0, r1 = s1;
    if (Span(az, dz, static_cast<btScalar>(j) - edge, static_cast<btScalar>(j + 1) + edge, r0, r1)) {
      const btScalar xA = ax + dx * r0, xB = ax + dx * r1;
      const int i0 = std::clamp(static_cast<int>(std::floor(std::min(xA, xB) - edge)), 0, cellsX - 1);
      const int i1 = std::clamp(static_cast<int>(std::floor(std::max(xA, xB) + edge)), 0, cellsX - 1);
      const int iStep = dx < 0 ? -1 : 1;
      for (int i = iStep > 0 ? i0 : i1;; i += iStep) {
        btScalar c0 = r0, c1 = r1;
        if (Span(ax, dx, static_cast<btScalar>(i) - edge, static_cast<btScalar>(i + 1) + edge, c0, c1)) {
          const btScalar top =
              (cellTop_[static_cast<size_t>(j) * static_cast<size_t>(cellsX) + static_cast<size_t>(i)] - middle_) *
              scaling.y();
          if (std::min(ay + dy * c0, ay + dy * c1) <= top + room) {
            for (int t = 0; t < 2; ++t) {
              for (int k = 0; k < 3; ++k) shape.getVertex(i + split_[t][k][0], j + split_[t][k][1], tri[k]);
              hits.processTriangle(tri, 2 * i + t, j);
              if (hits.m_hitFraction < 1) return true;
            }
          }
        }
        if (i == (iStep > 0 ? i1 : i0)) break;
      }
    }
    if (j == (jStep > 0 ? j1 : j0)) break;
  }
  return true;
}

bool HeightBounds::BoxAbove(const btVector3& lo, const btVector3& hi, const btVector3& scaling) const {
  if (highest_.empty() || !(scaling.x() > 0) || !(scaling.y() > 0) || !(scaling.z() > 0)) return false;
  const btScalar cx = static_cast<btScalar>(columns_ - 1) * 0.5f, cz = static_cast<btScalar>(rows_ - 1) * 0.5f;
  // The cells the shape searches: the box's, a cell more on each side, held to the field (the
  // shape clamps a box beside the field to its edge).
  auto cells = [](btScalar a, btScalar b, int last, int* first, int* end) {
    if (!(a <= b)) return false;
    *first = static_cast<int>(std::clamp<btScalar>(std::floor(a) - 2, 0, static_cast<btScalar>(last)));
    *end = static_cast<int>(std::clamp<btScalar>(std::floor(b) + 2, 0, static_cast<btScalar>(last)));
    return true;
  };
  int x0, x1, z0, z1;
  if (!cells(lo.x() / scaling.x() + cx, hi.x() / scaling.x() + cx, columns_ - 2, &x0, &x1) ||
      !cells(lo.z() / scaling.z() + cz, hi.z() / scaling.z() + cz, rows_ - 2, &z0, &z1))
    return false;
  float top = -1e30f;
  for (int bz = z0 / kBlock; bz <= z1 / kBlock; ++bz)
    for (int bx = x0 / kBlock; bx <= x1 / kBlock; ++bx)
      top = std::max(top, highest_[static_cast<size_t>(bz) * static_cast<size_t>(blocksX_) + static_cast<size_t>(bx)]);
  return lo.y() > (top - middle_) * scaling.y() + 0.01f;
}

bool HeightBounds::Above(const btVector3& a, const btVector3& b, const btVector3& scaling) const {
  btScalar first, last;
  return !Near(a, b, scaling, &first, &last);
}

bool HeightBounds::Near(const btVector3& a, const btVector3& b, const btVector3& scaling, btScalar* first,
                        btScalar* last) const {
  *first = 0, *last = 1;
  if (highest_.empty() || !(scaling.x() > 0) || !(scaling.y() > 0) || !(scaling.z() > 0)) return true;
  // Block coordinates: the shape puts sample (i, j) at ((i - (columns - 1) / 2) * sx, ...).
  const btScalar cx = static_cast<btScalar>(columns_ - 1) * 0.5f, cz = static_cast<btScalar>(rows_ - 1) * 0.5f;
  const btScalar k = 1.0f / kBlock;
  const btScalar ax = (a.x() / scaling.x() + cx) * k, az = (a.z() / scaling.z() + cz) * k;
  const btScalar dx = (b.x() / scaling.x() + cx) * k - ax, dz = (b.z() / scaling.z() + cz) * k - az;
  const btScalar ay = a.y(), dy = b.y() - a.y();
  const btScalar room = 0.01f;  // for rounding in the shape's own arithmetic
  // A short segment within one block (a wheel's ray): that block's highest sample decides.
  const btScalar bxA = std::floor(ax), bzA = std::floor(az);
  if (bxA == std::floor(ax + dx) && bzA == std::floor(az + dz) && bxA >= 0 && bzA >= 0 &&
      bxA < static_cast<btScalar>(blocksX_) && bzA < static_cast<btScalar>(blocksZ_)) {
    const btScalar top = (highest_[static_cast<size_t>(bzA) * static_cast<size_t>(blocksX_) + static_cast<size_t>(bxA)] - middle_) * scaling.y();
    return std::min(ay, ay + dy) <= top + room;  // all of it, or none
  }
  // The stretch of the segment over the field (a hair wider); off the field there is nothing to meet.
  const btScalar slack = 0.01f * k;
  const btScalar hiX = 2 * cx * k + slack, hiZ = 2 * cz * k + slack;
  btScalar t0 = 0, t1 = 1;
  if (!Span(ax, dx, -slack, hiX, t0, t1) || !Span(az, dz, -slack, hiZ, t0, t1)) return false;
  // Block by block along the segment: above each block's highest sample where it crosses it.
  auto blockOf = [](btScalar g, int count) { return std::clamp(static_cast<int>(std::floor(g)), 0, count - 1); };
  int bx = blockOf(ax + dx * t0, blocksX_), bz = blockOf(az + dz * t0, blocksZ_);
  const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sz = dz > 0 ? 1 : (dz < 0 ? -1 : 0);
  auto leaves = [](btScalar o, btScalar d, int block, int step) {
    if (step == 0) return std::numeric_limits<btScalar>::infinity();
    return (static_cast<btScalar>(block + (step > 0 ? 1 : 0)) - o) / d;
  };
  bool near = false;
  btScalar t = t0;
  for (int steps = blocksX_ + blocksZ_ + 1; steps > 0; --steps) {
    const btScalar lx = leaves(ax, dx, bx, sx), lz = leaves(az, dz, bz, sz);
    const btScalar end = std::min({lx, lz, t1});
    const btScalar top = (highest_[static_cast<size_t>(bz) * static_cast<size_t>(blocksX_) + static_cast<size_t>(bx)] - middle_) * scaling.y();
    if (std::min(ay + dy * t, ay + dy * end) <= top + room) {
      if (!near) *first = t;
      near = true;
      *last = end;
    }
    if (end >= t1) return near;
    t = end;
    if (lx < lz) bx += sx;
    else bz += sz;
    if (bx < 0 || bx >= blocksX_ || bz < 0 || bz >= blocksZ_) return near;
  }
  *first = 0, *last = 1;  // rounding kept it from reaching the end: all of it, to be sure
  return true;
}

}  // namespace rh::physics_detail
