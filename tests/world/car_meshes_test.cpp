// The trucks' meshes as the generator builds them from data/cars: a closed cab, nothing below the
// wheels' ground contact or outside the colliders' box, a budget a phone can draw, and a cab
// view that leaves the road ahead in sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "runtime/core/files.h"
#include "world/car_meshes.h"

namespace rh::world {
namespace {

namespace fs = std::filesystem;

// A car file that fails to load is recorded as a test failure and left out, so the loops below
// still run over the cars that did load.
std::vector<CarLook> Looks() {
  std::vector<CarLook> looks;
  for (int i = 0; i < 3; ++i) {
    auto l = LoadCarLook(std::string(RH_TEST_CARS_DIR) + "/car" + std::to_string(i) + ".json");
    EXPECT_TRUE(l.has_value()) << "car" << i;
    if (l) looks.push_back(*l);
  }
  return looks;
}

// Loaded once per process, on the first call, so a load failure is reported in whichever test asks
// first. Being a static, the list outlives the reset between tests.
const std::vector<CarLook>& Cars() {
  static const std::vector<CarLook> cars = Looks();
  return cars;
}

// Objects that start switched off: lit lamps, telltales and the mirror cameras.
bool StartsOff(const std::string& object) {
  static const std::set<std::string> off{"svet_gabarit", "svet_only_gabarit", "svet_blizh", "svet_daln",
                                         "povorL",       "povorR",            "stop",       "zad",
                                         "camL",         "camR",              "cab/ruchn_lamp",
                                         "cab/bnz_lamp", "cab/hp_lamp"};
  return off.count(object) != 0;
}

// The length check keeps the subtraction from wrapping below zero. "FL/model" counts as a wheel, a
// bare "/model" does not.
bool IsWheel(const std::string& object) { return object.size() > 6 && object.substr(object.size() - 6) == "/model"; }

// A part's points in the car's frame, as drawn by `object`.
std::vector<Vec3> InCarFrame(const CarMeshes& car, const CarLook& look, const CarPart& part, const std::string& object) {
  // An object with neither a mount nor a matching wheel stays at the car's origin, unturned.
  Vec3 at(0), turn(0);
  if (const CarMount* m = car.Mount(object)) at = m->position, turn = m->rotation;
  // For a wheel, its own centre and a quarter turn about the vertical replace whatever the mount
  // gave.
  for (const CarWheel& w : look.wheels)
    if (object == w.name + "/model") at = w.Centre(), turn = Vec3(0, -90, 0);
  const Quat q = EulerToQuat(turn);
  std::vector<Vec3> pts;
  for (const Vec3& p : part.mesh.positions) pts.push_back(at + q * p);
  return pts;
}

// In a closed surface each edge belongs to exactly two triangles. One use marks the rim of a hole;
// three or more mean that extra sheets meet along that line.
TEST(CarMeshes, EveryCabShellEdgeIsSharedByTwoTriangles) {
  for (const CarLook& look : Cars()) {
    const MeshData shell = BuildCarMeshes(look).cabShell;
    // An empty shell has no edges to fail, so it would pass without this floor.
    ASSERT_GT(shell.TriangleCount(), 20u) << look.name;
    // Corners welded at a tenth of a millimetre; each edge counted once per triangle using it.
    auto key = [](const Vec3& p) {
      // Whole numbers compare exactly: 1.23456 becomes 12346. Vertices repeated at one place, in
      // the same submesh or another, then count as one corner.
      return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
    };
    std::map<std::pair<decltype(key(Vec3())), decltype(key(Vec3()))>, int> edges;
    for (const auto& sub : shell.submeshes)
      for (size_t t = 0; t + 2 < sub.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
          // The remainder closes the loop: corners 0-1, 1-2, then 2-0.
          auto a = key(shell.positions[sub[t + e]]), b = key(shell.positions[sub[t + (e + 1) % 3]]);
          // An edge whose two ends weld into one corner has no length and would only distort the
          // counts.
          if (a == b) continue;
          // Neighbouring triangles usually run a shared edge in opposite directions; sorting the
          // ends makes both add to the same entry.
          edges[std::minmax(a, b)]++;
        }
    int open = 0;
    for (const auto& [edge, uses] : edges) open += uses != 2;
    EXPECT_EQ(open, 0) << look.name << ": edges not shared by exactly two triangles, of " << edges.size();
  }
}

TEST(CarMeshes, BodySitsAboveTheGroundContactAndInsideTheCollidersBox) {
  const float slack = 0.05f;
  for (const CarLook& look : Cars()) {
    const CarMeshes car = BuildCarMeshes(look);
    // The highest contact among the wheels is used, which makes the clearance checks below as
    // strict as they can be.
    float ground = -1e9f;
    for (const CarWheel& w : look.wheels) ground = std::max(ground, w.Ground());
    const Vec3 lo = look.ColliderMin() - Vec3(slack), hi = look.ColliderMax() + Vec3(slack);
    for (const CarPart& part : car.parts)
      for (const std::string& object : part.objects) {
        SCOPED_TRACE(look.name + " " + object);
        for (const Vec3& p : InCarFrame(car, look, part, object)) {
          // Wheels may dip 5 mm below the contact and are not held to the box. Everything else
          // must clear the ground by more than 10 cm.
          if (IsWheel(object)) {
            ASSERT_GE(p.y, ground - 0.005f) << "a wheel reaches below its contact";
            continue;
          }
          ASSERT_GT(p.y, ground + 0.1f) << "scrapes the road";
          ASSERT_TRUE(glm::all(glm::greaterThanEqual(p, lo)) && glm::all(glm::lessThanEqual(p, hi)))
              << p.x << " " << p.y << " " << p.z << " outside the colliders' box";
        }
      }
  }
}

// Triangles are summed once per object showing a part, switched-off ones included, so a mesh
// shared by four objects costs four times its size. Draws count only non-empty submeshes of
// objects that start on and whose part has a zero cull distance.
TEST(CarMeshes, ACarIsAtMostSixThousandTrianglesAndEightDrawsInTheChaseView) {
  for (const CarLook& look : Cars()) {
    const CarMeshes car = BuildCarMeshes(look);
    size_t triangles = 0;
    int draws = 0;
    for (const CarPart& part : car.parts) {
      // The cab view test finds a submesh's material by the same index, so the two lists must be
      // equally long.
      EXPECT_EQ(part.mesh.submeshes.size(), part.materials.size()) << part.file;
      for (const std::string& object : part.objects) {
        triangles += part.mesh.TriangleCount();
        if (!StartsOff(object) && part.cullDistance == 0)
          for (const auto& sub : part.mesh.submeshes) draws += !sub.empty();
      }
    }
    EXPECT_LE(triangles, 6000u) << look.name;
    EXPECT_LE(draws, 8) << look.name;
  }
}

// Whether a ray from `o` along `d` meets the triangle (a, b, c) within `far` metres.
bool Hits(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, const Vec3& c, float far) {
  // Solves for the hit point in terms of the two edges from `a`: u and v are the shares along e1
  // and e2, t the distance along the ray. `d` must have unit length for t to be in metres.
  const Vec3 e1 = b - a, e2 = c - a, p = glm::cross(d, e2);
  const float det = glm::dot(e1, p);
  // A determinant near zero means the ray runs parallel to the triangle's plane, and the divisions
  // below would blow up. Its sign is ignored, so triangles block from both sides.
  if (std::abs(det) < 1e-9f) return false;
  const Vec3 s = o - a;
  const float u = glm::dot(s, p) / det;
  if (u < 0 || u > 1) return false;
  const Vec3 q = glm::cross(s, e1);
  const float v = glm::dot(d, q) / det;
  if (v < 0 || u + v > 1) return false;
  const float t = glm::dot(e2, q) / det;
  return t > 0.01f && t < far;
}

TEST(CarMeshes, TheCabViewKeepsFourFifthsOfTheRoadAheadInSight) {
  // The lower half of a 1280 x 720 view with a 60-degree vertical field of view from the
  // driver's eye, looking straight ahead: the share of the picture where the road is.
  const float tanV = std::tan(30 * kDeg2Rad), tanH = tanV * 1280 / 720;
  for (const CarLook& look : Cars()) {
    const CarMeshes car = BuildCarMeshes(look);
    std::vector<Vec3> tris;
    for (const CarPart& part : car.parts)
      for (const std::string& object : part.objects) {
        if (StartsOff(object) || IsWheel(object)) continue;
        const std::vector<Vec3> pts = InCarFrame(car, look, part, object);
        for (size_t s = 0; s < part.mesh.submeshes.size(); ++s) {
          // Glass is seen through, so it does not count as blocking the view.
          if (part.materials[s].find("glass") != std::string::npos) continue;
          // Indices are expanded into points, so each three in a row form one triangle and the ray
          // loop can step by three.
          for (uint32_t i : part.mesh.submeshes[s]) tris.push_back(pts[i]);
        }
      }
    int seen = 0, rays = 0;
    for (int j = 0; j < 24; ++j)
      for (int i = 0; i < 64; ++i) {
        // Rays pass through cell centres: column 0 gives -63/64 of tanH and column 63 gives
        // +63/64, so the grid is symmetric about straight ahead.
        const float x = (2 * (static_cast<float>(i) + 0.5f) / 64 - 1) * tanH;
        const float y = -(static_cast<float>(j) + 0.5f) / 24 * tanV;
        const Vec3 d = Normalized(Vec3(x, y, 1));
        bool blocked = false;
        for (size_t t = 0; !blocked && t + 2 < tris.size(); t += 3)
          blocked = Hits(look.eye, d, tris[t], tris[t + 1], tris[t + 2], 30);
        seen += !blocked;
        ++rays;
      }
    // There are 64 x 24 = 1536 rays, so at least 1229 of them must be clear.
    EXPECT_GE(static_cast<float>(seen) / static_cast<float>(rays), 0.8f) << look.name;
  }
}

TEST(CarMeshes, ACarFileWithoutBodyOrWheelsGivesNoMeshesAndBadLookEntriesKeepDefaults) {
  const fs::path dir = fs::temp_directory_path() / "rh_car_meshes_test";
  fs::create_directories(dir);
  auto write = [&](const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // path is handed to the loader.
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  EXPECT_FALSE(LoadCarLook(write("nobody.json", R"({"wheels": [{"name": "FL"}]})")).has_value());
  EXPECT_FALSE(LoadCarLook(write("nowheels.json", R"({"body": {"size": [2, 1, 4]}})")).has_value());
  EXPECT_FALSE(LoadCarLook(write("broken.json", "{")).has_value());
  EXPECT_FALSE(LoadCarLook((dir / "missing.json").string()).has_value());
  // Four entries are wrong in kind or shape, while "roof" is valid. The checks below show that a
  // bad entry falls back alone, without dropping its good neighbour or the whole file.
  auto l = LoadCarLook(write("bad.json", R"({"body": {"size": [2, 1, 4]}, "wheels": [{"name": "FL"}],
      "look": {"kind": "tank", "sill": "high", "nose": [1], "rearGlass": 1, "roof": [1.2, 2.0]}})"));
  ASSERT_TRUE(l.has_value());
  const CarLook defaults;
  EXPECT_EQ(l->kind, "pickup");
  EXPECT_FLOAT_EQ(l->sill, defaults.sill);
  EXPECT_EQ(l->nose, defaults.nose);
  EXPECT_EQ(l->rearGlass, defaults.rearGlass);
  EXPECT_EQ(l->roof, Vec2(1.2f, 2.0f));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rh::world
