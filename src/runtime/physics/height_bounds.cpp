#include "runtime/physics/height_bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rh::physics_detail {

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
  auto clip = [&](btScalar o, btScalar d, btScalar hi) {
    if (d == 0) return o >= -slack && o <= hi;
    btScalar ta = (-slack - o) / d, tb = (hi - o) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 <= t1;
  };
  if (!clip(ax, dx, hiX) || !clip(az, dz, hiZ)) return false;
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
