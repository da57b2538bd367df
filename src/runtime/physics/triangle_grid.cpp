/*
 * Bins a mesh's triangles on a two-dimensional grid and uses it to hand Bullet's callbacks only
 * the triangles near a box or a segment. The constructor picks the grid's axes and cell sizes,
 * then lists each triangle in the cells its widened bounds touch. ForEachNear scans a rectangle of
 * cells, while Cast walks them in order along the segment and lets OfferCell filter each one.
 * Since a triangle can sit in several cells, searches over more than one share per-thread marks
 * that stop it being offered twice.
 */
#include "runtime/physics/triangle_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace rh::physics_detail {

namespace {
constexpr int kMaxCellsPerAxis = 1024;
// Bounds the cell count aimed at, and so the size of start_, however many triangles the mesh has.
constexpr int kMaxCells = 16384;
}  // namespace

// A negative count is taken as zero. Bounds and cells are worked out once here, but the corners
// are read from `points` again at each search, so the points must not change while the grid is in
// use.
TriangleGrid::TriangleGrid(const btVector3* points, const int* indices, int triangles)
    : points_(points), indices_(indices), triangles_(std::max(triangles, 0)) {
  const auto n = static_cast<size_t>(triangles_);
  triLo_.resize(n);
  triHi_.resize(n);
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (size_t t = 0; t < n; ++t) {
    btVector3 a = points_[indices_[3 * t]], b = a;
    for (int k = 1; k < 3; ++k) {
      a.setMin(points_[indices_[3 * t + k]]);
      b.setMax(points_[indices_[3 * t + k]]);
    }
    // Bullet's triangle test takes points a hair outside the edges (a ten-thousandth of the
    // triangle's height); the widening keeps every such point inside the triangle's cells.
    const btVector3 e = btVector3(1, 1, 1) * (1e-3f + 1e-3f * (b - a).length());
    triLo_[t] = a - e;
    triHi_[t] = b + e;
    lo.setMin(triLo_[t]);
    hi.setMax(triHi_[t]);
  }
  // Without triangles the bounds are still inside out, so they are replaced by a point to keep the
  // sizes below sensible.
  if (n == 0) lo = hi = btVector3(0, 0, 0);
  btVector3 ext = hi - lo;
  // The grid lies across the two longest sides of the bounds.
  axis_[0] = 0, axis_[1] = 1, axis_[2] = 2;
  // Longest first: extents of 400, 20 and 300 give the axes x, z, y, so the grid lies flat and y
  // is left to the bounds tests.
  std::sort(axis_, axis_ + 3, [&](int x, int y) { return ext[x] > ext[y]; });
  // The lower limit keeps the divisions by these lengths away from zero.
  const btScalar e0 = std::max(ext[axis_[0]], btScalar(1e-3)), e1 = std::max(ext[axis_[1]], btScalar(1e-3));
  // Aims at two cells per triangle, roughly square: 600 triangles over 400 by 300 give a target of
  // 1200, then sqrt(1200 * 4 / 3) = 40 cells by 1200 / 40 = 30, each 10 wide.
  const double target = std::clamp(2.0 * static_cast<double>(n), 1.0, static_cast<double>(kMaxCells));
  cells_[0] = std::clamp(static_cast<int>(std::lround(std::sqrt(target * e0 / e1))), 1, kMaxCellsPerAxis);
  cells_[1] = std::clamp(static_cast<int>(std::lround(target / cells_[0])), 1, kMaxCellsPerAxis);
  lo_[0] = lo[axis_[0]], lo_[1] = lo[axis_[1]];
  size_[0] = e0 / static_cast<btScalar>(cells_[0]);
  size_[1] = e1 / static_cast<btScalar>(cells_[1]);

  auto cellRange = [&](size_t t, int k, int* first, int* last) {
    const int a = axis_[k];
    *first = std::clamp(static_cast<int>(std::floor((triLo_[t][a] - lo_[k]) / size_[k])), 0, cells_[k] - 1);
    *last = std::clamp(static_cast<int>(std::floor((triHi_[t][a] - lo_[k]) / size_[k])), 0, cells_[k] - 1);
  };
  start_.assign(static_cast<size_t>(cells_[0]) * static_cast<size_t>(cells_[1]) + 1, 0);
  // The first pass counts the triangles of each cell one place further on in start_; the second
  // sums these into starts and writes the numbers. Both must visit the same cells, or the writes
  // would run into a neighbour's range.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> fill;
    if (pass == 1) {
      for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
      entries_.resize(static_cast<size_t>(start_.back()));
      fill.assign(start_.begin(), start_.end() - 1);
    }
    for (size_t t = 0; t < n; ++t) {
      int a0, a1, b0, b1;
      cellRange(t, 0, &a0, &a1);
      cellRange(t, 1, &b0, &b1);
      for (int j = b0; j <= b1; ++j)
        for (int i = a0; i <= a1; ++i) {
          const size_t c = static_cast<size_t>(j) * static_cast<size_t>(cells_[0]) + static_cast<size_t>(i);
          if (pass == 0) ++start_[c + 1];
          else entries_[static_cast<size_t>(fill[c]++)] = static_cast<int>(t);
        }
    }
  }
}

namespace {
// Marks for "offered in this search already": each search takes a new number, so that nothing
// needs clearing between searches.
std::vector<uint32_t>& Offered(int triangles, uint32_t* search) {
  // One buffer per thread serves every grid, growing to the largest mesh searched. Numbers left by
  // another grid do no harm, because the next search has a new one. A callback must not start
  // another marked search on the same thread, as that would overwrite the outer one's marks.
  thread_local std::vector<uint32_t> offered;
  thread_local uint32_t last = 0;
  if (offered.size() < static_cast<size_t>(triangles)) offered.resize(static_cast<size_t>(triangles), 0);
  // After the counter wraps, old marks could equal new numbers, so they are cleared; 0 stays
  // reserved for "never offered".
  if (++last == 0) {
    std::fill(offered.begin(), offered.end(), 0u);
    last = 1;
  }
  *search = last;
  return offered;
}
}  // namespace

void TriangleGrid::ForEachNear(const btVector3& lo, const btVector3& hi, btTriangleCallback& found) const {
  if (triangles_ == 0) return;
  int first[2], last[2];
  for (int k = 0; k < 2; ++k) {
    const int a = axis_[k];
    const btScalar f = std::floor((lo[a] - lo_[k]) / size_[k]), l = std::floor((hi[a] - lo_[k]) / size_[k]);
    // Written as negated tests so that a NaN, which fails both comparisons, returns here instead
    // of becoming a cell number.
    if (!(l >= 0) || !(f < static_cast<btScalar>(cells_[k]))) return;  // beside the mesh (or not a box)
    first[k] = f < 0 ? 0 : static_cast<int>(f);
    last[k] = std::min(static_cast<int>(l), cells_[k] - 1);
  }
  uint32_t search;
  std::vector<uint32_t>& offered = Offered(triangles_, &search);
  btVector3 tri[3];
  for (int j = first[1]; j <= last[1]; ++j)
    for (int i = first[0]; i <= last[0]; ++i) {
      const size_t c = static_cast<size_t>(j) * static_cast<size_t>(cells_[0]) + static_cast<size_t>(i);
      for (int e = start_[c]; e < start_[c + 1]; ++e) {
        const auto t = static_cast<size_t>(entries_[static_cast<size_t>(e)]);
        if (offered[t] == search) continue;
        const btVector3 &tl = triLo_[t], &th = triHi_[t];
        if (tl.x() > hi.x() || th.x() < lo.x() || tl.y() > hi.y() || th.y() < lo.y() || tl.z() > hi.z() ||
            th.z() < lo.z())
          continue;
        offered[t] = search;
        for (int k = 0; k < 3; ++k) tri[k] = points_[indices_[3 * t + static_cast<size_t>(k)]];
        // `tri` is reused for the next triangle, so the callback may rely on it only during the
        // call.
        found.processTriangle(tri, 0, static_cast<int>(t));
      }
    }
}

template <bool kMarked>
[[gnu::always_inline]] inline bool TriangleGrid::OfferCell(size_t c, const btVector3& a, const btVector3& b, btTriangleRaycastCallback& hits,
                             std::vector<uint32_t>* offered, uint32_t cast) const {
  btVector3 segLo = a, segHi = a;
  segLo.setMin(b);
  segHi.setMax(b);
  btVector3 tri[3];
  for (int i = start_[c]; i < start_[c + 1]; ++i) {
    const int t = entries_[static_cast<size_t>(i)];
    const auto ut = static_cast<size_t>(t);
    // Without marks this test drops out at compile time, and `offered` may then be null.
    if (kMarked && (*offered)[ut] == cast) continue;
    const btVector3 &tl = triLo_[ut], &th = triHi_[ut];
    if (tl.x() > segHi.x() || th.x() < segLo.x() || tl.y() > segHi.y() || th.y() < segLo.y() || tl.z() > segHi.z() ||
        th.z() < segLo.z())
      continue;
    // Marked only after the bounds test: the box covers just this cell's stretch of the segment,
    // so a triangle rejected here may still meet the stretch in a later cell.
    if (kMarked) (*offered)[ut] = cast;
    for (int k = 0; k < 3; ++k) tri[k] = points_[indices_[3 * ut + static_cast<size_t>(k)]];
    hits.processTriangle(tri, 0, t);
    // Bullet's callback lowers m_hitFraction with each hit it accepts; at 0 nothing can be closer.
    if (hits.m_hitFraction <= 0) return false;
  }
  return true;
}

void TriangleGrid::Cast(btTriangleRaycastCallback& hits, const btVector3& from, const btVector3& to) const {
  if (triangles_ == 0) return;
  // A segment within one cell (a wheel's ray down to the road): that cell's triangles, no walk.
  // (Each triangle sits in every cell its widened bounds meet, so a hit near the cell's edge is
  // found here too.)
  {
    int cell[2];
    bool one = true;
    for (int k = 0; k < 2 && one; ++k) {
      const int a = axis_[k];
      const btScalar f = std::floor((from[a] - lo_[k]) / size_[k]), t = std::floor((to[a] - lo_[k]) / size_[k]);
      // Both ends must fall in the same cell inside the grid; the cell number is converted only
      // then, so a far-off or NaN coordinate never reaches the cast.
      one = f == t && f >= 0 && f < static_cast<btScalar>(cells_[k]);
      cell[k] = one ? static_cast<int>(f) : 0;
    }
    if (one) {
      const size_t c = static_cast<size_t>(cell[1]) * static_cast<size_t>(cells_[0]) + static_cast<size_t>(cell[0]);
      // No marks are needed, as a cell lists each triangle once.
      OfferCell<false>(c, from, to, hits, nullptr, 0);
      return;
    }
  }
  const btVector3 d = to - from;
  // The stretch of the segment over the grid.
  btScalar t0 = 0, t1 = 1;
  for (int k = 0; k < 2; ++k) {
    const int a = axis_[k];
    const btScalar lo = lo_[k], hi = lo_[k] + size_[k] * static_cast<btScalar>(cells_[k]);
    // Parallel to this side of the grid, the segment is within its band for its whole length or
    // not at all, and dividing by d would fail.
    if (d[a] == 0) {
      if (from[a] < lo || from[a] > hi) return;
      continue;
    }
    // Fractions where the segment crosses the two borders: from -50 to 150 over a grid of 0 to 100
    // gives 0.25 and 0.75. Running backwards they come out reversed, hence the swap.
    btScalar ta = (lo - from[a]) / d[a], tb = (hi - from[a]) / d[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
  }
  if (t0 > t1) return;

  uint32_t cast;
  std::vector<uint32_t>& offered = Offered(triangles_, &cast);

  int cell[2], step[2];
  const btVector3 start = from + d * t0;
  for (int k = 0; k < 2; ++k) {
    const int a = axis_[k];
    // Clamped because a start on the far border, or rounding, can land one cell outside.
    cell[k] = std::clamp(static_cast<int>(std::floor((start[a] - lo_[k]) / size_[k])), 0, cells_[k] - 1);
    step[k] = d[a] > 0 ? 1 : (d[a] < 0 ? -1 : 0);
  }
  // Where the segment leaves the current cell along grid axis k (from the cell's edge each time,
  // so that long rays do not gather rounding).
  auto leaves = [&](int k) {
    if (step[k] == 0) return std::numeric_limits<btScalar>::infinity();
    const int a = axis_[k];
    // The edge ahead in the direction of travel: in cell 3 of width 10, going from 35 by -20, it
    // is 30, reached at (30 - 35) / -20 = 0.25.
    const btScalar edge = lo_[k] + size_[k] * static_cast<btScalar>(cell[k] + (step[k] > 0 ? 1 : 0));
    return (edge - from[a]) / d[a];
  };
  btScalar entry = t0;
  for (;;) {
    // A hit alone does not end the walk: a large triangle offered here may be struck several cells
    // further on, with a nearer one still to come in between.
    if (entry > hits.m_hitFraction) return;  // everything further lies beyond the closest hit
    const btScalar l0 = leaves(0), l1 = leaves(1);
    const btScalar exit = std::min({l0, l1, t1});
    const size_t c = static_cast<size_t>(cell[1]) * static_cast<size_t>(cells_[0]) + static_cast<size_t>(cell[0]);
    if (!OfferCell<true>(c, from + d * entry, from + d * exit, hits, &offered, cast)) return;
    // On to the next cell along the segment.
    const int k = l0 < l1 ? 0 : 1;
    // Both exits are infinite when the segment runs straight along the third axis, so this one
    // cell was all there is.
    if (step[k] == 0) return;
    cell[k] += step[k];
    if (cell[k] < 0 || cell[k] >= cells_[k]) return;
    // The exit of the old cell is the entry of the new one, so the stretches join without gaps.
    // Through a corner, where both exits are equal, the walk takes the second axis first and then
    // crosses a cell with a stretch of no length.
    entry = k == 0 ? l0 : l1;
    if (entry > t1) return;
  }
}

}  // namespace rh::physics_detail
