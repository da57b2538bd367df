#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "runtime/physics/height_bounds.h"

namespace rh::testing {
namespace {

using physics_detail::HeightBounds;

// A hilly field 150 m x 176 m with a spike where four blocks meet, and its bounds.
class HeightBoundsTest : public ::testing::Test {
 protected:
  static constexpr int columns = 61, rows = 45;  // the last blocks are cut short
  HeightBoundsTest() : heights(static_cast<size_t>(columns * rows)) {
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i)
        heights[static_cast<size_t>(j * columns + i)] =
            1.5f * std::sin(0.1f * static_cast<float>(i)) * std::cos(0.08f * static_cast<float>(j)) + noise(rng);
    heights[static_cast<size_t>(8 * columns + 32)] = 4;
    const auto [lo, hi] = std::minmax_element(heights.begin(), heights.end());
    field = std::make_unique<btHeightfieldTerrainShape>(columns, rows, heights.data(), 1.0f, *lo, *hi, 1, PHY_FLOAT, false);
    field->setLocalScaling(scaling);
    bounds = std::make_unique<HeightBounds>(heights, columns, rows, 0.5f * (*lo + *hi));
  }
  // The ground's height under a point of the field's frame.
  btScalar ground(btScalar x, btScalar z) const {
    struct Closest : btTriangleRaycastCallback {
      using btTriangleRaycastCallback::btTriangleRaycastCallback;
      btScalar reportHit(const btVector3&, btScalar f, int, int) override { return f; }
    } down(btVector3(x, 100, z), btVector3(x, -100, z));
    field->performRaycast(&down, down.m_from, down.m_to);
    return 100 - 200 * down.m_hitFraction;
  }
  float in(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }

  std::mt19937 rng{3};
  std::vector<float> heights;
  const btVector3 scaling{2.5f, 1.5f, 4};
  std::unique_ptr<btHeightfieldTerrainShape> field;
  std::unique_ptr<HeightBounds> bounds;
};

// Segments near a hilly field (a wheel's ray, a sensor's, a glare test's), some ending just above
// the ground and some just under it: whenever the bounds say a segment passes above, Bullet's own
// test of the field finds nothing; and they do say so often.
TEST_F(HeightBoundsTest, SegmentsSaidToPassAboveNeverMeetTheField) {
  std::uniform_real_distribution<float> x(-74, 74), z(-87, 87), reach(-20, 20);
  int skipped = 0, hits = 0, cut = 0;
  const int kCases = 6000;
  for (int n = 0; n < kCases; ++n) {
    btVector3 a(x(rng), 0, z(rng)), b;
    if (n % 3 == 0) {  // a wheel: a metre down, ending from 0.3 m under the ground to 3 m over it
      a.setY(ground(a.x(), a.z()) + in(0.7f, 4));
      b = a - btVector3(0, 1, 0);
    } else if (n % 3 == 1) {  // a glare test: across the field, from over the ground to over it
      b = btVector3(x(rng), 0, z(rng));
      a.setY(ground(a.x(), a.z()) + in(0.5f, 6));
      b.setY(ground(b.x(), b.z()) + in(0.5f, 6));
    } else {  // a sensor: level-ish, up to 20 m
      b = btVector3(std::clamp(a.x() + reach(rng), -74.0f, 74.0f), 0, std::clamp(a.z() + reach(rng), -87.0f, 87.0f));
      a.setY(ground(a.x(), a.z()) + in(0, 0.5f));
      b.setY(ground(b.x(), b.z()) + in(-0.3f, 0.5f));
    }
    struct AnyHit : btTriangleRaycastCallback {
      bool hit = false;
      using btTriangleRaycastCallback::btTriangleRaycastCallback;
      btScalar reportHit(const btVector3&, btScalar, int, int) override {
        hit = true;
        return 0;
      }
    } hit(a, b);
    field->performRaycast(&hit, a, b);
    hits += hit.hit;
    btScalar first, last;
    if (bounds->Near(a, b, scaling, &first, &last)) {
      // Any hit lies in the stretch over the blocks it may meet the field in (half a metre more).
      const btScalar pad = 0.5f / (b - a).length();
      const btVector3 s0 = a.lerp(b, std::max<btScalar>(first - pad, 0)), s1 = a.lerp(b, std::min<btScalar>(last + pad, 1));
      AnyHit stretch(s0, s1);
      field->performRaycast(&stretch, s0, s1);
      EXPECT_EQ(stretch.hit, hit.hit) << n;
      cut += first > 0 || last < 1;
      EXPECT_FALSE(bounds->Above(a, b, scaling));
      continue;
    }
    EXPECT_TRUE(bounds->Above(a, b, scaling));
    ++skipped;
    EXPECT_FALSE(hit.hit) << n << " " << a.x() << " " << a.y() << " " << a.z() << " -> " << b.x() << " " << b.y() << " " << b.z();
  }
  EXPECT_GT(hits, kCases / 10);
  EXPECT_GT(skipped, kCases / 10) << "segments above the ground are skipped";
  EXPECT_GT(cut, kCases / 20) << "long segments are cut to the stretch near the ground";
  EXPECT_TRUE(bounds->Above({-80, 0, 0}, {-80, -9, 0}, scaling)) << "off the field";
  EXPECT_TRUE(bounds->Above({-90, 0, -100}, {-80, 20, 100}, scaling)) << "off the field";
  EXPECT_TRUE(bounds->Above({-70, 20, -80}, {70, 20, 80}, scaling)) << "high over all of it";
  EXPECT_FALSE(bounds->Above({-60, 3, -56}, {60, 3, -56}, scaling)) << "low over the spike";
  EXPECT_FALSE(bounds->Above({-100, 3, -56}, {100, 3, -56}, scaling)) << "from off the field to off it";
}

// A glare test's answer from the cells it passes low over (the field's own triangles) is Bullet's
// answer for the whole segment: segments across the field, along its rows and columns, straight
// down, from off the field, some meeting hills and some passing just over them.
TEST_F(HeightBoundsTest, AnyHitFromTheLowCellsIsBulletsAnswer) {
  bounds->LearnCells(*field);
  struct Hit : btTriangleRaycastCallback {
    bool hit = false;
    using btTriangleRaycastCallback::btTriangleRaycastCallback;
    btScalar reportHit(const btVector3&, btScalar f, int, int) override {
      hit = true;
      return f;
    }
  };
  std::uniform_real_distribution<float> x(-74, 74), z(-87, 87);
  int hits = 0, misses = 0;
  const int kCases = 6000;
  for (int n = 0; n < kCases; ++n) {
    btVector3 a(x(rng), 0, z(rng)), b(x(rng), 0, z(rng));
    switch (n % 5) {
      case 0: b.setZ(a.z()); break;                      // along a row
      case 1: b.setX(a.x()); break;                      // along a column
      case 2: b = btVector3(a.x(), 0, a.z()); break;     // straight down
      case 3: a.setX(std::copysign(90.0f, a.x())); break;  // from off the field
      default: break;
    }
    a.setY(ground(std::clamp<btScalar>(a.x(), -74, 74), a.z()) + in(0.2f, 5));
    b.setY(ground(b.x(), b.z()) + (n % 5 == 2 ? -0.2f : in(-0.5f, 3)));
    Hit bullet(a, b);
    field->performRaycast(&bullet, a, b);
    btScalar first = 0, last = 1;
    Hit ours(a, b);
    if (bounds->Near(a, b, scaling, &first, &last)) {
      const btScalar pad = 0.5f / (b - a).length();
      ASSERT_TRUE(bounds->AnyHit(*field, a, b, scaling, first - pad, last + pad, ours)) << "the split is known";
    }
    EXPECT_EQ(ours.hit, bullet.hit) << n << " " << a.x() << " " << a.y() << " " << a.z() << " -> " << b.x() << " "
                                    << b.y() << " " << b.z();
    (bullet.hit ? hits : misses)++;
  }
  EXPECT_GT(hits, kCases / 5);
  EXPECT_GT(misses, kCases / 5);
}

// Car-sized boxes over the field, some low enough to touch it and some beside it: whenever the
// bounds say a box lies above, Bullet's search for its triangles finds none; and they do say so.
TEST_F(HeightBoundsTest, BoxesSaidToLieAboveMeetNoTriangle) {
  struct Count : btTriangleCallback {
    int n = 0;
    void processTriangle(btVector3*, int, int) override { ++n; }
  };
  int skipped = 0;
  const int kCases = 3000;
  for (int n = 0; n < kCases; ++n) {
    const btVector3 c(in(-85, 85), 0, in(-95, 95));
    const btVector3 half(in(0.5f, 2.5f), in(0.3f, 1), in(0.5f, 2.5f));
    const btScalar g = ground(std::clamp<btScalar>(c.x(), -74, 74), std::clamp<btScalar>(c.z(), -87, 87));
    const btVector3 lo = btVector3(c.x(), g + in(-0.3f, 1.5f), c.z()) - btVector3(half.x(), 0, half.z());
    const btVector3 hi = lo + 2 * half;
    Count found;
    field->processAllTriangles(&found, lo, hi);
    if (!bounds->BoxAbove(lo, hi, scaling)) continue;
    ++skipped;
    EXPECT_EQ(found.n, 0) << n;
  }
  EXPECT_GT(skipped, kCases / 10);
  EXPECT_FALSE(bounds->BoxAbove({0, -20, -56}, {12, -1, -50}, scaling)) << "in the ground";
  EXPECT_TRUE(bounds->BoxAbove({0, 20, 0}, {12, 21, 5}, scaling)) << "high over it";
}

}  // namespace
}  // namespace rh::testing
