/*
 * Converts triangle meshes and height grids to and from their binary files, and does the geometry
 * work on meshes: normals, bounds and merging. Loading reads the whole file into memory and hands
 * it to the parser, which pulls the fields in exactly the order the serializer wrote them. A
 * sticky failure flag in the reader lets the parser run through damaged input and report it at the
 * end, so a change to one side's layout must be made on the other side too.
 */
#include "runtime/core/mesh_data.h"

#include <cstring>
#include <limits>

#include "runtime/core/files.h"
#include "runtime/core/log.h"

namespace rh {

namespace {
constexpr char kMeshMagic[8] = {'R', 'H', 'M', 'E', 'S', 'H', '1', 0};
constexpr char kGridMagic[8] = {'R', 'H', 'H', 'G', 'T', '1', 0, 0};
constexpr uint32_t kMaxCount = 1u << 26;

// Copies the value's bytes as they lie in memory, so the file has the byte order of the machine
// that writes it.
template <class T>
void Put(std::string& out, const T& v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof(T));
}
template <class T>
void PutArray(std::string& out, const std::vector<T>& v) {
  if (!v.empty()) out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
}

// Bounded reader: every read checks what is left; the first failure sticks.
class Reader {
 public:
  explicit Reader(const std::string& b) : b_(b) {}
  bool Bytes(void* dst, size_t n) {
    if (n == 0) return !failed_;  // an empty array has no storage to copy into
    // Comparing with what is left, rather than adding n to pos_, cannot overflow, because pos_
    // never exceeds the size.
    if (failed_ || n > b_.size() - pos_) {
      failed_ = true;
      return false;
    }
    std::memcpy(dst, b_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  // Gives 0 after a failure, so a count read from a cut-off file is simply empty.
  uint32_t U32() {
    uint32_t v = 0;
    Bytes(&v, 4);
    return v;
  }
  template <class T>
  void Array(std::vector<T>& v, size_t count) {
    // Checked before the resize, so a huge count in a damaged file allocates nothing. Dividing
    // avoids overflow in count * sizeof(T): with 40 bytes left, at most three 12-byte vectors fit.
    if (failed_ || count > (b_.size() - pos_) / sizeof(T)) {
      failed_ = true;
      return;
    }
    v.resize(count);
    Bytes(v.data(), count * sizeof(T));
  }
  bool failed() const { return failed_; }
  bool atEnd() const { return pos_ == b_.size(); }

 private:
  const std::string& b_;
  size_t pos_ = 0;
  bool failed_ = false;
};
}  // namespace

size_t MeshData::TriangleCount() const {
  size_t n = 0;
  for (auto& s : submeshes) n += s.size() / 3;
  return n;
}

void MeshData::ComputeNormals() {
  normals.assign(positions.size(), Vec3(0));
  // Leftover indices that do not fill a triangle are ignored.
  for (auto& s : submeshes)
    for (size_t i = 0; i + 2 < s.size(); i += 3) {
      uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
      if (a >= positions.size() || b >= positions.size() || c >= positions.size()) continue;
      // Clockwise front faces seen from outside (left-handed, y up).
      Vec3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
      // The cross product is left unnormalised: its length is twice the triangle's area, so larger
      // triangles weigh more in the shared normal. A vertex in no triangle keeps a zero normal.
      normals[a] += n;
      normals[b] += n;
      normals[c] += n;
    }
  for (auto& n : normals) n = Normalized(n);
}

void MeshData::Bounds(Vec3* mn, Vec3* mx) const {
  Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (auto& p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  if (positions.empty()) lo = hi = Vec3(0);
  *mn = lo;
  *mx = hi;
}

void MeshData::Append(const MeshData& o, const Mat4& m, size_t submesh) {
  // Taken before any vertex is added, because the other mesh's indices start at 0: with 4 vertices
  // already here, its index 2 becomes 6.
  uint32_t base = static_cast<uint32_t>(positions.size());
  // The inverse transpose keeps normals perpendicular to their surface under uneven scaling.
  Mat3 nm = glm::transpose(glm::inverse(Mat3(m)));
  // An optional attribute is filled only if this mesh already has it or is still empty; otherwise
  // its array would be shorter than positions. Where the other mesh lacks one, an up normal, zero
  // uv or white colour stands in.
  bool hadNormals = !normals.empty() || positions.empty();
  bool hadUvs = !uvs.empty() || positions.empty();
  bool hadColors = !colors.empty() || positions.empty();
  for (size_t i = 0; i < o.positions.size(); ++i) {
    positions.push_back(Vec3(m * Vec4(o.positions[i], 1)));
    if (hadNormals) normals.push_back(o.normals.empty() ? Vec3(0, 1, 0) : Normalized(nm * o.normals[i]));
    if (hadUvs) uvs.push_back(o.uvs.empty() ? Vec2(0) : o.uvs[i]);
    if (hadColors) colors.push_back(o.colors.empty() ? Vec4(1) : o.colors[i]);
  }
  if (submeshes.size() <= submesh) submeshes.resize(submesh + 1);
  for (auto& s : o.submeshes)
    for (uint32_t idx : s) submeshes[submesh].push_back(base + idx);
}

std::string MeshData::Serialize() const {
  std::string out(kMeshMagic, 8);
  // An attribute is written only when it has one entry per position, since the file stores no
  // separate count for it. With 4 positions and 3 uvs, the uvs are left out.
  uint32_t flags = (normals.size() == positions.size() && !positions.empty() ? 1 : 0) |
                   (uvs.size() == positions.size() && !positions.empty() ? 2 : 0) |
                   (colors.size() == positions.size() && !positions.empty() ? 4 : 0);
  Put(out, static_cast<uint32_t>(positions.size()));
  Put(out, static_cast<uint32_t>(submeshes.size()));
  Put(out, flags);
  PutArray(out, positions);
  if (flags & 1) PutArray(out, normals);
  if (flags & 2) PutArray(out, uvs);
  if (flags & 4) PutArray(out, colors);
  for (auto& s : submeshes) {
    Put(out, static_cast<uint32_t>(s.size()));
    PutArray(out, s);
  }
  return out;
}

std::optional<MeshData> MeshData::Parse(const std::string& bytes, const std::string& where) {
  Reader r(bytes);
  char magic[8];
  if (!r.Bytes(magic, 8) || std::memcmp(magic, kMeshMagic, 8) != 0) {
    Log::Error(where + ": not a mesh file");
    return std::nullopt;
  }
  MeshData m;
  uint32_t vc = r.U32(), sc = r.U32(), flags = r.U32();
  if (vc > kMaxCount || sc > 4096) {
    Log::Error(where + ": mesh counts out of range");
    return std::nullopt;
  }
  r.Array(m.positions, vc);
  if (flags & 1) r.Array(m.normals, vc);
  if (flags & 2) r.Array(m.uvs, vc);
  if (flags & 4) r.Array(m.colors, vc);
  m.submeshes.resize(sc);
  for (auto& s : m.submeshes) {
    uint32_t n = r.U32();
    r.Array(s, n);
    // Rejects indices past the last vertex, so code that uses a parsed mesh can index its
    // positions directly.
    for (uint32_t idx : s)
      if (idx >= vc) {
        Log::Error(where + ": mesh index out of range");
        return std::nullopt;
      }
  }
  // Leftover bytes count as damage just as missing ones do, which also catches a count that is too
  // small.
  if (r.failed() || !r.atEnd()) {
    Log::Error(where + ": damaged mesh file");
    return std::nullopt;
  }
  return m;
}

std::optional<MeshData> MeshData::Load(const std::string& path) {
  auto bytes = files::ReadAll(path);
  if (!bytes) {
    Log::Error("Cannot read mesh " + path);
    return std::nullopt;
  }
  return Parse(*bytes, path);
}

// Heights must hold rows * columns values, or Parse will refuse the result. A grid of 3 columns
// and 2 rows takes 8 + 8 + 24 = 40 bytes.
std::string HeightGrid::Serialize() const {
  std::string out(kGridMagic, 8);
  Put(out, columns);
  Put(out, rows);
  PutArray(out, heights);
  return out;
}

std::optional<HeightGrid> HeightGrid::Parse(const std::string& bytes, const std::string& where) {
  Reader r(bytes);
  char magic[8];
  HeightGrid g;
  if (!r.Bytes(magic, 8) || std::memcmp(magic, kGridMagic, 8) != 0) {
    Log::Error(where + ": not a height grid file");
    return std::nullopt;
  }
  g.columns = r.U32();
  g.rows = r.U32();
  // At least two points each way are needed to form one cell; the upper limit bounds the
  // allocation below.
  if (g.columns < 2 || g.rows < 2 || g.columns > 8192 || g.rows > 8192) {
    Log::Error(where + ": height grid size out of range");
    return std::nullopt;
  }
  r.Array(g.heights, static_cast<size_t>(g.columns) * g.rows);
  if (r.failed() || !r.atEnd()) {
    Log::Error(where + ": damaged height grid file");
    return std::nullopt;
  }
  return g;
}

std::optional<HeightGrid> HeightGrid::Load(const std::string& path) {
  auto bytes = files::ReadAll(path);
  if (!bytes) {
    Log::Error("Cannot read height grid " + path);
    return std::nullopt;
  }
  return Parse(*bytes, path);
}

}  // namespace rh
