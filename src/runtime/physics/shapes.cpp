#include "runtime/physics/shapes.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "runtime/core/log.h"
#include "runtime/core/mesh_data.h"
#include "runtime/core/paths.h"
#include "runtime/physics/bullet_convert.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/capsule_collider.h"
#include "runtime/physics/height_bounds.h"
#include "runtime/physics/mesh_collider.h"
#include "runtime/physics/sphere_collider.h"
#include "runtime/physics/terrain_collider.h"
#include "runtime/physics/triangle_grid.h"

namespace rh::physics_detail {

namespace {

// Bullet's mesh shape without its tree: ray casts (see RayWalk) and contacts find their triangles
// on the grid, which is cheaper to build and to search.
// The grid is the shape's user pointer, where the ray walk finds it too.
class GridMeshShape : public btBvhTriangleMeshShape {
 public:
  GridMeshShape(btStridingMeshInterface* mesh, const TriangleGrid* grid) : btBvhTriangleMeshShape(mesh, true, false) {
    setUserPointer(const_cast<TriangleGrid*>(grid));
  }
  void processAllTriangles(btTriangleCallback* found, const btVector3& lo, const btVector3& hi) const override {
    static_cast<const TriangleGrid*>(getUserPointer())->ForEachNear(lo, hi, *found);
  }
};

// Bullet's height field, which skips its search for a box that lies above all of it there (a
// car's body over the road is tested against the ground under it every step).
class FieldShape : public btHeightfieldTerrainShape {
 public:
  // The bounds are the shape's user pointer, where the ray walk finds them too.
  FieldShape(const HeightGrid& g, float minH, float maxH, const HeightBounds* bounds)
      : btHeightfieldTerrainShape(static_cast<int>(g.columns), static_cast<int>(g.rows), g.heights.data(), 1.0f,
                                  minH, maxH, 1, PHY_FLOAT, false) {
    setUserPointer(const_cast<HeightBounds*>(bounds));
  }
  void processAllTriangles(btTriangleCallback* found, const btVector3& lo, const btVector3& hi) const override {
    if (static_cast<const HeightBounds*>(getUserPointer())->BoxAbove(lo, hi, getLocalScaling())) return;
    btHeightfieldTerrainShape::processAllTriangles(found, lo, hi);
  }
};

// A mesh file as Bullet wants it: the triangles (on their grid) and the hull points.
struct MeshAsset {
  std::vector<btVector3> points;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<TriangleGrid> grid;
  std::unique_ptr<GridMeshShape> bvh;
  Vec3 min{0}, max{0};
};

struct HeightAsset {
  HeightGrid grid;
  float minH = 0, maxH = 0;
  std::unique_ptr<HeightBounds> bounds;  // lets short rays that pass above skip the field
};

std::map<std::string, std::weak_ptr<MeshAsset>> gMeshes;
std::map<std::string, std::weak_ptr<HeightAsset>> gHeights;
// Files that failed, so the error is logged once per file rather than once per object.
std::map<std::string, bool> gFailed;

// A mesh file read into its asset, or null with `error` set; touches no cache (worker threads
// call it side by side).
std::shared_ptr<MeshAsset> ReadMeshAsset(const std::string& path, std::string* error) {
  auto data = MeshData::Load(Paths::ContentFile(path));
  if (!data || data->positions.empty() || data->TriangleCount() == 0) {
    *error = "MeshCollider: cannot use mesh \"" + path + "\"; the collider stays empty";
    return nullptr;
  }
  auto a = std::make_shared<MeshAsset>();
  a->points.reserve(data->positions.size());
  for (const Vec3& p : data->positions) a->points.push_back(ToBt(p));
  const auto n = static_cast<uint32_t>(data->positions.size());
  for (auto& sub : data->submeshes)
    for (size_t i = 0; i + 2 < sub.size(); i += 3) {
      if (sub[i] >= n || sub[i + 1] >= n || sub[i + 2] >= n) continue;  // damaged index
      for (int k = 0; k < 3; ++k) a->indices.push_back(static_cast<int>(sub[i + k]));
    }
  if (a->indices.empty()) {
    *error = "MeshCollider: mesh \"" + path + "\" has no valid triangles";
    return nullptr;
  }
  data->Bounds(&a->min, &a->max);
  btIndexedMesh im;
  im.m_numTriangles = static_cast<int>(a->indices.size() / 3);
  im.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(a->indices.data());
  im.m_triangleIndexStride = 3 * sizeof(int);
  im.m_numVertices = static_cast<int>(a->points.size());
  im.m_vertexBase = reinterpret_cast<const unsigned char*>(a->points.data());
  im.m_vertexStride = sizeof(btVector3);
  im.m_vertexType = PHY_FLOAT;
  a->array = std::make_unique<btTriangleIndexVertexArray>();
  a->array->addIndexedMesh(im, PHY_INTEGER);
  a->grid = std::make_unique<TriangleGrid>(a->points.data(), a->indices.data(), im.m_numTriangles);
  // The bounds of the triangles' corners, which Bullet would otherwise find in six passes over
  // them (the same numbers: its mesh shapes have no margin).
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (int i : a->indices) lo.setMin(a->points[static_cast<size_t>(i)]), hi.setMax(a->points[static_cast<size_t>(i)]);
  a->array->setPremadeAabb(lo, hi);
  a->bvh = std::make_unique<GridMeshShape>(a->array.get(), a->grid.get());
  return a;
}

// Takes a read asset into the cache, or notes and logs its failure once.
std::shared_ptr<MeshAsset> KeepMesh(const std::string& path, std::shared_ptr<MeshAsset> a,
                                    const std::string& error) {
  if (!a) {
    Log::Error(error);
    gFailed[path] = true;
    return nullptr;
  }
  gMeshes[path] = a;
  return a;
}

std::shared_ptr<MeshAsset> CachedMesh(const std::string& path) {
  if (auto it = gMeshes.find(path); it != gMeshes.end()) return it->second.lock();
  return nullptr;
}

std::shared_ptr<MeshAsset> LoadMesh(const std::string& path) {
  if (auto sp = CachedMesh(path)) return sp;
  if (gFailed.count(path)) return nullptr;
  std::string error;
  auto a = ReadMeshAsset(path, &error);
  return KeepMesh(path, std::move(a), error);
}

// Cores this process may run on.
unsigned UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0)
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
  return std::max(std::thread::hardware_concurrency(), 1u);
}

std::shared_ptr<HeightAsset> LoadHeights(const std::string& path) {
  if (auto it = gHeights.find(path); it != gHeights.end())
    if (auto sp = it->second.lock()) return sp;
  if (gFailed.count(path)) return nullptr;
  auto grid = HeightGrid::Load(Paths::ContentFile(path));
  if (!grid || grid->columns < 2 || grid->rows < 2 ||
      grid->heights.size() != static_cast<size_t>(grid->columns) * grid->rows) {
    Log::Error("TerrainCollider: cannot use height grid \"" + path +
               "\" (needs at least 2x2 points); the collider stays empty");
    gFailed[path] = true;
    return nullptr;
  }
  auto a = std::make_shared<HeightAsset>();
  a->grid = std::move(*grid);
  for (float& h : a->grid.heights)
    if (!std::isfinite(h)) h = 0;  // a broken sample must not poison the whole field
  auto [lo, hi] = std::minmax_element(a->grid.heights.begin(), a->grid.heights.end());
  a->minH = *lo;
  a->maxH = *hi;
  a->bounds = std::make_unique<HeightBounds>(a->grid.heights, static_cast<int>(a->grid.columns),
                                             static_cast<int>(a->grid.rows), 0.5f * (a->minH + a->maxH));
  gHeights[path] = a;
  return a;
}

float MaxAbs(const Vec3& s) { return std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}); }

float Positive(float v, float fallback) { return (std::isfinite(v) && v > 0) ? v : fallback; }

std::shared_ptr<ShapeHolder> Holder(btCollisionShape* shape, Vec3 localMin, Vec3 localMax,
                                    float volume) {
  auto h = std::make_shared<ShapeHolder>();
  h->shape.reset(shape);
  h->localMin = localMin;
  h->localMax = localMax;
  h->volume = volume;
  return h;
}

}  // namespace

std::shared_ptr<ShapeHolder> BuildShape(const Collider& c, const Vec3& scale) {
  const Vec3 s = glm::abs(scale);
  switch (c.kind()) {
    case ColliderKind::Box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      Vec3 half = glm::max(glm::abs(b.size) * s * 0.5f, Vec3(1e-3f));
      auto* shape = new btBoxShape(ToBt(half));
      // Bullet keeps the box's outer size; a thin box needs a thinner margin.
      shape->setMargin(std::min(0.04f, std::min({half.x, half.y, half.z}) * 0.5f));
      auto h = Holder(shape, -half, half, 8 * half.x * half.y * half.z);
      h->offset = b.center * scale;
      return h;
    }
    case ColliderKind::Sphere: {
      const auto& sp = static_cast<const SphereCollider&>(c);
      float r = Positive(sp.radius, 0.5f) * MaxAbs(s);
      auto h = Holder(new btSphereShape(r), Vec3(-r), Vec3(r), 4.18879f * r * r * r);
      h->offset = sp.center * scale;
      return h;
    }
    case ColliderKind::Capsule: {
      const auto& cp = static_cast<const CapsuleCollider&>(c);
      int axis = (cp.direction >= 0 && cp.direction <= 2) ? cp.direction : 1;
      int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
      float r = Positive(cp.radius, 0.5f) * std::max(s[a1], s[a2]);
      float total = std::max(Positive(cp.height, 2.0f) * s[axis], 2 * r);
      float cyl = total - 2 * r;
      btCollisionShape* shape = axis == 0   ? static_cast<btCollisionShape*>(new btCapsuleShapeX(r, cyl))
                                : axis == 2 ? static_cast<btCollisionShape*>(new btCapsuleShapeZ(r, cyl))
                                            : static_cast<btCollisionShape*>(new btCapsuleShape(r, cyl));
      Vec3 half(r);
      half[axis] = total * 0.5f;
      auto h = Holder(shape, -half, half, 3.14159f * r * r * (cyl + 4.0f / 3.0f * r));
      h->offset = cp.center * scale;
      return h;
    }
    case ColliderKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      auto asset = LoadMesh(m.mesh);
      if (!asset) return nullptr;
      Vec3 lo = asset->min * s, hi = asset->max * s;
      Vec3 ext = glm::max(hi - lo, Vec3(1e-3f));
      std::shared_ptr<ShapeHolder> h;
      if (m.convex || c.attachedRigidbody()) {
        auto* hull = new btConvexHullShape(&asset->points[0].x(),
                                           static_cast<int>(asset->points.size()), sizeof(btVector3));
        hull->setLocalScaling(ToBt(s));
        hull->optimizeConvexHull();
        h = Holder(hull, lo, hi, ext.x * ext.y * ext.z);
      } else {
        auto* scaled = new btScaledBvhTriangleMeshShape(asset->bvh.get(), ToBt(s));
        h = Holder(scaled, lo, hi, ext.x * ext.y * ext.z);
      }
      h->keepAlive = asset;
      return h;
    }
    case ColliderKind::Terrain: {
      const auto& t = static_cast<const TerrainCollider&>(c);
      auto asset = LoadHeights(t.heights);
      if (!asset) return nullptr;
      const HeightGrid& g = asset->grid;
      auto* shape = new FieldShape(g, asset->minH, asset->maxH, asset->bounds.get());
      asset->bounds->LearnCells(*shape);
      float sx = Positive(t.size.x, 1) * s.x / static_cast<float>(g.columns - 1);
      float sz = Positive(t.size.z, 1) * s.z / static_cast<float>(g.rows - 1);
      shape->setLocalScaling(btVector3(sx, s.y, sz));
      // Rays (the lamps' glare tests cross the whole town) skip the chunks they pass above; small
      // chunks (2 x 2 cells): the town lies low, with hills close by.
      shape->buildAccelerator(2);
      Vec3 half(Positive(t.size.x, 1) * s.x * 0.5f, (asset->maxH - asset->minH) * s.y * 0.5f,
                Positive(t.size.z, 1) * s.z * 0.5f);
      auto h = Holder(shape, -half, half, 0);
      // Bullet centres the field on its bounds; the grid starts at the object's position.
      h->offset = Vec3(half.x, (asset->maxH + asset->minH) * 0.5f * s.y, half.z);
      h->keepAlive = asset;
      return h;
    }
    case ColliderKind::Wheel: return nullptr;
  }
  return nullptr;
}

namespace {
// The words of a collider's signature at `scale` into `buf` (16 at most); a path (mesh, heights)
// is two words that `text(path, words)` writes.
template <class Text>
size_t SignatureWords(const Collider& c, const Vec3& scale, uint32_t* buf, Text&& text) {
  size_t n = 0;
  auto u = [&](uint32_t v) { buf[n++] = v; };
  auto f = [&](float v) { u(std::bit_cast<uint32_t>(v)); };
  auto v3 = [&](const Vec3& v) { f(v.x), f(v.y), f(v.z); };
  auto path = [&](const std::string& s) {
    text(s, buf + n);
    n += 2;
  };
  const ColliderKind kind = c.kind();
  u(static_cast<uint32_t>(kind));
  u(c.isTrigger ? 1u : 0u);
  f(c.friction);
  f(c.bounciness);
  v3(scale);
  switch (kind) {
    case ColliderKind::Box: {
      const auto& b = static_cast<const BoxCollider&>(c);
      v3(b.center), v3(b.size);
      break;
    }
    case ColliderKind::Sphere: {
      const auto& s = static_cast<const SphereCollider&>(c);
      v3(s.center), f(s.radius);
      break;
    }
    case ColliderKind::Capsule: {
      const auto& s = static_cast<const CapsuleCollider&>(c);
      v3(s.center), f(s.radius), f(s.height), u(static_cast<uint32_t>(s.direction));
      break;
    }
    case ColliderKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      path(m.mesh);
      u(m.convex ? 1u : 0u);
      break;
    }
    case ColliderKind::Terrain: {
      const auto& t = static_cast<const TerrainCollider&>(c);
      path(t.heights);
      v3(t.size);
      break;
    }
    case ColliderKind::Wheel: break;
  }
  return n;
}
}  // namespace

void ShapeSignature(const Collider& c, const Vec3& scale, std::vector<uint32_t>* out, std::string* path) {
  uint32_t buf[16];
  const size_t n = SignatureWords(c, scale, buf, [&](const std::string& s, uint32_t* words) {
    const size_t h = std::hash<std::string>{}(s);
    words[0] = static_cast<uint32_t>(h), words[1] = static_cast<uint32_t>(h >> 32);
    if (path) *path = s;
  });
  out->assign(buf, buf + n);
}

bool SameShape(const Collider& c, const Vec3& scale, const std::vector<uint32_t>& built,
               const std::string& builtPath) {
  // Compared every step for zones and a body's colliders: a path is compared as text (no hash),
  // and an equal one takes the words it was built with.
  uint32_t buf[16];
  bool samePath = true;
  const size_t n = SignatureWords(c, scale, buf, [&](const std::string& s, uint32_t* words) {
    const size_t at = static_cast<size_t>(words - buf);
    samePath = samePath && at + 2 <= built.size() && s == builtPath;
    words[0] = samePath ? built[at] : 0, words[1] = samePath ? built[at + 1] : 0;
  });
  return samePath && n == built.size() && std::equal(buf, buf + n, built.begin());
}

std::vector<std::shared_ptr<void>> PreloadMeshes(const std::vector<std::string>& paths) {
  std::vector<std::string> todo;
  std::set<std::string> seen;
  for (const std::string& p : paths)
    if (!p.empty() && seen.insert(p).second && !CachedMesh(p) && !gFailed.count(p)) todo.push_back(p);
  std::vector<std::shared_ptr<void>> kept;
  const unsigned workers = std::min<unsigned>({UsableCores(), 8u, static_cast<unsigned>(todo.size())});
  if (workers < 2) return kept;  // read one by one as the shapes are built
  std::vector<std::shared_ptr<MeshAsset>> assets(todo.size());
  std::vector<std::string> errors(todo.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < todo.size();) assets[i] = ReadMeshAsset(todo[i], &errors[i]);
  };
  std::vector<std::thread> threads;
  for (unsigned t = 1; t < workers; ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
  // Into the cache in the order asked, as one by one.
  for (size_t i = 0; i < todo.size(); ++i)
    if (auto a = KeepMesh(todo[i], std::move(assets[i]), errors[i])) kept.push_back(std::move(a));
  return kept;
}

void TrimShapeCache() {
  std::erase_if(gMeshes, [](auto& kv) { return kv.second.expired(); });
  std::erase_if(gHeights, [](auto& kv) { return kv.second.expired(); });
}

}  // namespace rh::physics_detail
