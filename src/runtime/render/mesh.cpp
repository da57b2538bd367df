/*
 * Makes meshes from primitive generators, content files or a deferred fill, and shares the named
 * ones through a cache. Geometry starts as CPU-side MeshData; Upload interleaves it into one
 * vertex and one index buffer, with an index range per sub-mesh, and repeats this only when the
 * version has moved on. Bounds are worked out on demand and kept, which lets Upload drop the CPU
 * data afterwards when asked to.
 */
#include "runtime/render/mesh.h"

#include <epoxy/gl.h>

#include <cmath>
#include <limits>
#include <map>

#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/render/gpu.h"

namespace rh {

namespace {
std::map<std::string, std::shared_ptr<Mesh>>& Cache() {
  static std::map<std::string, std::shared_ptr<Mesh>> c;
  return c;
}

// Appends a quad centred on c, where u and v are half edges: half edges of 0.5 give a 1 x 1 quad.
// It gets four vertices of its own, so neighbouring faces keep their own normals and uvs. The
// caller must already have created sub-mesh 0.
void AddQuad(MeshData& m, Vec3 c, Vec3 u, Vec3 v, Vec3 n) {
  uint32_t b = static_cast<uint32_t>(m.positions.size());
  Vec3 p[4] = {c - u - v, c + u - v, c + u + v, c - u + v};
  Vec2 t[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.positions.push_back(p[i]);
    m.normals.push_back(n);
    m.uvs.push_back(t[i]);
  }
  // Front faces wind clockwise seen from the front (left-handed coordinates).
  auto& idx = m.submeshes[0];
  // The sign tells whether u, v and n follow the axis order. For the box's +X face u x v points
  // along +X and the first order is used; for -X the same u and v meet a flipped normal, so the
  // second order reverses the winding.
  if (glm::dot(glm::cross(u, v), n) > 0) idx.insert(idx.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
  else idx.insert(idx.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
}

MeshData Box() {
  MeshData m;
  m.submeshes.resize(1);
  const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int a = 0; a < 3; ++a)
    for (float s : {1.0f, -1.0f}) {
      Vec3 n = axes[a] * s;
      // The other two axes are taken in cyclic order, so u x v always points along the positive
      // axis: for a = 1, u is along z and v along x.
      Vec3 u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f;
      AddQuad(m, n * 0.5f, u, v, n);
    }
  return m;
}

// A flat square centred on the origin with cells + 1 points per side; cells must be at least 1.
// Grid(10, 10) has 121 vertices running from -5 to 5 in steps of 1.
MeshData Grid(int cells, float size) {
  MeshData m;
  m.submeshes.resize(1);
  float step = size / cells;
  for (int z = 0; z <= cells; ++z)
    for (int x = 0; x <= cells; ++x) {
      m.positions.push_back({-size / 2 + x * step, 0, -size / 2 + z * step});
      m.normals.push_back(kUp);
      m.uvs.push_back({static_cast<float>(x) / cells, static_cast<float>(z) / cells});
    }
  auto& idx = m.submeshes[0];
  for (int z = 0; z < cells; ++z)
    for (int x = 0; x < cells; ++x) {
      // Each row holds cells + 1 vertices. With 10 cells, x = 0 and z = 1 give a = 11, b = 12, c =
      // 22 and d = 23.
      uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
      idx.insert(idx.end(), {a, c, d, a, d, b});
    }
  return m;
}

MeshData Quad() {
  MeshData m;
  m.submeshes.resize(1);
  AddQuad(m, Vec3(0), Vec3(0.5f, 0, 0), Vec3(0, 0.5f, 0), Vec3(0, 0, -1));
  return m;
}

MeshData Cylinder(int seg) {
  MeshData m;
  m.submeshes.resize(1);
  auto& idx = m.submeshes[0];
  // The last step repeats the first position so that the texture's u ends at 1; sharing the
  // vertices would run it backwards from nearly 1 to 0 across the last segment.
  for (int i = 0; i <= seg; ++i) {
    float a = 2 * kPi * i / seg;
    Vec3 n(std::sin(a), 0, std::cos(a));
    for (float y : {-1.0f, 1.0f}) {
      m.positions.push_back(n * 0.5f + Vec3(0, y, 0));
      m.normals.push_back(n);
      m.uvs.push_back({static_cast<float>(i) / seg, y > 0 ? 1.0f : 0.0f});
    }
  }
  for (int i = 0; i < seg; ++i) {
    uint32_t a = i * 2, b = a + 1, c = a + 2, d = a + 3;
    idx.insert(idx.end(), {a, d, b, a, c, d});
  }
  // The caps need their own rim vertices, because their normals point along y while the side's
  // point outwards.
  for (float y : {-1.0f, 1.0f}) {
    uint32_t centre = static_cast<uint32_t>(m.positions.size());
    m.positions.push_back({0, y, 0});
    m.normals.push_back({0, y, 0});
    m.uvs.push_back({0.5f, 0.5f});
    for (int i = 0; i <= seg; ++i) {
      float a = 2 * kPi * i / seg;
      m.positions.push_back({std::sin(a) * 0.5f, y, std::cos(a) * 0.5f});
      m.normals.push_back({0, y, 0});
      m.uvs.push_back({0.5f + std::sin(a) * 0.5f, 0.5f + std::cos(a) * 0.5f});
    }
    for (int i = 0; i < seg; ++i) {
      uint32_t p = centre + 1 + i, q = p + 1;
      // The two caps face opposite ways, so the same rim order needs opposite windings.
      if (y > 0) idx.insert(idx.end(), {centre, p, q});
      else idx.insert(idx.end(), {centre, q, p});
    }
  }
  return m;
}

// Rows run from the bottom pole (r = 0, y = -0.5) to the top. Each has seg + 1 vertices, the last
// repeating the first for the texture seam. At a pole a whole row falls on one point, so one
// triangle of each cell there has no real area.
MeshData Sphere(int rings, int seg) {
  MeshData m;
  m.submeshes.resize(1);
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / rings, phi = v * kPi;
    for (int s = 0; s <= seg; ++s) {
      float u = static_cast<float>(s) / seg, th = u * 2 * kPi;
      Vec3 n(std::sin(phi) * std::sin(th), -std::cos(phi), std::sin(phi) * std::cos(th));
      m.positions.push_back(n * 0.5f);
      m.normals.push_back(n);
      m.uvs.push_back({u, v});
    }
  }
  auto& idx = m.submeshes[0];
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < seg; ++s) {
      uint32_t a = r * (seg + 1) + s, b = a + 1, c = a + seg + 1, d = c + 1;
      idx.insert(idx.end(), {a, d, c, a, b, d});
    }
  return m;
}
}  // namespace

Mesh::Mesh(MeshData data, std::string name) : name_(std::move(name)), data_(std::move(data)) {}

Mesh::~Mesh() {
  // GL names can be deleted only while a context is live, and a mesh that was never uploaded has
  // none.
  if (!gpu::Available() || !gpu_.vao) return;
  glDeleteVertexArrays(1, &gpu_.vao);
  glDeleteBuffers(1, &gpu_.vbo);
  glDeleteBuffers(1, &gpu_.ibo);
}

std::shared_ptr<Mesh> Mesh::Primitive(const std::string& kind) {
  // The prefix gives Primitive("box") and Load("primitive:box") the same cache entry.
  std::string key = "primitive:" + kind;
  auto& cache = Cache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  MeshData d;
  if (kind == "box") d = Box();
  else if (kind == "plane") d = Grid(10, 10);
  else if (kind == "quad") d = Quad();
  else if (kind == "cylinder") d = Cylinder(24);
  else if (kind == "sphere") d = Sphere(12, 24);
  else return nullptr;
  auto m = std::make_shared<Mesh>(std::move(d), kind);
  cache[key] = m;
  return m;
}

std::shared_ptr<Mesh> Mesh::Load(const std::string& name) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  if (name.rfind("primitive:", 0) == 0) {
    if (auto p = Primitive(name.substr(10))) return p;
    Log::Error("Unknown primitive mesh \"" + name + "\"");
    // Cached as an empty mesh, so the error is logged once and callers still get an object.
    return cache[name] = std::make_shared<Mesh>(MeshData{}, name);
  }
  auto data = MeshData::Load(Paths::ContentFile(name));
  std::string base = name.substr(name.find_last_of('/') + 1);
  base = base.substr(0, base.find_last_of('.'));
  if (!data) Log::Error("Mesh not found or damaged: " + name);
  else if (data->normals.empty()) data->ComputeNormals();
  auto m = std::make_shared<Mesh>(data ? std::move(*data) : MeshData{}, base);
  cache[name] = m;
  return m;
}

void Mesh::ClearCache() { Cache().clear(); }

std::shared_ptr<Mesh> Mesh::Deferred(std::function<void(Mesh&)> fill, std::string name) {
  auto m = std::make_shared<Mesh>(MeshData{}, std::move(name));
  m->fill_ = std::move(fill);
  return m;
}

void Mesh::RunFill() const {
  auto fill = std::move(fill_);
  // Cleared before the call, so the fill is no longer pending while it edits this mesh. The
  // explicit null is needed because a moved-from std::function has no specified value.
  fill_ = nullptr;
  fill(const_cast<Mesh&>(*this));
}

void Mesh::SetData(MeshData d) {
  EditData() = std::move(d);
}

void Mesh::Bounds() const {
  Realise();
  if (boundsValid_) return;
  if (data_.positions.empty()) min_ = max_ = Vec3(0);
  else data_.Bounds(&min_, &max_);
  // Each sub-mesh: the box of the vertices its triangles use (the whole box without triangles).
  subBounds_.assign(data_.submeshes.size(), {min_, max_});
  for (size_t s = 0; s < data_.submeshes.size(); ++s) {
    // The box starts inside out, so the first vertex sets both corners.
    Vec3 mn(std::numeric_limits<float>::max()), mx(-std::numeric_limits<float>::max());
    bool any = false;
    for (uint32_t i : data_.submeshes[s]) {
      // Upload drops the same indices, so the box covers only vertices that can be drawn.
      if (i >= data_.positions.size()) continue;
      mn = glm::min(mn, data_.positions[i]);
      mx = glm::max(mx, data_.positions[i]);
      any = true;
    }
    if (any) subBounds_[s] = {mn, mx};
  }
  boundsValid_ = true;
}
std::pair<Vec3, Vec3> Mesh::submeshBounds(size_t s) const {
  Bounds();
  // An index past the last sub-mesh gets the whole mesh's box.
  return s < subBounds_.size() ? subBounds_[s] : std::pair{min_, max_};
}
Vec3 Mesh::boundsMin() const {
  Bounds();
  return min_;
}
Vec3 Mesh::boundsMax() const {
  Bounds();
  return max_;
}

// Describes the buffer to whichever vertex array is bound, so both must be bound before the call.
// The attributes start at bytes 0, 12, 24 and 32 of a 48-byte vertex.
void Mesh::SetVertexLayout() {
  const GLsizei stride = 12 * sizeof(float);
  const int sizes[4] = {3, 3, 2, 4};
  size_t off = 0;
  for (int a = 0; a < 4; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(off * sizeof(float)));
    off += sizes[a];
  }
}

const Mesh::Gpu* Mesh::Upload() {
  if (!gpu::Available()) return nullptr;
  Realise();
  if (gpu_.vao && uploaded_ == version_) return &gpu_;
  if (!gpu_.vao) {
    glGenVertexArrays(1, &gpu_.vao);
    glGenBuffers(1, &gpu_.vbo);
    glGenBuffers(1, &gpu_.ibo);
  }
  // Interleaved: position 3, normal 3, uv 2, colour 4 floats.
  const size_t n = data_.positions.size();
  std::vector<float> v;
  v.reserve(n * 12);
  for (size_t i = 0; i < n; ++i) {
    const Vec3& p = data_.positions[i];
    // Normals, uvs and colours may be missing or shorter than the positions; the gaps become up,
    // (0, 0) and white.
    Vec3 nn = i < data_.normals.size() ? data_.normals[i] : kUp;
    Vec2 uv = i < data_.uvs.size() ? data_.uvs[i] : Vec2(0);
    Vec4 c = i < data_.colors.size() ? data_.colors[i] : Vec4(1);
    v.insert(v.end(), {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.x, c.y, c.z, c.w});
  }
  std::vector<uint32_t> idx;
  gpu_.ranges.clear();
  for (auto& sm : data_.submeshes) {
    // A range is a start and a count in indices, not bytes. The count is filled in after
    // filtering: sub-meshes of 6 and 3 valid indices give {0, 6} and {6, 3}.
    gpu_.ranges.push_back({idx.size(), 0});
    for (uint32_t i : sm)
      if (i < n) idx.push_back(i);  // an index past the vertices would read garbage
    gpu_.ranges.back().second = idx.size() - gpu_.ranges.back().first;
  }
  glBindVertexArray(gpu_.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu_.vbo);
  glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(float), v.data(), GL_STATIC_DRAW);
  // The vertex array records this binding, so it must be made while gpu_.vao is bound.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu_.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, idx.size() * sizeof(uint32_t), idx.data(), GL_STATIC_DRAW);
  SetVertexLayout();
  glBindVertexArray(0);
  uploaded_ = version_;
  // The boxes and the vertex count must be taken before data_ is emptied, as they cannot be worked
  // out from it afterwards.
  if (releaseAfterUpload_) {
    Bounds();  // answered from the cache from now on
    releasedVertices_ = n;
    data_ = MeshData{};
    released_ = true;
  }
  return &gpu_;
}

}  // namespace rh
