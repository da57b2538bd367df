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
    alpha_.clear();
    return;
  }
  aw_ = width, ah_ = height, al_ = layerCount;
  alpha_ = std::move(w);
}

float Terrain::GetAlphamap(int z, int x, int layer) const {
  if (z < 0 || x < 0 || layer < 0 || z >= ah_ || x >= aw_ || layer >= al_) return 0;
  return alpha_[(static_cast<size_t>(z) * aw_ + x) * al_ + layer];
}

const float* Terrain::WeightsNear(const Vec3& world, const Vec3& origin) const {
  if (aw_ == 0) return nullptr;
  Vec3 local = world - origin;
  int x = static_cast<int>(std::lround(local.x / std::max(size.x, 1e-3f) * (aw_ - 1)));
  int z = static_cast<int>(std::lround(local.z / std::max(size.z, 1e-3f) * (ah_ - 1)));
  x = std::clamp(x, 0, aw_ - 1);
  z = std::clamp(z, 0, ah_ - 1);
  return &alpha_[(static_cast<size_t>(z) * aw_ + x) * al_];
}

std::vector<float> Terrain::WeightsAt(const Vec3& world) const {
  std::vector<float> out(al_, 0.0f);
  if (const float* w = WeightsNear(world, transform().position())) std::copy(w, w + al_, out.begin());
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

namespace {
Color MeanColour(const std::string& path) {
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
}  // namespace

MeshData Terrain::Patches(const MeshData& grid, uint32_t cols, uint32_t rows, uint32_t step) {
  MeshData p;
  // The grid lines a patch from `first` to `last` keeps: every `step`th, and `last` always.
  auto lines = [step](uint32_t first, uint32_t last) {
    std::vector<uint32_t> out;
    for (uint32_t i = first; i < last; i += step) out.push_back(i);
    out.push_back(last);
    return out;
  };
  for (uint32_t r0 = 0; r0 + 1 < rows; r0 += kPatchCells)
    for (uint32_t c0 = 0; c0 + 1 < cols; c0 += kPatchCells) {
      const std::vector<uint32_t> rs = lines(r0, std::min(r0 + kPatchCells, rows - 1)),
                                  cs = lines(c0, std::min(c0 + kPatchCells, cols - 1));
      const uint32_t w = static_cast<uint32_t>(cs.size());
      const uint32_t base = static_cast<uint32_t>(p.positions.size());
      for (uint32_t r : rs)
        for (uint32_t c : cs) {
          const uint32_t i = r * cols + c;
          p.positions.push_back(grid.positions[i]);
          p.normals.push_back(grid.normals[i]);
          p.uvs.push_back(grid.uvs[i]);
          p.colors.push_back(grid.colors[i]);
        }
      auto& idx = p.submeshes.emplace_back();
      for (uint32_t r = 0; r + 1 < rs.size(); ++r)
        for (uint32_t c = 0; c + 1 < w; ++c) {
          uint32_t a = base + r * w + c, b = a + 1, e = a + w, f = e + 1;
          idx.insert(idx.end(), {a, e, b, b, e, f});
        }
    }
  return p;
}

void Terrain::Rebuild() {
  if (grid_.columns < 2) {
    mesh_ = nullptr;
    return;
  }
  std::vector<Color> colours;
  for (int l = 0; l < static_cast<int>(layers.size()) && l < kMaxLayers; ++l) {
    Color m = MeanColour(layers[l].texture);
    const Color& c = layers[l].color;
    colours.push_back(Color(c.r * m.r, c.g * m.g, c.b * m.b, 1));
  }
  if (colours.empty()) colours.push_back(Color(1, 1, 1, 1));
  MeshData d;
  const uint32_t cols = grid_.columns, rows = grid_.rows;
  Vec3 origin = transform().position();
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < cols; ++c) {
      float u = static_cast<float>(c) / (cols - 1), v = static_cast<float>(r) / (rows - 1);
      d.positions.push_back(Vec3(u * size.x, grid_.At(c, r), v * size.z));
      d.uvs.push_back(Vec2(u * size.x / 10, v * size.z / 10));  // a picture every 10 m
      const float* w = WeightsNear(origin + Vec3(u * size.x, 0, v * size.z), origin);
      const size_t layerCount = w ? static_cast<size_t>(al_) : 0;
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
  std::shared_ptr<Mesh> coarse;
  if (rows - 1 > kPatchCells || cols - 1 > kPatchCells) {
    MeshData fine = Patches(d, cols, rows, 1);
    coarse = std::make_shared<Mesh>(Patches(d, cols, rows, 2), name() + " terrain (low detail)");
    coarse->ReleaseDataAfterUpload();
    d = std::move(fine);
  }
  mesh_ = std::make_shared<Mesh>(std::move(d), name() + " terrain");
  // Heights are read from the grid (SampleHeight, the collider), never from the mesh.
  mesh_->ReleaseDataAfterUpload();
  mesh_->SetLowDetail(std::move(coarse));
  auto* mf = gameObject()->GetComponent<MeshFilter>();
  if (!mf) mf = gameObject()->AddComponent<MeshFilter>();
  mf->SetMesh(mesh_);
  auto* mr = gameObject()->GetComponent<MeshRenderer>();
  if (!mr) {
    mr = gameObject()->AddComponent<MeshRenderer>();
    mr->SetSharedMaterial(std::make_shared<Material>("standard", "Terrain"));
  }
}

void Terrain::Awake() {
  if (!heights.empty()) {
    auto g = HeightGrid::Load(Paths::ContentFile(heights));
    if (g) SetHeights(std::move(*g));
    else Log::Error("Terrain " + name() + ": cannot read the height grid " + heights);
  }
  if (!weights.empty()) {
    auto bytes = files::ReadAll(Paths::ContentFile(weights));
    std::shared_ptr<Texture> map = bytes ? Texture::FromImageBytes(*bytes, weights) : nullptr;
    if (!map) {
      Log::Error("Terrain " + name() + ": cannot read the weight map " + weights +
                 "; every point shows layer 0");
    } else {
      int layerCount = std::clamp(static_cast<int>(layers.size()), 1, kMaxLayers);
      std::vector<float> w(static_cast<size_t>(map->width()) * map->height() * layerCount);
      const auto& px = map->pixels();
      for (size_t i = 0; i < static_cast<size_t>(map->width()) * map->height(); ++i)
        for (int l = 0; l < layerCount; ++l) w[i * layerCount + l] = px[i * 4 + l] / 255.0f;
      SetAlphamaps(map->width(), map->height(), layerCount, std::move(w));
    }
  }
  Rebuild();
}

}  // namespace rh
