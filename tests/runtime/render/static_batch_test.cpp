#include <gtest/gtest.h>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_module.h"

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
  GameObject* car = Box(Vec3(0, 0, 10), brick, false);                   // moves: never merged
  RebuildStaticBatches();
  Engine::RunFrame(1.0f / 60);
  const RenderStats& s = LastRenderStats();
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
  a->SetActive(false);
  RebuildStaticBatches();
  Engine::RunFrame(1.0f / 60);
  EXPECT_EQ(LastRenderStats().batchedRenderers, 1);
  EXPECT_FALSE(a->GetComponent<MeshRenderer>()->batched);
}

}  // namespace
}  // namespace rh
