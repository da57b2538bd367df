#pragma once
// A shortcut for ray casts against a height field (not for game code).
#include <LinearMath/btVector3.h>

#include <vector>

namespace rh::physics_detail {

// The highest sample of a height field over blocks of cells: a ray that stays above the highest
// sample of every block it passes over (a wheel's, ending on the road; a sensor's; a lamp's glare
// test across the town) cannot meet the field, and Bullet's test of the cells under it is skipped.
class HeightBounds {
 public:
  // `heights` row by row (`columns` samples each), as the field's shape reads them; `middle` is
  // the height the shape puts at its local origin.
  HeightBounds(const std::vector<float>& heights, int columns, int rows, float middle);

  // Whether the segment from `a` to `b`, in the shape's own frame (scaled by `scaling`), passes
  // above the field (or off it) everywhere. False when it may meet it.
  bool Above(const btVector3& a, const btVector3& b, const btVector3& scaling) const;
  // The opposite, with the stretch of the segment (from `first` to `last`, as fractions of it)
  // over the blocks it may meet the field in: a test for any hit needs only that stretch.
  bool Near(const btVector3& a, const btVector3& b, const btVector3& scaling, btScalar* first,
            btScalar* last) const;
  // Whether the box from `lo` to `hi` (the shape's frame) lies above every sample of the cells
  // the shape would search for it (a car's body over the road): then it meets no triangle.
  bool BoxAbove(const btVector3& lo, const btVector3& hi, const btVector3& scaling) const;

 private:
  static constexpr int kBlock = 8;  // cells a side
  int columns_, rows_, blocksX_ = 0, blocksZ_ = 0;
  float middle_;
  std::vector<float> highest_;  // per block, row by row
};

}  // namespace rh::physics_detail
