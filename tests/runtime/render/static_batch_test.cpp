/*
 * Checks how static mesh renderers are merged into batches, without a window. Two tests build
 * boxes, call RebuildStaticBatches, run one frame and read the counts from LastRenderStats. The
 * third rebuilds a StaticBatches of its own and compares the merged geometry with the source mesh,
 * corner by corner. Objects and their isStatic flags have to be in place before the rebuild.
 */
#include <gtest/gtest.h>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_module.h"
#include "runtime/render/renderer.h"

namespace rh {
namespace {

GameObject* Box(Vec3 at, std::shared_ptr<Material> m, bool isStatic) {
  GameObject* go = GameObject::Create("Box");
  go->transform().SetPosition(at);
  go->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive("box"));
  auto* r = go->AddComponent<MeshRenderer>();
  r->SetSharedMaterial(std::move(m));
  r->isStatic = isStatic;
  return go;
}

TEST(StaticBatches, StaticRenderersMergeByMaterialAndCell) {
  InstallRender(true);
  auto brick = std::make_shared<Material>("standard", "brick");
  auto glass = std::make_shared<Material>("transparent", "glass");
  for (int i = 0; i < 20; ++i) Box(Vec3(i * 2.0f, 0, 0), brick, true);   // one cell
  for (int i = 0; i < 5; ++i) Box(Vec3(i * 2.0f, 0, 3), glass, true);    // same cell, other look
  Box(Vec3(500, 0, 0), brick, true);                                     // far away: its own cell
  // It shares the brick material and stands near the row, so only its flag keeps it out.
  GameObject* car = Box(Vec3(0, 0, 10), brick, false);                   // moves: never merged
  RebuildStaticBatches();
  Engine::RunFrame(1.0f / 60);
  const RenderStats& s = LastRenderStats();
  // One batch for the brick row, one for the glass and one for the distant brick, holding 20 + 5 +
  // 1 = 26 renderers.
  EXPECT_EQ(s.staticBatches, 3);
  EXPECT_EQ(s.batchedRenderers, 26);
  EXPECT_FALSE(car->GetComponent<MeshRenderer>()->batched);
}

TEST(StaticBatches, ARemovedStaticObjectLeavesTheBatchOnTheNextRebuild) {
  InstallRender(true);
  auto brick = std::make_shared<Material>("standard", "brick");
  GameObject* a = Box(Vec3(0), brick, true);
  Box(Vec3(3, 0, 0), brick, true);
  RebuildStaticBatches();
  Engine::RunFrame(1.0f / 60);
  EXPECT_EQ(LastRenderStats().batchedRenderers, 2);
  // Switched off rather than destroyed, so its renderer can still be asked for the flag that the
  // rebuild must have cleared.
  a->SetActive(false);
  RebuildStaticBatches();
  Engine::RunFrame(1.0f / 60);
  EXPECT_EQ(LastRenderStats().batchedRenderers, 1);
  EXPECT_FALSE(a->GetComponent<MeshRenderer>()->batched);
}


// Two quads sharing an edge, each with its own material, a far vertex no triangle uses, and a
// third sub-mesh without triangles.
MeshData TwoMaterialStrip() {
  MeshData d;
  // Sub-mesh 0 uses vertices 0 to 3 and sub-mesh 1 uses 1, 2, 4 and 5, so the shared edge 1-2 must
  // be copied into both batches and vertex 6 into neither. Uvs and colours change with the index,
  // which exposes a mixed-up vertex.
  d.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {0, 40, 0}};
  for (size_t i = 0; i < d.positions.size(); ++i) {
    d.normals.push_back({0, 0, -1});
    d.uvs.push_back({0.1f * i, 0.5f});
    d.colors.push_back({1, 0.1f * i, 0, 1});
  }
  d.submeshes = {{0, 3, 2, 0, 2, 1}, {1, 2, 5, 1, 5, 4}, {}};
  return d;
}

TEST(StaticBatches, EachMaterialKeepsOnlyTheVerticesItsTrianglesUse) {
  struct Case {
    const char* name;
    Vec3 scale;
  };
  for (const Case& c : {Case{"plain", Vec3(1)}, Case{"mirrored", Vec3(-1, 1, 1)}}) {
    SCOPED_TRACE(c.name);
    InstallRender(true);
    auto mesh = std::make_shared<Mesh>(TwoMaterialStrip());
    std::vector<std::shared_ptr<Material>> mats = {std::make_shared<Material>("standard", "a"),
                                                   std::make_shared<Material>("standard", "b"),
                                                   std::make_shared<Material>("standard", "c")};
    GameObject* go = GameObject::Create("Strip");
    go->transform().SetPosition(Vec3(10, 0, 20));
    go->transform().SetLocalScale(c.scale);
    go->AddComponent<MeshFilter>()->SetMesh(mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterials(mats);
    r->isStatic = true;
    const Mat4 model = go->transform().localToWorldMatrix();
    const bool mirrored = c.scale.x < 0;

    // A local instance gives direct access to the merged meshes; no frame is needed.
    StaticBatches batches;
    batches.Rebuild();
    ASSERT_EQ(batches.batches().size(), 2u) << "the sub-mesh without triangles makes no batch";
    // Lights are picked and parts sorted by the box of the whole mesh, the unused vertex too.
    Vec3 lo(1e9f), hi(-1e9f);
    for (const Vec3& p : mesh->data().positions) {
      lo = glm::min(lo, Vec3(model * Vec4(p, 1)));
      hi = glm::max(hi, Vec3(model * Vec4(p, 1)));
    }
    for (const StaticBatch& b : batches.batches()) {
      const size_t s = b.material == mats[0] ? 0 : 1;
      SCOPED_TRACE(s);
      const MeshData& got = b.mesh->data();
      const std::vector<uint32_t>& src = mesh->data().submeshes[s];
      ASSERT_EQ(got.positions.size(), 4u);
      ASSERT_EQ(got.submeshes.size(), 1u);
      ASSERT_EQ(got.submeshes[0].size(), src.size());
      // Triangle order must survive the merge. For a mirrored object, k = 4 reads source corner 5
      // and k = 5 reads corner 4, while k = 3 stays. The -1 wraps in size_t arithmetic and still
      // yields k - 1.
      for (size_t k = 0; k < src.size(); ++k) {
        // A mirrored object's triangles are wound back: corners 1 and 2 swap.
        size_t from = mirrored && k % 3 ? k + (k % 3 == 1 ? 1 : -1) : k;
        uint32_t gi = got.submeshes[0][k], si = src[from];
        EXPECT_EQ(got.positions[gi], Vec3(model * Vec4(mesh->data().positions[si], 1)));
        EXPECT_EQ(got.uvs[gi], mesh->data().uvs[si]);
        EXPECT_EQ(got.colors[gi], mesh->data().colors[si]);
      }
      // In the plain case the box runs from (10, 0, 20) to (12, 40, 20): centre (11, 20, 20),
      // radius about 20.02. Without vertex 6 it would be only 1 high.
      EXPECT_EQ(b.center, (lo + hi) * 0.5f);
      EXPECT_FLOAT_EQ(b.radius, glm::length(hi - lo) * 0.5f);
      EXPECT_FALSE(b.mesh->dataReleased()) << "headless: nothing uploaded, nothing freed";
    }
    // The next case expects exactly two batches again, so this strip must not linger in the scene.
    batches.Clear();
    Engine::ResetForTests();
  }
}

}  // namespace
}  // namespace rh
