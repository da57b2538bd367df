/*
 * Builds a table of the strongest ground layer per weight-map point and answers lookups by world
 * position from it. The table is a snapshot: later changes to the terrain's weights, size or
 * position do not show until CalcHiInflPrototypeIndexesPerPoint runs again.
 */
#include "game/environment/terr.h"

#include <cmath>

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/render/terrain.h"

namespace rh::game {

void Terr::Start() {
  terr = gameObject()->GetComponent<Terrain>();
  if (!terr) {
    Log::Error("Terr " + name() + ": no terrain on this object; every point reads layer 0");
    return;
  }
  CalcHiInflPrototypeIndexesPerPoint();
}

void Terr::CalcHiInflPrototypeIndexesPerPoint() {
  const Terrain* t = terr.get();
  if (!t) return;
  size = t->size;
  width = t->alphamapHeight();
  height = t->alphamapWidth();
  const int layers = t->alphamapLayers();
  tPos = t->transform().position();
  splatIndex.assign(static_cast<size_t>(width) * height, 0);
  for (int a = 0; a < width; ++a)
    for (int b = 0; b < height; ++b) {
      float best = 0;
      int index = 0;
      for (int l = 0; l < layers; ++l) {
        float w = t->GetAlphamap(a, b, l);
        if (w > best) best = w, index = l;
      }
      splatIndex[static_cast<size_t>(a) * height + b] = static_cast<uint8_t>(index);
    }
}

namespace {
// Truncated towards zero, then held inside 0..n-1 (NaN reads 0).
int Cell(float coord, float origin, float extent, int n) {
  // The last point lies on the far edge: with n = 513, 20 m into an extent of 100 m gives 0.2 *
  // 512 = 102.4, so cell 102.
  float f = (coord - origin) / extent * static_cast<float>(n - 1);
  // Both range tests come before the cast, since converting a float that does not fit an int is
  // undefined.
  if (!(f >= 0)) return 0;
  if (f >= static_cast<float>(n - 1)) return n - 1;
  return static_cast<int>(f);
}
}  // namespace

int32_t Terr::GetMaterialIndex(const Vec3& p) const {
  // Covers calls before Start and objects without a terrain, whose table is empty.
  if (width <= 0 || height <= 0 || splatIndex.size() < static_cast<size_t>(width) * height) return 0;
  int i = Cell(p.z, tPos.z, size.z, width);
  int j = Cell(p.x, tPos.x, size.x, height);
  return splatIndex[static_cast<size_t>(i) * height + j];
}

}  // namespace rh::game
