#pragma once
// The solid static geometry's bounds binned on a flat grid over the ground (not for game code):
// which static objects a box may meet, without Bullet's broadphase walk. A car's wheel rays and a
// traffic car's sensors ask it every step; the broadphase tree over the town's thousands of
// objects costs them a hundred nodes or more per box.
#include <LinearMath/btVector3.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rh::physics_detail {

class StaticIndex {
 public:
  struct Entry {
    btVector3 lo, hi;  // the object's bounds
    uint64_t order;    // the answers come in this order (ascending)
    void* item;
  };

  // Replaces the contents. Objects far wider than a cell (the terrain, a long road) are kept
  // aside and offered to every search.
  void Build(std::vector<Entry> entries);
  // Appends to `out` each entry whose bounds meet the box from `lo` to `hi` (touching counts),
  // each once, in ascending order.
  void Query(const btVector3& lo, const btVector3& hi, std::vector<void*>& out) const;

  size_t size() const { return entries_.size(); }
  // The entries, in ascending order.
  const std::vector<Entry>& entries() const { return entries_; }
  size_t wideCount() const { return wide_.size(); }

 private:
  std::vector<Entry> entries_;       // ascending order
  std::vector<uint32_t> wide_;       // entries offered to every search
  std::vector<uint32_t> start_;      // per cell (rows along z), then the end
  std::vector<uint32_t> cellItems_;  // entry numbers, cell by cell, ascending
  float lo_[2] = {0, 0};             // x, z of the grid's corner
  float cell_ = 16;
  int cells_[2] = {0, 0};
  mutable std::vector<uint32_t> stamp_;
  mutable uint32_t query_ = 0;
  mutable std::vector<uint32_t> found_;
};

}  // namespace rh::physics_detail
