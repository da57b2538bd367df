#include "runtime/render/terrain.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/files.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"

namespace rh {

void Terrain::SetHeights(HeightGrid grid) {
  if (grid.columns < 2 || grid.rows < 2 ||
      grid.heights.size() != static_cast<size_t>(grid.columns) * grid.rows) {
    Log::Error("Terrain " + name() + ": a height grid needs at least 2 x 2 points; left flat");
    grid = HeightGrid{};
  }
  for (float& h : grid.heights)
    if (!std::isfinite(h)) h = 0;  // as the collider reads it
  grid_ = std::move(grid);
}

void Terrain::SetAlphamaps(int width, int height, int layerCount, std::vector<float> w) {
  if (width < 1 || height < 1 || layerCount < 1 || layerCount > kMaxLayers ||
      w.size() != static_cast<size_t>(width) * height * layerCount) {
    Log::Error("Terrain " + name() + ": weight map of the wrong size; every point shows layer 0");
    aw_ = ah_ = al_ = 0;
    alpha_ = nullptr;
    return;
  }
  aw_ = width, ah_ = height, al_ = layerCount;
  alpha_ = std::make_shared<const Weights>(Weights{width, height, layerCount, std::move(w)});
}

void Terrain::SetCoveredCells(int width, int height, std::vector<uint8_t> covered) {
  cw_ = ch_ = 0;
  covered_.clear();
  if (covered.empty()) return;
  if (width < 1 || height < 1 || covered.size() != static_cast<size_t>(width) * height) {
    Log::Error("Terrain " + name() + ": covered-cell map of the wrong size; every cell is drawn");
    return;
  }
  cw_ = width, ch_ = height;
  covered_ = std::move(covered);
}

float Terrain::GetAlphamap(int z, int x, int layer) const {
  if (z < 0 || x < 0 || layer < 0 || z >= ah_ || x >= aw_ || layer >= al_) return 0;
  return alpha_->values[(static_cast<size_t>(z) * aw_ + x) * al_ + layer];
}

const float* Terrain::Weights::Near(const Vec3& world, const Vec3& origin, const Vec3& size) const {
  if (width == 0) return nullptr;
  Vec3 local = world - origin;
  int x = static_cast<int>(std::lround(local.x / std::max(size.x, 1e-3f) * (width - 1)));
  int z = static_cast<int>(std::lround(local.z / std::max(size.z, 1e-3f) * (height - 1)));
  x = std::clamp(x, 0, width - 1);
  z = std::clamp(z, 0, height - 1);
  return &values[(static_cast<size_t>(z) * width + x) * layers];
}

std::vector<float> Terrain::WeightsAt(const Vec3& world) const {
  std::vector<float> out(al_, 0.0f);
  if (!alpha_) return out;
  if (const float* w = alpha_->Near(world, transform().position(), size)) std::copy(w, w + al_, out.begin());
  return out;
}

float Terrain::SampleHeight(const Vec3& world) const {
  Vec3 origin = transform().position();
  if (grid_.columns < 2) return origin.y;
  float fx = std::clamp((world.x - origin.x) / std::max(size.x, 1e-3f), 0.0f, 1.0f) *
             static_cast<float>(grid_.columns - 1);
  float fz = std::clamp((world.z - origin.z) / std::max(size.z, 1e-3f), 0.0f, 1.0f) *
             static_cast<float>(grid_.rows - 1);
  uint32_t c = std::min(static_cast<uint32_t>(fx), grid_.columns - 2);
  uint32_t r = std::min(static_cast<uint32_t>(fz), grid_.rows - 2);
  float tx = fx - static_cast<float>(c), tz = fz - static_cast<float>(r);
  float h0 = grid_.At(c, r) + (grid_.At(c + 1, r) - grid_.At(c, r)) * tx;
  float h1 = grid_.At(c, r + 1) + (grid_.At(c + 1, r + 1) - grid_.At(c, r + 1)) * tx;
  return origin.y + h0 + (h1 - h0) * tz;
}

Color Terrain::MeanColour(const std::string& path) {
  if (path.empty()) return Color(1, 1, 1, 1);
  auto t = Texture::Load(path);
  const auto& px = t->pixels();
  double sum[4] = {0, 0, 0, 0};
  size_t n = px.size() / 4;
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) sum[k] += px[i * 4 + k];
  if (n == 0) return Color(1, 1, 1, 1);
  return Color(static_cast<float>(sum[0] / n / 255), static_cast<float>(sum[1] / n / 255),
               static_cast<float>(sum[2] / n / 255), 1);
}

namespace {
// The grid lines a patch from `first` to `last` keeps: every `step`th, and `last` always.
std::vector<uint32_t> PatchLines(uint32_t first, uint32_t last, uint32_t step) {
  std::vector<uint32_t> out;
  for (uint32_t i = first; i < last; i += step) out.push_back(i);
  out.push_back(last);
  return out;
}

// Calls fn(rs, cs) with the grid lines of each patch, row of patches by row.
template <typename Fn>
void ForEachPatch(uint32_t cols, uint32_t rows, uint32_t step, Fn fn) {
  for (uint32_t r0 = 0; r0 + 1 < rows; r0 += Terrain::kPatchCells)
    for (uint32_t c0 = 0; c0 + 1 < cols; c0 += Terrain::kPatchCells)
      fn(PatchLines(r0, std::min(r0 + Terrain::kPatchCells, rows - 1), step),
         PatchLines(c0, std::min(c0 + Terrain::kPatchCells, cols - 1), step));
}

// Whether every cell between grid lines r0..r1 and c0..c1 is covered.
bool QuadCovered(const std::vector<uint8_t>& covered, uint32_t cols, uint32_t r0, uint32_t r1, uint32_t c0,
                 uint32_t c1) {
  for (uint32_t r = r0; r < r1; ++r)
    for (uint32_t c = c0; c < c1; ++c)
      if (!covered[static_cast<size_t>(r) * (cols - 1) + c]) return false;
  return true;
}
}  // namespace

MeshData Terrain::Patches(const MeshData& grid, uint32_t cols, uint32_t rows, uint32_t step,
                          const std::vector<uint8_t>& covered, std::vector<uint8_t>* coveredParts) {
  MeshData p;
  const bool split = !covered.empty() && covered.size() == static_cast<size_t>(cols - 1) * (rows - 1);
  ForEachPatch(cols, rows, step, [&](const std::vector<uint32_t>& rs, const std::vector<uint32_t>& cs) {
    const uint32_t w = static_cast<uint32_t>(cs.size()), h = static_cast<uint32_t>(rs.size());
    // Each quad's sub-mesh within the patch: 0 open, then 1 + the block of covered cells it
    // starts in.
    const uint32_t blocksAcross = (cs.back() - cs.front() + kCoveredBlockCells - 1) / kCoveredBlockCells;
    const uint32_t blocksDown = (rs.back() - rs.front() + kCoveredBlockCells - 1) / kCoveredBlockCells;
    std::vector<uint32_t> group(static_cast<size_t>(w - 1) * (h - 1), 0);
    std::vector<uint8_t> used(1 + static_cast<size_t>(blocksAcross) * blocksDown, 0);
    for (uint32_t r = 0; r + 1 < h; ++r)
      for (uint32_t c = 0; c + 1 < w; ++c) {
        uint32_t& g = group[r * (w - 1) + c];
        if (split && QuadCovered(covered, cols, rs[r], rs[r + 1], cs[c], cs[c + 1]))
          g = 1 + (rs[r] - rs.front()) / kCoveredBlockCells * blocksAcross + (cs[c] - cs.front()) / kCoveredBlockCells;
        used[g] = 1;
      }
    std::vector<uint32_t> vertex(static_cast<size_t>(w) * h);
    for (uint32_t g = 0; g < used.size(); ++g) {
      if (!used[g]) continue;
      // The vertices this sub-mesh's quads use, in row order, then its quads.
      std::fill(vertex.begin(), vertex.end(), UINT32_MAX);
      for (uint32_t r = 0; r + 1 < h; ++r)
        for (uint32_t c = 0; c + 1 < w; ++c)
          if (group[r * (w - 1) + c] == g)
            for (uint32_t k : {r * w + c, r * w + c + 1, (r + 1) * w + c, (r + 1) * w + c + 1}) vertex[k] = 0;
      for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) {
          if (vertex[r * w + c] == UINT32_MAX) continue;
          vertex[r * w + c] = static_cast<uint32_t>(p.positions.size());
          const uint32_t i = rs[r] * cols + cs[c];
          p.positions.push_back(grid.positions[i]);
          p.normals.push_back(grid.normals[i]);
          p.uvs.push_back(grid.uvs[i]);
          p.colors.push_back(grid.colors[i]);
        }
      auto& idx = p.submeshes.emplace_back();
      for (uint32_t r = 0; r + 1 < h; ++r)
        for (uint32_t c = 0; c + 1 < w; ++c) {
          if (group[r * (w - 1) + c] != g) continue;
          uint32_t a = vertex[r * w + c], b = vertex[r * w + c + 1], e = vertex[(r + 1) * w + c],
                   f = vertex[(r + 1) * w + c + 1];
          idx.insert(idx.end(), {a, e, b, b, e, f});
        }
      if (coveredParts) coveredParts->push_back(g > 0 ? 1 : 0);
    }
  });
  return p;
}

void Terrain::Rebuild() {
  if (grid_.columns < 2) {
    mesh_ = nullptr;
    return;
  }
  // What the mesh is made from, taken now: the mesh may be made after the terrain changed or went.
  std::vector<Color> colours;
  for (int l = 0; l < static_cast<int>(layers.size()) && l < kMaxLayers; ++l) {
    Color m = layers[l].textureMean ? *layers[l].textureMean : MeanColour(layers[l].texture);
    const Color& c = layers[l].color;
    colours.push_back(Color(c.r * m.r, c.g * m.g, c.b * m.b, 1));
  }
  if (colours.empty()) colours.push_back(Color(1, 1, 1, 1));
  const uint32_t cols = grid_.columns, rows = grid_.rows;
  std::vector<uint8_t> covered;
  if (!covered_.empty() && (cw_ != static_cast<int>(cols - 1) || ch_ != static_cast<int>(rows - 1))) {
    Log::Error("Terrain " + name() + ": the covered-cell map has " + std::to_string(cw_) + " x " +
               std::to_string(ch_) + " cells, the height grid " + std::to_string(cols - 1) + " x " +
               std::to_string(rows - 1) + "; every cell is drawn");
  } else {
    covered = covered_;
  }
  mesh_ = Mesh::Deferred(
      [grid = grid_, size = size, origin = transform().position(), colours = std::move(colours),
       weights = alpha_, covered = std::move(covered), name = name()](Mesh& mesh) {
        Fill(mesh, grid, size, origin, colours, weights.get(), covered, name);
      },
      name() + " terrain");
  auto* mf = gameObject()->GetComponent<MeshFilter>();
  if (!mf) mf = gameObject()->AddComponent<MeshFilter>();
  mf->SetMesh(mesh_);
  auto* mr = gameObject()->GetComponent<MeshRenderer>();
  if (!mr) {
    mr = gameObject()->AddComponent<MeshRenderer>();
    mr->SetSharedMaterial(std::make_shared<Material>("standard", "Terrain"));
  }
}

void Terrain::Fill(Mesh& mesh, const HeightGrid& grid, const Vec3& size, const Vec3& origin,
                   const std::vector<Color>& colours, const Weights* weights,
                   const std::vector<uint8_t>& coveredMap, const std::string& name) {
  MeshData d;
  const uint32_t cols = grid.columns, rows = grid.rows;
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < cols; ++c) {
      float u = static_cast<float>(c) / (cols - 1), v = static_cast<float>(r) / (rows - 1);
      d.positions.push_back(Vec3(u * size.x, grid.At(c, r), v * size.z));
      d.uvs.push_back(Vec2(u * size.x / 10, v * size.z / 10));  // a picture every 10 m
      const float* w =
          weights ? weights->Near(origin + Vec3(u * size.x, 0, v * size.z), origin, size) : nullptr;
      const size_t layerCount = w ? static_cast<size_t>(weights->layers) : 0;
      Color mix(0, 0, 0, 0);
      float total = 0;
      for (size_t l = 0; l < layerCount && l < colours.size(); ++l) {
        mix = Color(mix.r + colours[l].r * w[l], mix.g + colours[l].g * w[l],
                    mix.b + colours[l].b * w[l], 1);
        total += w[l];
      }
      Color out = total > 1e-6f ? Color(mix.r / total, mix.g / total, mix.b / total, 1) : colours[0];
      d.colors.push_back(Vec4(out.r, out.g, out.b, 1));
    }
  }
  // Clockwise seen from above (the world's front-face winding), one diagonal per cell.
  auto cells = [&](uint32_t r0, uint32_t r1, uint32_t c0, uint32_t c1, std::vector<uint32_t>& idx) {
    for (uint32_t r = r0; r < r1; ++r)
      for (uint32_t c = c0; c < c1; ++c) {
        uint32_t a = r * cols + c, b = a + 1, e = a + cols, f = e + 1;
        idx.insert(idx.end(), {a, e, b, b, e, f});
      }
  };
  d.submeshes.resize(1);
  cells(0, rows - 1, 0, cols - 1, d.submeshes[0]);
  d.ComputeNormals();
  // Then drawn as square patches of cells, one sub-mesh each (all with the one material), so
  // that a camera draws only the patches in its view.
  // Each patch gets its own copy of its vertices, side by side in the buffer: a patch's indices
  // then span only its own vertices, so the software rasteriser shades each of them once per
  // draw instead of walking rows as wide as the whole terrain. The normals are the whole grid's,
  // so the copies at the seams match.
  //
  // A second set of the same patches with every other grid point (the last row and column of
  // each patch always kept) is the mesh's low-detail stand-in for reflections and mirrors: a
  // quarter of the triangles. Neighbouring patches keep the same points along their shared
  // border, so the coarse ground has no cracks either.
  //
  // Covered cells go into sub-meshes of their own, one after each patch's open cells, in both
  // sets. A cell counts as covered only where the whole coarse quad it lies in is, so that the
  // two sets split alike and keep the same sub-meshes.
  std::vector<uint8_t> covered;
  if (!coveredMap.empty()) {
    covered.assign(coveredMap.size(), 0);
    bool any = false;
    ForEachPatch(cols, rows, 2, [&](const std::vector<uint32_t>& rs, const std::vector<uint32_t>& cs) {
      for (size_t r = 0; r + 1 < rs.size(); ++r)
        for (size_t c = 0; c + 1 < cs.size(); ++c) {
          if (!QuadCovered(coveredMap, cols, rs[r], rs[r + 1], cs[c], cs[c + 1])) continue;
          any = true;
          for (uint32_t y = rs[r]; y < rs[r + 1]; ++y)
            for (uint32_t x = cs[c]; x < cs[c + 1]; ++x) covered[static_cast<size_t>(y) * (cols - 1) + x] = 1;
        }
    });
    if (!any) covered.clear();
  }
  const bool large = rows - 1 > kPatchCells || cols - 1 > kPatchCells;
  std::shared_ptr<Mesh> coarse;
  std::vector<uint8_t> coveredParts;
  if (large || !covered.empty()) {
    MeshData fine = Patches(d, cols, rows, 1, covered, &coveredParts);
    if (large) {
      coarse = std::make_shared<Mesh>(Patches(d, cols, rows, 2, covered), name + " terrain (low detail)");
      coarse->ReleaseDataAfterUpload();
      if (!covered.empty()) coarse->SetCoveredSubmeshes(coveredParts);
    }
    d = std::move(fine);
  }
  mesh.SetData(std::move(d));
  if (!covered.empty()) mesh.SetCoveredSubmeshes(std::move(coveredParts));
  // Heights are read from the grid (SampleHeight, the collider), never from the mesh.
  mesh.ReleaseDataAfterUpload();
  mesh.SetLowDetail(std::move(coarse));
}

void Terrain::Awake() {
  if (!heights.empty()) {
    auto g = HeightGrid::Load(Paths::ContentFile(heights));
    if (g) SetHeights(std::move(*g));
    else Log::Error("Terrain " + name() + ": cannot read the height grid " + heights);
  }
  // A content picture read as data (never drawn), or null with an error line saying so.
  auto readMap = [&](const std::string& path, const char* what, const char* otherwise) {
    auto bytes = files::ReadAll(Paths::ContentFile(path));
    std::shared_ptr<Texture> map = bytes ? Texture::FromImageBytes(*bytes, path) : nullptr;
    if (!map) Log::Error("Terrain " + name() + ": cannot read the " + what + " " + path + "; " + otherwise);
    return map;
  };
  if (!weights.empty()) {
    if (auto map = readMap(weights, "weight map", "every point shows layer 0")) {
      int layerCount = std::clamp(static_cast<int>(layers.size()), 1, kMaxLayers);
      std::vector<float> w(static_cast<size_t>(map->width()) * map->height() * layerCount);
      const auto& px = map->pixels();
      for (size_t i = 0; i < static_cast<size_t>(map->width()) * map->height(); ++i)
        for (int l = 0; l < layerCount; ++l) w[i * layerCount + l] = px[i * 4 + l] / 255.0f;
      SetAlphamaps(map->width(), map->height(), layerCount, std::move(w));
    }
  }
  if (!covered.empty()) {
    if (auto map = readMap(covered, "covered-cell map", "every cell is drawn")) {
      std::vector<uint8_t> c(static_cast<size_t>(map->width()) * map->height());
      const auto& px = map->pixels();
      for (size_t i = 0; i < c.size(); ++i) c[i] = px[i * 4] >= 128 ? 1 : 0;
      SetCoveredCells(map->width(), map->height(), std::move(c));
    }
  }
  Rebuild();
}

}  // namespace rh
