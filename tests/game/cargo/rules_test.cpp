// Prices, texts and draws of the job loop.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "game/cargo/cargo_rules.h"
#include "game/state/consts.h"
#include "runtime/core/random.h"

namespace rh::game::cargo {
namespace {

// The price is whole metres x (damage / 2 + 1) x (weight / 3000 + 1) / 5, with each division
// dropping its remainder.
TEST(Price, TruncatesAtEachStepLeftToRight) {
  struct row {
    float distance;
    int32_t damage, weight, price;
  };
  // The row of 1234.7 m fixes the order of the steps: 62934 x 2 / 5 gives 25173, while dividing by
  // 5 before the weight factor would give 12586 x 2 = 25172.
  for (row r : {row{500.9f, 5, 200, 300},       // 500 x 3 x 1 / 5
                row{2000, 40, 1499, 8400},       // 2000 x 21 x 1 / 5
                row{1234.7f, 100, 3100, 25173},  // 1234 x 51 x 2 / 5
                row{1000, 15, 4499, 3200},       // 15 / 2 = 7: 1000 x 8 x 2 / 5
                row{999.9f, 5, 200, 599},        // priced on 999 m
                row{7, 5, 2999, 4},              // 21 / 5 = 4; 2999 / 3000 = 0
                row{7, 5, 3000, 8},              // 42 / 5 = 8
                row{0.99f, 100, 100, 0},
                row{10000, 100, 4499, 204000}})
    EXPECT_EQ(Price(r.distance, r.damage, r.weight), r.price) << r.distance << " m, " << r.damage << " %, " << r.weight << " kg";
  // Far beyond any world: the largest price, never a wrapped negative one.
  EXPECT_EQ(Price(1e12f, 100, 4499), std::numeric_limits<int32_t>::max());
}

TEST(Texts, WindowLinesAndValues) {
  std::vector<std::string> towns(kTowns.begin(), kTowns.end());
  EXPECT_EQ(WindowLine(towns, 0, 3, 2), "Maintown  Point №3  Window №2");
  EXPECT_EQ(WindowLine(towns, 2, 12, 10), "Secondtown  Point №12  Window №10");
  // An index without a town leaves the name empty and keeps the rest of the line.
  EXPECT_EQ(WindowLine(towns, 7, 1, 1), "  Point №1  Window №1");
  EXPECT_EQ(DistanceText(999.9f), "999 m");
  EXPECT_EQ(DamageText(100), "100%");
  EXPECT_EQ(WeightText(1499), "1499kg");
  EXPECT_EQ(CostText(204000), "204000$");
}

// The list holds the point number of each window and the result is an index into it, or -1 when no
// window stands at another point. From point 1, indices 0 to 2 are ruled out.
TEST(Draw, DestinationsAreEveryWindowAtAnotherPointLastIncluded) {
  Random::Seed(3);
  const std::vector<int32_t> points = {1, 1, 1, 2, 2, 3};
  std::set<int> seen;
  for (int k = 0; k < 3000; ++k) {
    int d = DrawDestination(points, 1);
    ASSERT_GE(d, 3);
    seen.insert(d);
  }
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
  EXPECT_EQ(DrawDestination({4, 4, 4}, 4), -1);
  EXPECT_EQ(DrawDestination({}, 4), -1);
  EXPECT_EQ(DrawDestination({4, 9}, 4), 1);
}

TEST(Draw, WeightsRunFrom100ToBelowTheCarsLimit) {
  Random::Seed(11);
  for (int32_t car = 0; car < consts::KolvoCar; ++car) {
    // The limits start on the wrong sides, so the first draw replaces both.
    int32_t lo = 1 << 30, hi = 0;
    for (int k = 0; k < 40000; ++k) {
      int32_t w = DrawWeight(car);
      lo = std::min(lo, w), hi = std::max(hi, w);
    }
    EXPECT_EQ(lo, 100) << "car " << car;
    EXPECT_EQ(hi, consts::MaxWeightCar[static_cast<size_t>(car)] - 1) << "car " << car;
  }
}

}  // namespace
}  // namespace rh::game::cargo
