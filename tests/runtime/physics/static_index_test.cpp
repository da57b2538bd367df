// The static geometry's box index answers as a scan over every object would: the same objects,
// each once, in their order, wherever the box lies.
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

#include "runtime/physics/static_index.h"

namespace rh::physics_detail {
namespace {

bool Meets(const StaticIndex::Entry& e, const btVector3& lo, const btVector3& hi) {
  return lo.x() <= e.hi.x() && hi.x() >= e.lo.x() && lo.y() <= e.hi.y() && hi.y() >= e.lo.y() &&
         lo.z() <= e.hi.z() && hi.z() >= e.lo.z();
}

TEST(StaticIndex, AnswersAsAScanOverEveryObject) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> at(-600, 600), unit(0, 1);
  const float inf = std::numeric_limits<float>::infinity();
  // Small objects, long roads, one ground wider than the rest together, one without bounds;
  // entered out of order, several of them equal.
  std::vector<StaticIndex::Entry> entries;
  std::vector<int> ids(900);
  for (size_t i = 0; i < ids.size(); ++i) {
    const btVector3 c(at(rng), at(rng) * 0.02f, at(rng));
    const float k = unit(rng);
    btVector3 half = k < 0.8f ? btVector3(0.2f + 8 * unit(rng), 1 + 5 * unit(rng), 0.2f + 8 * unit(rng))
                              : btVector3(5 + 300 * unit(rng), 0.3f, 3 + 4 * unit(rng));
    if (i % 7 == 0) half = btVector3(half.z(), half.y(), half.x());
    entries.push_back({c - half, c + half, (i * 7919) % ids.size(), &ids[i]});
  }
  entries.push_back({{-5000, -1, -5000}, {5000, 0, 5000}, 5, &ids[0]});
  entries.push_back({{-inf, -inf, -inf}, {inf, inf, inf}, 77, &ids[1]});
  entries.push_back(entries[10]);
  StaticIndex index;
  index.Build(entries);
  std::vector<StaticIndex::Entry> ordered = entries;
  std::stable_sort(ordered.begin(), ordered.end(), [](auto& a, auto& b) { return a.order < b.order; });

  // Wheel-sized boxes, long sensor sweeps, boxes off the grid and a box over everything.
  std::uniform_real_distribution<float> reach(-900, 900);
  int total = 0;
  for (int q = 0; q < 3000; ++q) {
    const btVector3 c(reach(rng), at(rng) * 0.02f, reach(rng));
    const float size = q % 3 == 0 ? 2 : q % 3 == 1 ? 40 : 400 * unit(rng);
    btVector3 lo = c - btVector3(size, 2, size * unit(rng)), hi = c + btVector3(size * unit(rng), 2, size);
    if (q == 0) lo = btVector3(-1e30f, -1e30f, -1e30f), hi = -lo;
    if (q == 1) lo = btVector3(2e4f, 0, 2e4f), hi = lo + btVector3(1, 1, 1);
    std::vector<void*> expected, got;
    for (const auto& e : ordered)
      if (Meets(e, lo, hi)) expected.push_back(e.item);
    index.Query(lo, hi, got);
    ASSERT_EQ(got, expected) << "query " << q;
    total += static_cast<int>(got.size());
  }
  EXPECT_GT(total, 3000 * 3);  // the boxes do meet things
  // Built again from nothing: nothing found.
  index.Build({});
  std::vector<void*> none;
  index.Query(btVector3(-10, -10, -10), btVector3(10, 10, 10), none);
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace rh::physics_detail
