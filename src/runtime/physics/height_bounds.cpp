#include "runtime/physics/height_bounds.h"

#include <algorithm>
#include <cmath>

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

bool HeightBounds::Above(const btVector3& a, const btVector3& b, const btVector3& scaling) const {
  if (highest_.empty() || !(scaling.x() > 0) || !(scaling.y() > 0) || !(scaling.z() > 0)) return false;
  // Grid coordinates: the shape puts sample (i, j) at ((i - (columns - 1) / 2) * sx, ...).
  const btScalar ix = 1 / scaling.x(), iz = 1 / scaling.z();
  const btScalar cx = static_cast<btScalar>(columns_ - 1) * 0.5f, cz = static_cast<btScalar>(rows_ - 1) * 0.5f;
  const btScalar x0 = std::min(a.x(), b.x()) * ix + cx, x1 = std::max(a.x(), b.x()) * ix + cx;
  const btScalar z0 = std::min(a.z(), b.z()) * iz + cz, z1 = std::max(a.z(), b.z()) * iz + cz;
  if (!(x0 >= 0) || !(z0 >= 0) || !(x1 <= 2 * cx) || !(z1 <= 2 * cz)) return false;
  // The cells the segment's bounds touch (non-negative here, so truncation floors), and the
  // blocks that hold them.
  auto block = [](btScalar g, int lastCell) { return std::min(static_cast<int>(g), lastCell) / kBlock; };
  const int bx0 = block(x0, columns_ - 2), bx1 = block(x1, columns_ - 2);
  const int bz0 = block(z0, rows_ - 2), bz1 = block(z1, rows_ - 2);
  if ((bx1 - bx0 + 1) * (bz1 - bz0 + 1) > 4) return false;  // long: Bullet's own walk skips well
  float top = -1e30f;
  for (int bz = bz0; bz <= bz1; ++bz)
    for (int bx = bx0; bx <= bx1; ++bx)
      top = std::max(top, highest_[static_cast<size_t>(bz) * static_cast<size_t>(blocksX_) + static_cast<size_t>(bx)]);
  const btScalar lowest = std::min(a.y(), b.y());
  // A centimetre of room for rounding in the shape's own arithmetic.
  return lowest > (top - middle_) * scaling.y() + 0.01f;
}

}  // namespace rh::physics_detail
