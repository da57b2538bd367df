#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/physics/triangle_grid.h"

namespace rh::testing {
namespace {

using physics_detail::TriangleGrid;

struct Mesh {
  std::string name;
  std::vector<btVector3> points;
  std::vector<int> indices;
  void Quad(const btVector3& a, const btVector3& b, const btVector3& c, const btVector3& d) {
    const int i = static_cast<int>(points.size());
    points.insert(points.end(), {a, b, c, d});
    indices.insert(indices.end(), {i, i + 1, i + 2, i + 2, i + 3, i});
  }
};

// Bumpy ground in big coordinates (a town tile far from the origin), quads split both ways.
Mesh Ground() {
  Mesh m{"ground", {}, {}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> bump(-0.3f, 0.3f);
  const int n = 24;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      m.points.emplace_back(-640.0f + 8.0f * static_cast<float>(i), bump(rng), -1480.0f + 6.0f * static_cast<float>(j));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      if ((i + j) % 2) m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
      else m.indices.insert(m.indices.end(), {a, d, b, a, c, d});
    }
  return m;
}

// A block of houses: walls, roofs and a long flat road between them.
Mesh Block() {
  Mesh m{"block", {}, {}};
  m.Quad({-200, 0, -5}, {200, 0, -5}, {200, 0, 5}, {-200, 0, 5});
  for (int k = 0; k < 12; ++k) {
    const float x = -180.0f + 30.0f * static_cast<float>(k), z = k % 2 ? 10.0f : -30.0f, h = 6.0f + static_cast<float>(k % 4) * 3;
    const btVector3 p[4] = {{x, 0, z}, {x + 20, 0, z}, {x + 20, 0, z + 20}, {x, 0, z + 20}};
    for (int s = 0; s < 4; ++s) {
      const btVector3 &a = p[s], &b = p[(s + 1) % 4];
      m.Quad(a, b, b + btVector3(0, h, 0), a + btVector3(0, h, 0));
    }
    m.Quad(p[0] + btVector3(0, h, 0), p[1] + btVector3(0, h, 0), p[2] + btVector3(0, h, 0), p[3] + btVector3(0, h, 0));
  }
  return m;
}

// A tall thin wall standing on edge (its longest sides are x and y).
Mesh Wall() {
  Mesh m{"wall", {}, {}};
  for (int i = 0; i < 10; ++i) {
    const float x = 5.0f * static_cast<float>(i);
    m.Quad({x, 0, 0.1f * static_cast<float>(i)}, {x + 5, 0, 0.1f * static_cast<float>(i + 1)},
           {x + 5, 40, 0.1f * static_cast<float>(i + 1)}, {x, 40, 0.1f * static_cast<float>(i)});
  }
  return m;
}

// The closest (or any) hit a triangle test reports.
struct Closest : btTriangleRaycastCallback {
  bool any;
  bool hit = false;
  btVector3 normal{0, 0, 0};
  int triangle = -1;
  Closest(const btVector3& a, const btVector3& b, bool anyHit, btScalar start)
      : btTriangleRaycastCallback(a, b), any(anyHit) {
    m_hitFraction = start;
  }
  btScalar reportHit(const btVector3& n, btScalar f, int, int t) override {
    hit = true;
    normal = n;
    triangle = t;
    return any ? 0 : f;
  }
};

class Meshes : public ::testing::TestWithParam<Mesh (*)()> {};

// Every kind of ray a town casts (wheels down to the road, traffic sensors along it, lamps'
// glare tests across it, rays from outside and along the axes), each from the start, from a
// closest hit already found, and as an any-hit test: the grid gives what Bullet's tree gives.
TEST_P(Meshes, RaysGetTheAnswersOfBulletsTree) {
  Mesh m = GetParam()();
  btIndexedMesh im;
  im.m_numTriangles = static_cast<int>(m.indices.size() / 3);
  im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(m.indices.data());
  im.m_triangleIndexStride = 3 * sizeof(int);
  im.m_numVertices = static_cast<int>(m.points.size());
  im.m_vertexBase = reinterpret_cast<const unsigned char*>(m.points.data());
  im.m_vertexStride = sizeof(btVector3);
  btTriangleIndexVertexArray array;
  array.addIndexedMesh(im, PHY_INTEGER);
  btBvhTriangleMeshShape tree(&array, true, true);
  TriangleGrid grid(m.points.data(), m.indices.data(), im.m_numTriangles);
  ASSERT_GT(grid.cellCount(), 1);

  btVector3 lo, hi;
  tree.getAabb(btTransform::getIdentity(), lo, hi);
  std::mt19937 rng(11);
  auto in = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  auto somewhere = [&](float margin) {
    return btVector3(in(lo.x() - margin, hi.x() + margin), in(lo.y() - margin, hi.y() + margin),
                     in(lo.z() - margin, hi.z() + margin));
  };
  int hits = 0, cases = 0;
  for (int i = 0; i < 3000; ++i) {
    btVector3 a, b;
    switch (i % 6) {
      case 0:  // a wheel: a metre down, a little tilted
        a = somewhere(0) + btVector3(0, 0.5f, 0);
        b = a + btVector3(in(-0.1f, 0.1f), -1.0f, in(-0.1f, 0.1f));
        break;
      case 1:  // a sensor: level, twenty metres
        a = somewhere(0);
        b = a + btVector3(in(-20, 20), in(-0.2f, 0.2f), in(-20, 20));
        break;
      case 2:  // a glare test: across everything
        a = somewhere(50);
        b = somewhere(50);
        break;
      case 3:  // from outside, ending inside
        a = somewhere(200);
        b = somewhere(0);
        break;
      case 4:  // along an axis
        a = somewhere(10);
        b = a;
        b[i / 6 % 3] += in(-300, 300);
        break;
      default:  // straight down from above everything
        a = somewhere(0);
        a.setY(hi.y() + 5);
        b = a - btVector3(0, hi.y() - lo.y() + 10, 0);
        break;
    }
    for (const auto& [any, start] : {std::pair{false, 1.0f}, {false, 0.5f}, {true, 1.0f}}) {
      Closest bullet(a, b, any, start), ours(a, b, any, start);
      tree.performRaycast(&bullet, a, b);
      grid.Cast(ours, a, b);
      ++cases;
      const std::string what = m.name + " ray " + std::to_string(i) + (any ? " any" : "") +
                               (start < 1 ? " from a closer hit" : "");
      ASSERT_EQ(ours.hit, bullet.hit) << what;
      if (!bullet.hit) continue;
      ++hits;
      if (any) continue;
      EXPECT_EQ(ours.m_hitFraction, bullet.m_hitFraction) << what;
      EXPECT_EQ(ours.normal, bullet.normal) << what;
    }
  }
  EXPECT_GT(hits, cases / 10) << "the rays should hit often";
}

// The contacts' box search: every triangle whose bounds meet the box, each once, and none far from it.
TEST_P(Meshes, BoxSearchFindsEveryTriangleItMeets) {
  Mesh m = GetParam()();
  const int n = static_cast<int>(m.indices.size() / 3);
  TriangleGrid grid(m.points.data(), m.indices.data(), n);
  btVector3 lo(1e9f, 1e9f, 1e9f), hi = -lo;
  for (const btVector3& p : m.points) lo.setMin(p), hi.setMax(p);
  struct Found : btTriangleCallback {
    std::vector<int> triangles;
    void processTriangle(btVector3*, int part, int t) override {
      EXPECT_EQ(part, 0);
      triangles.push_back(t);
    }
  };
  std::mt19937 rng(5);
  auto in = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int i = 0; i < 500; ++i) {
    // Car-sized boxes and bigger, some reaching off the mesh.
    const btVector3 c(in(lo.x() - 5, hi.x() + 5), in(lo.y() - 1, hi.y() + 1), in(lo.z() - 5, hi.z() + 5));
    const btVector3 half(in(0.5f, 6), in(0.3f, 3), in(0.5f, 6));
    Found found;
    grid.ForEachNear(c - half, c + half, found);
    std::vector<int> sorted = found.triangles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each once, box " << i;
    for (int t = 0; t < n; ++t) {
      btVector3 tlo = m.points[static_cast<size_t>(m.indices[3 * t])], thi = tlo;
      for (int k = 1; k < 3; ++k) tlo.setMin(m.points[static_cast<size_t>(m.indices[3 * t + k])]), thi.setMax(m.points[static_cast<size_t>(m.indices[3 * t + k])]);
      const btVector3 blo = c - half, bhi = c + half;
      auto overlaps = [&](float pad) {
        return tlo.x() <= bhi.x() + pad && thi.x() >= blo.x() - pad && tlo.y() <= bhi.y() + pad &&
               thi.y() >= blo.y() - pad && tlo.z() <= bhi.z() + pad && thi.z() >= blo.z() - pad;
      };
      const bool listed = std::binary_search(sorted.begin(), sorted.end(), t);
      if (overlaps(0)) {
        EXPECT_TRUE(listed) << "triangle " << t << " box " << i;
      } else if (!overlaps(1.0f)) {
        EXPECT_FALSE(listed) << "triangle " << t << " box " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, Meshes, ::testing::Values(&Ground, &Block, &Wall),
                         [](const auto& info) { return info.param().name; });

}  // namespace
}  // namespace rh::testing
