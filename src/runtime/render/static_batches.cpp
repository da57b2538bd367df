#include <cmath>
#include <limits>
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

// Sub-mesh `s` of `d` as a mesh of its own, with only the vertices its triangles use: a building
// keeps one vertex list for its six materials, and merging all of it for each of them would
// store every vertex six times. Mirrored (negative scale) objects turn their triangles inside
// out, so `mirrored` winds them back.
MeshData SubmeshAlone(const MeshData& d, size_t s, bool mirrored) {
  constexpr uint32_t kUnused = ~0u;
  const size_t n = d.positions.size();
  std::vector<uint32_t> remap(n, kUnused);
  MeshData one;
  auto& idx = one.submeshes.emplace_back();
  idx.reserve(d.submeshes[s].size());
  for (uint32_t i : d.submeshes[s]) {
    if (i >= n) continue;  // as the upload does: an index past the vertices would read garbage
    if (remap[i] == kUnused) {
      remap[i] = static_cast<uint32_t>(one.positions.size());
      one.positions.push_back(d.positions[i]);
      if (!d.normals.empty()) one.normals.push_back(d.normals[i]);
      if (!d.uvs.empty()) one.uvs.push_back(d.uvs[i]);
      if (!d.colors.empty()) one.colors.push_back(d.colors[i]);
    }
    idx.push_back(remap[i]);
  }
  if (mirrored)
    for (size_t i = 0; i + 2 < idx.size(); i += 3) std::swap(idx[i + 1], idx[i + 2]);
  return one;
}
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
    // The box of every vertex of the meshes merged in, used or not by the merged sub-meshes:
    // lights are picked, and parts sorted, by this box.
    Vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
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
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const Vec3& p : d.positions) {
      Vec3 w(model * Vec4(p, 1));
      lo = glm::min(lo, w);
      hi = glm::max(hi, w);
    }
    for (size_t s = 0; s < d.submeshes.size(); ++s) {
      auto& mat = mats[std::min(s, mats.size() - 1)];
      if (!mat) continue;
      Key key{mat.get(), go->layer(), r->castShadows, r->receiveShadows, cx, cz};
      Group& g = groups[key];
      g.material = mat;
      g.lo = glm::min(g.lo, lo);
      g.hi = glm::max(g.hi, hi);
      if (g.data.submeshes.empty()) g.data.submeshes.resize(1);
      g.data.Append(SubmeshAlone(d, s, glm::determinant(Mat3(model)) < 0), model, 0);
    }
    r->batched = true;
    sources_.push_back({r, go->transform().version(), r->materialsVersion(), true});
    return true;
  });
  for (auto& [key, g] : groups) {
    if (g.data.positions.empty()) continue;  // sub-meshes without triangles draw nothing
    StaticBatch b;
    b.material = g.material;
    b.layer = std::get<1>(key);
    b.castShadows = std::get<2>(key);
    b.receiveShadows = std::get<3>(key);
    b.center = (g.lo + g.hi) * 0.5f;
    b.radius = glm::length(g.hi - g.lo) * 0.5f;
    b.lo = g.lo;
    b.hi = g.hi;
    b.mesh = std::make_shared<Mesh>(std::move(g.data), "Combined Mesh");
    // Only the renderer reads a merged mesh, and a rebuild merges the sources afresh.
    b.mesh->ReleaseDataAfterUpload();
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
