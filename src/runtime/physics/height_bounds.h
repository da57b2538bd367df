#pragma once
// A shortcut for ray casts against a height field (not for game code).
#include <LinearMath/btVector3.h>

#include <vector>

class btHeightfieldTerrainShape;
class btTriangleRaycastCallback;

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

  // Learns how `shape` (the field these bounds were made for) splits a cell into its two
  // triangles, for AnyHit.
  void LearnCells(const btHeightfieldTerrainShape& shape);
  // Whether anything is there: offers `hits` (set up with the segment from `a` to `b`, the
  // shape's frame) the field's triangles in the cells under the stretch from `first` to `last` of
  // the segment that it passes below the highest corner of, until one is hit (the segment passes
  // most cells of a glare test's stretch near the ground above all of their corners). False when
  // it cannot (the split is not known): Bullet's own test is needed.
  bool AnyHit(const btHeightfieldTerrainShape& shape, const btVector3& a, const btVector3& b,
              const btVector3& scaling, btScalar first, btScalar last, btTriangleRaycastCallback& hits) const;

 private:
  static constexpr int kBlock = 8;  // cells a side
  int columns_, rows_, blocksX_ = 0, blocksZ_ = 0;
  float middle_;
  std::vector<float> highest_;  // per block, row by row
  std::vector<float> cellTop_;  // the highest corner of each cell, row by row
  // The corners of a cell's two triangles as the shape gives them, offsets (x, z) from its first
  // corner, in the shape's order; known once learned.
  int split_[2][3][2] = {};
  bool splitKnown_ = false;
};

}  // namespace rh::physics_detail
