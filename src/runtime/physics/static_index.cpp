/*
 * Finds which boxes meet a given box by binning them on a flat x-z grid, stored as one array of
 * entry numbers and one array of where each cell begins. Build sorts the entries first, so an
 * entry's number also gives its place in the answers. Query gathers numbers from the cells under
 * the box, adds the wide entries and puts the numbers in order. Height plays no part in the
 * binning and is checked by the bounds test. Query writes to scratch members although it is const,
 * so two searches of one index must not overlap.
 */
#include "runtime/physics/static_index.h"

#include <algorithm>
#include <cmath>

namespace rh::physics_detail {

namespace {
constexpr int kMaxCellsPerAxis = 1024;
// An object over more cells than this (the terrain) is offered to every search.
constexpr float kWideCells = 4096;

// A NaN on either side fails its comparison, so such a box meets nothing.
bool Meets(const btVector3& alo, const btVector3& ahi, const btVector3& blo, const btVector3& bhi) {
  return alo.x() <= bhi.x() && ahi.x() >= blo.x() && alo.y() <= bhi.y() && ahi.y() >= blo.y() &&
         alo.z() <= bhi.z() && ahi.z() >= blo.z();
}
bool Finite(const btVector3& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}
}  // namespace

void StaticIndex::Build(std::vector<Entry> entries) {
  entries_ = std::move(entries);
  // Stable, so entries with equal `order` keep the sequence they were passed in.
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  wide_.clear();
  start_.clear();
  cellItems_.clear();
  // Zero means "not seen": Query raises query_ before using it, so the first search stamps with 1.
  stamp_.assign(entries_.size(), 0);
  query_ = 0;
  // With no cells Query skips the grid, which matters for the early return below when no entry is
  // small enough to bin.
  cells_[0] = cells_[1] = 0;

  // The grid covers the objects of a few cells' size; the cell grows if they lie far apart.
  cell_ = 16;
  // Counted at the starting cell size of 16: bounds of 100 by 40 give floor(7.25) * floor(3.5) =
  // 21 cells.
  auto cellsOver = [&](const Entry& e) {
    return std::floor((e.hi.x() - e.lo.x()) / cell_ + 1) * std::floor((e.hi.z() - e.lo.z()) / cell_ + 1);
  };
  float lo[2] = {0, 0}, hi[2] = {0, 0};
  bool any = false;
  std::vector<uint32_t> small;
  for (uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    // Bounds that are not finite must stay out of the grid, since they would spoil its extent and
    // cannot be turned into cell numbers.
    if (!Finite(e.lo) || !Finite(e.hi) || cellsOver(e) > kWideCells) {
      wide_.push_back(i);
      continue;
    }
    small.push_back(i);
    if (!any) {
      lo[0] = e.lo.x(), lo[1] = e.lo.z(), hi[0] = e.hi.x(), hi[1] = e.hi.z();
      any = true;
    } else {
      lo[0] = std::min(lo[0], e.lo.x()), lo[1] = std::min(lo[1], e.lo.z());
      hi[0] = std::max(hi[0], e.hi.x()), hi[1] = std::max(hi[1], e.hi.z());
    }
  }
  if (!any) return;
  while ((hi[0] - lo[0]) / cell_ >= kMaxCellsPerAxis || (hi[1] - lo[1]) / cell_ >= kMaxCellsPerAxis) cell_ *= 2;
  lo_[0] = lo[0], lo_[1] = lo[1];
  // The extra cell holds the far edge: a span of 40 with cells of 16 gives 2 + 1 = 3.
  cells_[0] = static_cast<int>((hi[0] - lo[0]) / cell_) + 1;
  cells_[1] = static_cast<int>((hi[1] - lo[1]) / cell_) + 1;
  auto column = [&](float x, int axis) {
    return std::clamp(static_cast<int>(std::floor((x - lo_[axis]) / cell_)), 0, cells_[axis] - 1);
  };
  // Two passes: count per cell, then fill (entry numbers ascending in every cell).
  start_.assign(static_cast<size_t>(cells_[0]) * static_cast<size_t>(cells_[1]) + 1, 0);
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<uint32_t> at;
    if (pass == 1) {
      // Counts were stored one place further on, so summing turns them into starts: counts 2, 0, 3
      // lie as 0, 2, 0, 3 and become 0, 2, 2, 5.
      for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
      cellItems_.resize(start_.back());
      // A moving write position per cell, kept apart so that start_ itself stays intact for Query.
      at.assign(start_.begin(), start_.end() - 1);
    }
    for (uint32_t i : small) {
      const Entry& e = entries_[i];
      const int x0 = column(e.lo.x(), 0), x1 = column(e.hi.x(), 0);
      const int z0 = column(e.lo.z(), 1), z1 = column(e.hi.z(), 1);
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          const size_t c = static_cast<size_t>(z) * static_cast<size_t>(cells_[0]) + static_cast<size_t>(x);
          if (pass == 0) ++start_[c + 1];
          else cellItems_[at[c]++] = i;
        }
    }
  }
}

void StaticIndex::Query(const btVector3& lo, const btVector3& hi, std::vector<void*>& out) const {
  found_.clear();
  if (++query_ == 0) {  // the stamps wrapped: start them again
    std::fill(stamp_.begin(), stamp_.end(), 0);
    query_ = 1;
  }
  bool cellsSorted = true;  // one cell's items are in order already
  if (cells_[0] > 0 && Finite(lo) && Finite(hi)) {
    const float fx0 = std::floor((lo.x() - lo_[0]) / cell_), fx1 = std::floor((hi.x() - lo_[0]) / cell_);
    const float fz0 = std::floor((lo.z() - lo_[1]) / cell_), fz1 = std::floor((hi.z() - lo_[1]) / cell_);
    if (fx1 >= 0 && fz1 >= 0 && fx0 < static_cast<float>(cells_[0]) && fz0 < static_cast<float>(cells_[1])) {
      // Clamped as floats first: a long ray's box may reach far beyond the grid.
      auto first = [](float f) { return f <= 0 ? 0 : static_cast<int>(f); };
      auto last = [](float f, int cells) {
        return f >= static_cast<float>(cells - 1) ? cells - 1 : static_cast<int>(f);
      };
      const int x0 = first(fx0), z0 = first(fz0), x1 = last(fx1, cells_[0]), z1 = last(fz1, cells_[1]);
      cellsSorted = x0 == x1 && z0 == z1;
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          const size_t c = static_cast<size_t>(z) * static_cast<size_t>(cells_[0]) + static_cast<size_t>(x);
          for (uint32_t k = start_[c]; k < start_[c + 1]; ++k) {
            const uint32_t i = cellItems_[k];
            // Stamped before the bounds test, because its result is the same in each cell; an
            // entry spread over many cells is tested once.
            if (stamp_[i] == query_) continue;
            stamp_[i] = query_;
            const Entry& e = entries_[i];
            if (Meets(lo, hi, e.lo, e.hi)) found_.push_back(i);
          }
        }
    }
  }
  // If both the cells and the wide list gave answers, two ascending runs stand one after the other
  // and need merging by the sort.
  const size_t fromCells = found_.size();
  for (uint32_t i : wide_) {
    const Entry& e = entries_[i];
    if (Meets(lo, hi, e.lo, e.hi)) found_.push_back(i);
  }
  // Entry numbers ascending are the answers' order (one cell's, and the wide ones, are already).
  if (!cellsSorted || (fromCells > 0 && fromCells < found_.size())) std::sort(found_.begin(), found_.end());
  for (uint32_t i : found_) out.push_back(entries_[i].item);
}

}  // namespace rh::physics_detail
