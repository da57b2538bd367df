#include <cmath>
#include <utility>
#include <map>
#include <tuple>

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/renderer.h"

namespace rh {

namespace {
// Cells keep merged meshes small enough to be culled by distance and view.
constexpr float kCell = 100.0f;
// Bigger meshes (terrain) gain nothing from merging and would only be copied.
constexpr size_t kMaxMergedVertices = 20000;
}  // namespace

void StaticBatches::Clear() {
  for (auto& s : sources_)
    if (auto* r = s.renderer.get()) r->batched = false;
  batches_.clear();
  sources_.clear();
  built_ = false;
}

void StaticBatches::Rebuild() {
  Clear();
  built_ = true;
  using Key = std::tuple<Material*, int, bool, bool, int, int>;
  struct Group {
    std::shared_ptr<Material> material;
    MeshData data;
  };
  std::map<Key, Group> groups;
  Scene::Current().ForEachObject(false, [&](GameObject* go) {
    auto* r = go->GetComponent<MeshRenderer>();
    auto* f = go->GetComponent<MeshFilter>();
    if (!r || !f || !r->enabled() || !r->isStatic) return true;
    auto mesh = f->mesh();
    if (!mesh || mesh->data().positions.empty() ||
        mesh->data().positions.size() > kMaxMergedVertices)
      return true;
    auto& mats = r->sharedMaterials();
    if (mats.empty()) return true;
    Mat4 model = go->transform().localToWorldMatrix();
    Vec3 c = Vec3(model * Vec4((mesh->boundsMin() + mesh->boundsMax()) * 0.5f, 1));
    int cx = static_cast<int>(std::floor(c.x / kCell)), cz = static_cast<int>(std::floor(c.z / kCell));
    const MeshData& d = mesh->data();
    for (size_t s = 0; s < d.submeshes.size(); ++s) {
      auto& mat = mats[std::min(s, mats.size() - 1)];
      if (!mat) continue;
      Key key{mat.get(), go->layer(), r->castShadows, r->receiveShadows, cx, cz};
      Group& g = groups[key];
      g.material = mat;
      if (g.data.submeshes.empty()) g.data.submeshes.resize(1);
      // Only this sub-mesh's triangles go in; Append copies every vertex, so build a one-sub-mesh
      // view of the mesh first.
      MeshData one;
      one.positions = d.positions;
      one.normals = d.normals;
      one.uvs = d.uvs;
      one.colors = d.colors;
      one.submeshes = {d.submeshes[s]};
      if (glm::determinant(Mat3(model)) < 0) {
        // A mirrored object turns its triangles inside out; wind them back.
        auto& idx = one.submeshes[0];
        for (size_t i = 0; i + 2 < idx.size(); i += 3) std::swap(idx[i + 1], idx[i + 2]);
      }
      g.data.Append(one, model, 0);
    }
    r->batched = true;
    sources_.push_back({r, go->transform().version(), r->materialsVersion(), true});
    return true;
  });
  for (auto& [key, g] : groups) {
    StaticBatch b;
    b.material = g.material;
    b.layer = std::get<1>(key);
    b.castShadows = std::get<2>(key);
    b.receiveShadows = std::get<3>(key);
    Vec3 mn, mx;
    g.data.Bounds(&mn, &mx);
    b.center = (mn + mx) * 0.5f;
    b.radius = glm::length(mx - mn) * 0.5f;
    b.mesh = std::make_shared<Mesh>(std::move(g.data), "Combined Mesh");
    batches_.push_back(std::move(b));
  }
}

bool StaticBatches::Stale() const {
  for (auto& s : sources_) {
    MeshRenderer* r = s.renderer.get();
    if (!r || !r->enabled() || !r->gameObject()->activeInHierarchy() ||
        r->gameObject()->markedForDestroy() ||
        r->gameObject()->transform().version() != s.transformVersion ||
        r->materialsVersion() != s.materialsVersion)
      return true;
  }
  return false;
}

}  // namespace rh
