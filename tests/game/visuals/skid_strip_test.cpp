#include "game/visuals/skid_strip.h"

#include <gtest/gtest.h>

namespace rh::game {
namespace {

void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(SkidStrip, EdgesLieAcrossTheWheelLiftedOffTheGround) {
  auto e = SkidStrip::Edges(Vec3(1, 0, 2), IdentityQuat(), 0.05f, 0.1f);
  ExpectNear(e[0], Vec3(0.95f, 0.01f, 2));
  ExpectNear(e[1], Vec3(1.15f, 0.01f, 2));
  // A wheel turned to face +x lays its mark across z.
  e = SkidStrip::Edges(Vec3(0), EulerToQuat(Vec3(0, 90, 0)), 0, 0.1f);
  ExpectNear(e[0], Vec3(0, 0.01f, 0.1f));
  ExpectNear(e[1], Vec3(0, 0.01f, -0.1f));
}

TEST(SkidStrip, QuadsJoinIntoAStripAndANewSkidStartsAfresh) {
  SkidStrip s;
  const Vec3 l0(-0.1f, 0, 0), r0(0.1f, 0, 0), l1(-0.1f, 0, 1), r1(0.1f, 0, 1);
  auto q = s.Lay(l0, r0);  // first frame: zero length
  EXPECT_EQ(q, (std::array<Vec3, 4>{r0, l0, l0, r0}));
  EXPECT_EQ(s.skidding, 1);
  q = s.Lay(l1, r1);  // continues from the last front edge
  EXPECT_EQ(q, (std::array<Vec3, 4>{r0, l0, l1, r1}));

  s.End();
  const Vec3 l2(-0.1f, 0, 5), r2(0.1f, 0, 5);
  q = s.Lay(l2, r2);  // no bridge back to the old strip
  EXPECT_EQ(q, (std::array<Vec3, 4>{r2, l2, l2, r2}));
}

TEST(SkidStrip, MeshIsTwoTrianglesFacingUp) {
  SkidStrip s;
  s.Lay(Vec3(-0.1f, 0, 0), Vec3(0.1f, 0, 0));
  MeshData m = SkidStrip::MarkMesh(s.Lay(Vec3(-0.1f, 0, 1), Vec3(0.1f, 0, 1)), kUp);
  ASSERT_EQ(m.positions.size(), 4u);
  EXPECT_EQ(m.submeshes, (std::vector<std::vector<uint32_t>>{{0, 1, 2, 2, 3, 0}}));
  EXPECT_EQ(m.uvs, (std::vector<Vec2>{{1, 0}, {0, 0}, {0, 1}, {1, 1}}));
  for (const Vec3& n : m.normals) ExpectNear(n, kUp);

  // The zero-length first quad has no area; it still gets a usable normal.
  SkidStrip fresh;
  MeshData first = SkidStrip::MarkMesh(fresh.Lay(Vec3(-0.1f, 0, 0), Vec3(0.1f, 0, 0)), kUp);
  for (const Vec3& n : first.normals) ExpectNear(n, kUp);
}

}  // namespace
}  // namespace rh::game
