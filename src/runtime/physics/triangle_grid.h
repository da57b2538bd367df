#pragma once
// Ray casts against a static triangle mesh (not for game code).
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btVector3.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rh::physics_detail {

// A mesh's triangles binned on a grid over the two longest axes of its bounds, for ray casts and
// for the contacts' box searches (Bullet's tree over the triangles is not built). A ray visits the
// cells its path crosses, nearest first, offers each triangle there to Bullet's own triangle test
// (the same answers as Bullet's tree walk: the same hit, fraction and normal), and stops at the
// first cell that starts beyond the closest hit so far. A wheel's ray down to the road is one
// cell; Bullet's tree walk visits dozens of nodes for it.
class TriangleGrid {
 public:
  // `points` and `indices` (three per triangle) must outlive the grid.
  TriangleGrid(const btVector3* points, const int* indices, int triangles);

  // Offers `hits` (set up with the segment from `from` to `to`, in the mesh's own frame) every
  // triangle the segment may cross, as sub-mesh 0 and the triangle's number.
  void Cast(btTriangleRaycastCallback& hits, const btVector3& from, const btVector3& to) const;

  // Offers `found` every triangle whose bounds may meet the box from `lo` to `hi` (the mesh's own
  // frame), each once, as sub-mesh 0 and the triangle's number: the contacts' search.
  void ForEachNear(const btVector3& lo, const btVector3& hi, btTriangleCallback& found) const;

  int cellCount() const { return cells_[0] * cells_[1]; }
  size_t entryCount() const { return entries_.size(); }

 private:
  // Offers `hits` the triangles of cell `c` whose bounds meet the box of a..b, each once per
  // search when `offered` marks them (a walk over several cells); false once a hit at the
  // segment's start ends the search.
  template <bool kMarked>
  bool OfferCell(size_t c, const btVector3& a, const btVector3& b, btTriangleRaycastCallback& hits,
                 std::vector<uint32_t>* offered, uint32_t cast) const;

  const btVector3* points_;
  const int* indices_;
  int triangles_;
  int axis_[3];   // the grid's two axes, then the third
  int cells_[2];  // cells along each grid axis
  btScalar lo_[2], size_[2];
  std::vector<int> start_;    // per cell (row by row, the second axis outer), then the end
  std::vector<int> entries_;  // triangle numbers, cell by cell
  std::vector<btVector3> triLo_, triHi_;  // each triangle's bounds, a little widened
};

}  // namespace rh::physics_detail
