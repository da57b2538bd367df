#include "world/car_meshes.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "world/car_shell.h"

namespace rh::world {

using car::Builder;
using car::kGlass;
using car::kPaint1;
using car::kPaint2;
using car::kTrim;

namespace {

// Vertex colours of the trim (the trim material is white).
const Color kBlack(0.045f, 0.045f, 0.05f, 1);
const Color kPlastic(0.11f, 0.11f, 0.12f, 1);
const Color kLining(0.66f, 0.65f, 0.62f, 1);
const Color kFloor(0.2f, 0.2f, 0.21f, 1);
const Color kSeat(0.3f, 0.33f, 0.4f, 1);
const Color kDash(0.24f, 0.24f, 0.25f, 1);
const Color kDial(0.9f, 0.9f, 0.84f, 1);
const Color kNeedle(1, 0.32f, 0.08f, 1);
const Color kChrome(0.72f, 0.73f, 0.76f, 1);
const Color kMarker(0.4f, 0.4f, 0.42f, 1);
const Color kMirror(0.55f, 0.6f, 0.66f, 1);
const Color kTyre(0.06f, 0.06f, 0.065f, 1);
const Color kRim(0.62f, 0.63f, 0.66f, 1);
const Color kHeadLens(0.78f, 0.8f, 0.82f, 1);
const Color kRedLens(0.42f, 0.04f, 0.04f, 1);
const Color kAmberLens(0.62f, 0.36f, 0.05f, 1);
const Color kWhiteLens(0.8f, 0.8f, 0.8f, 1);
const Color kWhite(1, 1, 1, 1);

const char* const kBody1 = "materials/body1.json";
const char* const kBody2 = "materials/body2.json";
const char* const kTrimMat = "materials/cars/trim.json";
const char* const kGlassMat = "materials/cars/glass.json";
const char* const kMirrorMat = "materials/cars/mirror.json";

// The steering wheel's rim and the gauges sit just inside the lower edge of the cab view (a
// 60-degree vertical field of view), under the dashboard's top edge, which is the lowest thing
// the driver sees of the car straight ahead.
constexpr float kDashDown = 26.5f * kDeg2Rad;  // dashboard edge and windscreen base, below the eye
constexpr float kRimDown = 27.5f * kDeg2Rad;   // top of the steering wheel rim
constexpr float kRimRadius = 0.18f;
constexpr float kRimTilt = 25;  // degrees, the rim's top away from the driver
constexpr float kGaugeRadius = 0.022f;
constexpr float kGaugeSpacing = 0.15f;  // speedometer left and tachometer right of the rim's top
constexpr float kFuelGauge = 0.27f;
constexpr float kLensDepth = 0.02f;
constexpr float kInteriorCull = 3;  // metres: gauges and steering wheel
constexpr float kMirrorCull = 5;

Vec3 V3(const nlohmann::json& j, const Vec3& fallback) {
  if (!j.is_array() || j.size() != 3) return fallback;
  for (const auto& v : j)
    if (!v.is_number()) return fallback;
  return Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

// Reads a look entry of n numbers; a wrong one is reported and keeps the default.
template <class V>
void ReadVec(const nlohmann::json& look, const char* key, V& v, const std::string& where) {
  auto it = look.find(key);
  if (it == look.end()) return;
  const int n = static_cast<int>(V::length());
  bool ok = it->is_array() && static_cast<int>(it->size()) == n;
  for (int i = 0; ok && i < n; ++i) ok = (*it)[static_cast<size_t>(i)].is_number();
  if (!ok) {
    Log::Warning(where + ".look." + key + ": " + std::to_string(n) + " numbers expected; default kept");
    return;
  }
  for (int i = 0; i < n; ++i) v[i] = (*it)[static_cast<size_t>(i)].get<float>();
}

void ReadNum(const nlohmann::json& look, const char* key, float& v, const std::string& where) {
  auto it = look.find(key);
  if (it == look.end()) return;
  if (!it->is_number()) Log::Warning(where + ".look." + key + ": a number expected; default kept");
  else v = it->get<float>();
}

void ReadFlag(const nlohmann::json& look, const char* key, bool& v, const std::string& where) {
  auto it = look.find(key);
  if (it == look.end()) return;
  if (!it->is_boolean()) Log::Warning(where + ".look." + key + ": true or false expected; default kept");
  else v = it->get<bool>();
}

// A quad face from four corners.
void Quad(Builder& b, size_t sub, Vec3 a, Vec3 c, Vec3 d, Vec3 e, const Vec3& out, const Color& col) {
  b.Face(sub, {a, c, d, e}, out, col);
}

// An upright panel across x at z facing `out` (+z or -z).
void PanelZ(Builder& b, size_t sub, float z, float x0, float x1, float y0, float y1, float out, const Color& c) {
  Quad(b, sub, {x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {0, 0, out}, c);
}
// A level panel at y over x0..x1, z0..z1 facing `out` (+y or -y).
void PanelY(Builder& b, size_t sub, float y, float x0, float x1, float z0, float z1, float out, const Color& c) {
  Quad(b, sub, {x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, {0, out, 0}, c);
}
// An upright panel along z at x facing `out` (+x or -x).
void PanelX(Builder& b, size_t sub, float x, float z0, float z1, float y0, float y1, float out, const Color& c) {
  Quad(b, sub, {x, y0, z0}, {x, y0, z1}, {x, y1, z1}, {x, y1, z0}, {out, 0, 0}, c);
}

// A box from its corners.
void BoxMinMax(Builder& b, size_t sub, const Vec3& lo, const Vec3& hi, const Color& c) {
  b.Box(sub, (lo + hi) * 0.5f, hi - lo, c);
}

// A ring of n boxes round the z axis (a steering wheel rim, a tyre's tread) is too heavy; this is
// a band of quads between two radii at two depths, facing outward (+1) or inward (-1).
void Band(Builder& b, size_t sub, float r, float z0, float z1, int n, float facing, const Color& c) {
  for (int i = 0; i < n; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
    Vec3 p0(std::cos(a0) * r, std::sin(a0) * r, 0), p1(std::cos(a1) * r, std::sin(a1) * r, 0);
    Vec3 out = Normalized(p0 + p1) * facing;
    Quad(b, sub, p0 + Vec3(0, 0, z0), p1 + Vec3(0, 0, z0), p1 + Vec3(0, 0, z1), p0 + Vec3(0, 0, z1), out, c);
  }
}
// An annulus between radii r0 < r1 in the plane z, facing `facing` along z; `shade` picks the
// colour of each segment.
template <class Shade>
void Annulus(Builder& b, size_t sub, float r0, float r1, float z, int n, float facing, Shade shade) {
  for (int i = 0; i < n; ++i) {
    float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
    Vec3 u0(std::cos(a0), std::sin(a0), 0), u1(std::cos(a1), std::sin(a1), 0);
    Vec3 zz(0, 0, z);
    if (r0 <= 0) b.Face(sub, {zz, u0 * r1 + zz, u1 * r1 + zz}, {0, 0, facing}, shade(i));
    else Quad(b, sub, u0 * r0 + zz, u0 * r1 + zz, u1 * r1 + zz, u1 * r0 + zz, {0, 0, facing}, shade(i));
  }
}

// A wheel: tyre and rim round the z axis (its axle), the same from both sides.
MeshData WheelMesh(float radius, float width) {
  Builder b(1);
  const int n = 20;
  const float hw = width * 0.5f, rimR = radius * 0.66f;
  Band(b, 0, radius, -hw * 0.8f, hw * 0.8f, n, 1, kTyre);
  // Rounded shoulders: a narrower band leaning in at each side.
  for (float s : {-1.0f, 1.0f}) {
    for (int i = 0; i < n; ++i) {
      float a0 = 2 * kPi * static_cast<float>(i) / n, a1 = 2 * kPi * static_cast<float>(i + 1) / n;
      Vec3 u0(std::cos(a0), std::sin(a0), 0), u1(std::cos(a1), std::sin(a1), 0);
      Vec3 o0 = u0 * radius + Vec3(0, 0, s * hw * 0.8f), o1 = u1 * radius + Vec3(0, 0, s * hw * 0.8f);
      Vec3 i0 = u0 * (radius * 0.93f) + Vec3(0, 0, s * hw), i1 = u1 * (radius * 0.93f) + Vec3(0, 0, s * hw);
      Quad(b, 0, o0, o1, i1, i0, Normalized(u0 + u1 + Vec3(0, 0, s)), kTyre);
    }
    Annulus(b, 0, rimR, radius * 0.93f, s * hw, n, s, [](int) { return kTyre; });
    // The rim sits a little inside the sidewall: a dish with five dark holes and a hub.
    const float dish = s * (hw - 0.03f);
    Band(b, 0, rimR, dish, s * hw, n, -1, kRim);
    Annulus(b, 0, rimR * 0.32f, rimR, dish, n, s, [](int i) { return i % 4 == 1 ? kBlack : kRim; });
    Annulus(b, 0, 0, rimR * 0.32f, dish + s * 0.012f, 10, s, [](int) { return kPlastic; });
    Band(b, 0, rimR * 0.32f, dish, dish + s * 0.012f, 10, 1, kPlastic);
  }
  return std::move(b.mesh);
}

// The steering wheel in its own frame: the rim in the x-y plane round the column, seen from -z.
MeshData SteeringWheelMesh() {
  Builder b(1);
  const int n = 18;
  const float t = 0.014f;  // half the rim's thickness
  for (float r : {kRimRadius - t, kRimRadius + t}) Band(b, 0, r, -t, t, n, r > kRimRadius ? 1.0f : -1.0f, kBlack);
  for (float s : {-1.0f, 1.0f})
    Annulus(b, 0, kRimRadius - t, kRimRadius + t, s * t, n, s, [n](int i) {
      return i == n / 4 ? kMarker : kBlack;  // a marker at the top shows the turn
    });
  // Three spokes and the hub.
  b.Box(0, Vec3(-kRimRadius * 0.5f, -0.01f, 0.01f), Vec3(kRimRadius, 0.03f, 0.012f), kPlastic);
  b.Box(0, Vec3(kRimRadius * 0.5f, -0.01f, 0.01f), Vec3(kRimRadius, 0.03f, 0.012f), kPlastic);
  b.Box(0, Vec3(0, -kRimRadius * 0.5f, 0.01f), Vec3(0.03f, kRimRadius, 0.012f), kPlastic);
  b.Box(0, Vec3(0, 0, 0.02f), Vec3(0.08f, 0.07f, 0.04f), kPlastic);
  return std::move(b.mesh);
}

// A gauge needle turning about its frame's z axis, pointing along +y.
MeshData NeedleMesh(float radius) {
  Builder b(1);
  const float w = 0.0025f;
  b.Face(0, {{-w, -radius * 0.15f, 0}, {w, -radius * 0.15f, 0}, {w * 0.4f, radius * 0.85f, 0}, {-w * 0.4f, radius * 0.85f, 0}},
         {0, 0, -1}, kNeedle);
  return std::move(b.mesh);
}

// A telltale or mirror glass: a rectangle in its frame's x-y plane facing `out` along z.
MeshData PlateMesh(float w, float h, float out, const Color& c) {
  Builder b(1);
  PanelZ(b, 0, 0, -w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, out, c);
  return std::move(b.mesh);
}

// A mirror glass: the plate of PlateMesh facing +z, with texture coordinates across it (u along
// +x, v up), so the mirror camera's picture, taken looking along +z, reads as a mirror's.
MeshData MirrorGlassMesh(float w, float h) {
  MeshData m = PlateMesh(w, h, 1, Color(1, 1, 1, 1));
  for (size_t i = 0; i < m.positions.size() && i < m.uvs.size(); ++i)
    m.uvs[i] = Vec2(m.positions[i].x / w + 0.5f, m.positions[i].y / h + 0.5f);
  return m;
}

struct Lamp {
  Vec3 centre;
  Vec3 out;
  float w, h;
};

// Everything the lamps and the moving parts need from the body builder.
struct Layout {
  std::vector<Lamp> head, side, indL, indR, stop, tail, reverse;
  Vec3 mirrorL{0}, mirrorR{0};
  Vec2 mirrorSize{0.1f, 0.16f};
  Vec3 rul{0}, gauges{0};
  float dashZ = 0;
};

class BodyBuilder {
 public:
  explicit BodyBuilder(const CarLook& l) : l_(l), b_(car::kShellSubs) {}

  MeshData Build(Layout& out, MeshData& cabShell) {
    Shell(cabShell);
    Lower();
    if (l_.kind == "pickup") Bed();
    if (l_.kind == "box") CargoBox();
    Bumpers();
    Grille();
    Lamps(out);
    Mirrors(out);
    Interior(out);
    // The tail pipe ends where the smoke comes out, kept inside the body's outline.
    const Vec3 pipe(l_.exhaust.x, std::max(l_.exhaust.y, l_.low + 0.03f), std::max(l_.exhaust.z, RearZ() - 0.03f) + 0.15f);
    b_.Box(kTrim, pipe, Vec3(0.07f, 0.07f, 0.3f), kBlack);
    return std::move(b_.mesh);
  }

 private:
  float FrontZ() const { return l_.nose.x; }
  float RearZ() const { return l_.Rear(); }
  bool IsBox() const { return l_.kind == "box"; }

  void Shell(MeshData& cabShell) {
    car::CabProfile p;
    p.rear = l_.kind == "van" ? RearZ() : l_.cabRear;
    p.front = FrontZ();
    p.bottom = l_.sill;
    p.noseTop = l_.nose.y;
    p.screenZ = l_.screen.x;
    p.screenY = l_.screen.y;
    p.roofZ = l_.roof.x;
    p.roof = l_.roof.y;
    p.halfWidth = l_.width;
    p.belt = l_.screen.y;
    p.bPillar = l_.bPillar;
    p.quarterGlass = l_.quarterGlass;
    p.rearGlass = l_.rearGlass;
    p.stripe = l_.stripe;
    p.frame = 0.05f;
    profile_ = p;
    car::Shell s = car::BuildShell(p, kBlack, kLining, kFloor);
    cabShell = s.outside.mesh;
    b_.Append(s.outside);
    b_.Append(s.lining);
    // The doors: seams at their edges below the window and a handle near the back.
    const float doorFront = std::min(l_.screen.x, FrontZ() - 0.25f), belt = l_.screen.y;
    for (float sx : {-1.0f, 1.0f}) {
      const float x = sx * (l_.width + 0.002f);
      for (float z : {l_.bPillar, doorFront}) PanelX(b_, kTrim, x, z - 0.006f, z + 0.006f, l_.sill + 0.02f, belt, sx, kBlack);
      PanelX(b_, kTrim, x, l_.bPillar + 0.06f, l_.bPillar + 0.2f, belt - 0.09f, belt - 0.06f, sx, kPlastic);
    }
  }

  std::vector<car::Arch> Arches(float z0, float z1) const {
    std::vector<car::Arch> a;
    for (const CarWheel& w : l_.wheels)
      if (w.position.x > 0 && w.position.z > z0 - w.radius && w.position.z < z1 + w.radius)
        a.push_back({w.position.z, w.Centre().y + 0.03f, w.radius + 0.08f});
    return a;
  }

  // Both sides of the lower body from z0 to z1 up to `top`, in bands split by the stripe.
  void Sides(float z0, float z1, float top) {
    const auto arches = Arches(z0, z1);
    std::vector<float> ys{l_.low};
    if (l_.stripe && l_.stripe->x > l_.low && l_.stripe->y < top) ys.insert(ys.end(), {l_.stripe->x, l_.stripe->y});
    ys.push_back(top);
    for (float s : {-1.0f, 1.0f})
      for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const size_t sub = ys.size() == 4 && i == 1 ? kPaint2 : kPaint1;
        car::Skirt(b_, sub, kWhite, kBlack, s * l_.skirt, z0, z1, ys[i], ys[i + 1], i == 0 ? arches : std::vector<car::Arch>{});
      }
    // Liners over the wheels, from the underbody's edge out to the side.
    const float under = Under();
    for (const car::Arch& a : arches)
      for (float s : {-1.0f, 1.0f}) {
        car::Arch c = a;
        car::ArchLiner(b_, kBlack, c, s * under, s * l_.skirt, l_.low);
      }
  }

  float Under() const {
    float inner = l_.skirt;
    for (const CarWheel& w : l_.wheels) inner = std::min(inner, std::abs(w.position.x) - w.width * 0.5f - 0.04f);
    return inner;
  }

  void Lower() {
    const float front = FrontZ(), rear = RearZ();
    const float cabFrom = IsBox() ? l_.cabRear : (l_.kind == "pickup" ? l_.cabRear : rear);
    Sides(cabFrom, front, l_.sill);
    // Where the lower body is wider than the cab, a sill cap.
    if (l_.skirt > l_.width + 0.005f)
      for (float s : {-1.0f, 1.0f}) {
        float x0 = s * l_.width, x1 = s * l_.skirt;
        PanelY(b_, kPaint1, l_.sill, std::min(x0, x1), std::max(x0, x1), cabFrom, front, 1, kWhite);
      }
    const float under = Under();
    PanelY(b_, kTrim, l_.low, -under, under, IsBox() ? l_.cabRear : rear, front, -1, kBlack);
    PanelZ(b_, kPaint1, front, -l_.skirt, l_.skirt, l_.low, l_.sill, 1, kWhite);
    if (!IsBox()) {
      // The back below the cab or the bed's tailgate.
      const float top = l_.kind == "pickup" ? l_.bedTop : l_.sill;
      PanelZ(b_, kPaint1, rear, -l_.skirt, l_.skirt, l_.low, top, -1, kWhite);
      if (l_.kind == "van") {
        // The seam between the two rear doors, over the window too.
        PanelZ(b_, kTrim, rear - 0.004f, -0.01f, 0.01f, l_.low + 0.02f, l_.roof.y - 0.02f, -1, kBlack);
        // The van's lower sides run the whole length; close the edge under the body's back.
        PanelY(b_, kPaint1, l_.sill, -l_.skirt, -l_.width, rear, rear + 0.02f, 1, kWhite);
        PanelY(b_, kPaint1, l_.sill, l_.width, l_.skirt, rear, rear + 0.02f, 1, kWhite);
      }
    }
  }

  void Bed() {
    const float rear = RearZ(), wall = 0.045f, in = l_.skirt - wall, z0 = rear + wall, z1 = l_.cabRear;
    Sides(rear, z1, l_.bedTop);
    PanelY(b_, kTrim, l_.sill, -in, in, z0, z1, 1, kPlastic);  // the bed floor
    for (float s : {-1.0f, 1.0f}) {
      PanelX(b_, kPaint1, s * in, z0, z1, l_.sill, l_.bedTop, -s, kWhite);
      PanelY(b_, kPaint1, l_.bedTop, std::min(s * in, s * l_.skirt), std::max(s * in, s * l_.skirt), rear, z1, 1, kWhite);
    }
    PanelZ(b_, kPaint1, z0, -in, in, l_.sill, l_.bedTop, 1, kWhite);   // inside of the tailgate
    PanelY(b_, kPaint1, l_.bedTop, -in, in, rear, z0, 1, kWhite);      // its top
    // A dark strip where the tailgate meets the sides, and its handle.
    for (float s : {-1.0f, 1.0f}) PanelZ(b_, kTrim, rear - 0.003f, s * in - 0.006f, s * in + 0.006f, l_.sill, l_.bedTop, -1, kBlack);
    PanelZ(b_, kTrim, rear - 0.004f, -0.12f, 0.12f, l_.bedTop - 0.1f, l_.bedTop - 0.06f, -1, kPlastic);
  }

  void CargoBox() {
    const Vec4 bx = l_.box;
    const float w = l_.skirt;
    BoxMinMax(b_, kPaint2, {-w, bx.z, bx.x}, {w, bx.w, bx.y}, kWhite);
    // Corner posts, a bottom rail and the rear doors' seam and bars.
    for (float sx : {-1.0f, 1.0f})
      for (float z : {bx.x, bx.y}) {
        const float zc = z + (z < 0 ? 0.015f : -0.015f);
        b_.Box(kTrim, {sx * (w - 0.01f), (bx.z + bx.w) * 0.5f, zc}, {0.04f, bx.w - bx.z + 0.01f, 0.045f}, kChrome);
      }
    for (float sx : {-1.0f, 1.0f}) b_.Box(kTrim, {sx * (w - 0.005f), bx.z + 0.04f, (bx.x + bx.y) * 0.5f}, {0.02f, 0.08f, bx.y - bx.x}, kPlastic);
    PanelZ(b_, kTrim, bx.x - 0.004f, -0.008f, 0.008f, bx.z + 0.02f, bx.w - 0.02f, -1, kBlack);
    for (float sx : {-1.0f, 1.0f})
      for (float x : {0.25f, 0.8f})
        b_.Box(kTrim, {sx * x, (bx.z + bx.w) * 0.5f, bx.x - 0.012f}, {0.025f, bx.w - bx.z - 0.2f, 0.02f}, kChrome);
    // The chassis under it: two rails, the rear light bar, a fuel tank and mudguards.
    const float rear = RearZ();
    for (float sx : {-1.0f, 1.0f})
      BoxMinMax(b_, kTrim, {sx * 0.45f - 0.06f, l_.low, rear + 0.1f}, {sx * 0.45f + 0.06f, l_.low + 0.2f, l_.cabRear + 0.3f}, kBlack);
    BoxMinMax(b_, kTrim, {-w + 0.04f, l_.low + 0.02f, rear + 0.01f}, {w - 0.04f, bx.z - 0.02f, rear + 0.1f}, kPlastic);
    BoxMinMax(b_, kTrim, {-0.85f, l_.low + 0.02f, -0.6f}, {-0.55f, l_.low + 0.3f, 0.4f}, kRim);
    for (const CarWheel& wh : l_.wheels) {
      if (wh.position.z > l_.cabRear) continue;
      const float sx = wh.position.x > 0 ? 1.0f : -1.0f;
      const float x0 = wh.position.x - sx * (wh.width * 0.5f + 0.03f), x1 = wh.position.x + sx * (wh.width * 0.5f + 0.03f);
      car::Arch a{wh.position.z, wh.Centre().y + 0.03f, wh.radius + 0.05f};
      for (int i = 0; i < 8; ++i) {  // a curved guard over the back half of the wheel's top
        float t0 = kPi * (0.5f + 0.5f * static_cast<float>(i) / 8), t1 = kPi * (0.5f + 0.5f * static_cast<float>(i + 1) / 8);
        Vec3 p0(0, a.y + a.radius * std::sin(t0), a.z + a.radius * std::cos(t0));
        Vec3 p1(0, a.y + a.radius * std::sin(t1), a.z + a.radius * std::cos(t1));
        if (p0.y < l_.low || p1.y < l_.low) continue;
        if (p0.y > bx.z - 0.01f || p1.y > bx.z - 0.01f) {
          p0.y = std::min(p0.y, bx.z - 0.01f);
          p1.y = std::min(p1.y, bx.z - 0.01f);
        }
        Vec3 mid = (p0 + p1) * 0.5f, outward = Normalized(Vec3(0, mid.y - a.y, mid.z - a.z));
        Quad(b_, kTrim, {x0, p0.y, p0.z}, {x0, p1.y, p1.z}, {x1, p1.y, p1.z}, {x1, p0.y, p0.z}, outward, kBlack);
        Quad(b_, kTrim, {x0, p0.y, p0.z}, {x0, p1.y, p1.z}, {x1, p1.y, p1.z}, {x1, p0.y, p0.z}, -outward, kBlack);
      }
    }
  }

  void Bumpers() {
    const size_t sub = IsBox() ? kTrim : kPaint2;
    const Color c = IsBox() ? kPlastic : kWhite;
    const float w = l_.skirt + 0.01f;
    BoxMinMax(b_, sub, {-w, l_.bumper.x, FrontZ() - 0.03f}, {w, l_.bumper.y, FrontZ() + 0.045f}, c);
    if (!IsBox()) BoxMinMax(b_, sub, {-w, l_.bumper.x, RearZ() - 0.045f}, {w, l_.bumper.y, RearZ() + 0.03f}, c);
    // A dark rubbing strip along the front bumper.
    PanelZ(b_, kTrim, FrontZ() + 0.046f, -w + 0.05f, w - 0.05f, (l_.bumper.x * 2 + l_.bumper.y) / 3,
           (l_.bumper.x + l_.bumper.y * 2) / 3, 1, kBlack);
  }

  // The grille between the head lamps.
  void Grille() {
    const float z = FrontZ() + 0.004f;
    const float hx = l_.headLamp.x - l_.headLamp.z * 0.5f - 0.04f;
    float y0 = l_.bumper.y + 0.03f, y1 = IsBox() ? l_.headLamp.y + 0.35f : l_.headLamp.y + l_.headLamp.w * 0.5f;
    if (l_.kind == "van") y0 = l_.headLamp.y - l_.headLamp.w * 0.5f;
    PanelZ(b_, kTrim, z, -hx, hx, y0, y1, 1, kBlack);
    for (int i = 1; i < 4; ++i) {
      float y = y0 + (y1 - y0) * static_cast<float>(i) / 4;
      PanelZ(b_, kTrim, z + 0.003f, -hx + 0.02f, hx - 0.02f, y - 0.008f, y + 0.008f, 1, kChrome);
    }
  }

  void Lamps(Layout& out) {
    const Vec4 h = l_.headLamp, r = l_.rearLamp;
    const float front = FrontZ();
    const float rearZ = IsBox() ? RearZ() + 0.01f : RearZ() - 0.0f;
    for (float s : {-1.0f, 1.0f}) {
      Lamp head{{s * h.x, h.y, front}, {0, 0, 1}, h.z, h.w};
      Lamp ind{{s * (h.x + h.z * 0.5f + 0.075f), h.y, front}, {0, 0, 1}, 0.09f, h.w};
      Lamp side{{s * h.x, h.y - h.w * 0.5f - 0.045f, front}, {0, 0, 1}, h.z * 0.5f, 0.04f};
      // The indicator wraps round the corner: a second lens on the side.
      Lamp repeater{{s * (h.y > l_.sill ? l_.width : l_.skirt), h.y, front - 0.1f}, {s, 0, 0}, 0.12f, h.w * 0.6f};
      Lamp stop{{s * r.x, r.y, rearZ}, {0, 0, -1}, r.z, r.w};
      Lamp rind{{s * r.x, r.y + r.w * 0.5f + 0.055f, rearZ}, {0, 0, -1}, r.z, 0.08f};
      Lamp rev{{s * r.x, r.y - r.w * 0.5f - 0.05f, rearZ}, {0, 0, -1}, r.z, 0.07f};
      if (l_.kind == "box") {  // on the light bar, side by side
        stop.centre = {s * r.x, r.y, rearZ};
        rind.centre = {s * (r.x + r.z + 0.03f), r.y, rearZ};
        rind.h = r.w;
        rev.centre = {s * (r.x - r.z - 0.03f), r.y, rearZ};
        rev.h = r.w;
      }
      out.head.push_back(head);
      out.side.push_back(side);
      (s < 0 ? out.indL : out.indR).insert((s < 0 ? out.indL : out.indR).end(), {ind, repeater, rind});
      out.stop.push_back(stop);
      out.tail.push_back(stop);
      out.reverse.push_back(rev);
      car::LampLens(b_, kTrim, head.centre, head.out, head.w, head.h, kHeadLens, kPlastic, kLensDepth);
      car::LampLens(b_, kTrim, side.centre, side.out, side.w, side.h, kWhiteLens, kPlastic, kLensDepth);
      car::LampLens(b_, kTrim, ind.centre, ind.out, ind.w, ind.h, kAmberLens, kPlastic, kLensDepth);
      car::LampLens(b_, kTrim, repeater.centre, repeater.out, repeater.w, repeater.h, kAmberLens, kPlastic, 0.01f);
      car::LampLens(b_, kTrim, stop.centre, stop.out, stop.w, stop.h, kRedLens, kPlastic, kLensDepth);
      car::LampLens(b_, kTrim, rind.centre, rind.out, rind.w, rind.h, kAmberLens, kPlastic, kLensDepth);
      car::LampLens(b_, kTrim, rev.centre, rev.out, rev.w, rev.h, kWhiteLens, kPlastic, kLensDepth);
    }
  }

  void Mirrors(Layout& out) {
    const Vec3 m = l_.mirror;
    const float w = l_.mirrorSize.x, h = l_.mirrorSize.y, d = 0.06f;
    out.mirrorSize = {w - 0.016f, h - 0.016f};
    for (float s : {-1.0f, 1.0f}) {
      const Vec3 c(s * m.x, m.y, m.z);
      b_.Box(kTrim, c, {w, h, d}, kPlastic);
      PanelZ(b_, kTrim, m.z - d * 0.5f - 0.001f, c.x - w * 0.5f + 0.006f, c.x + w * 0.5f - 0.006f, m.y - h * 0.5f + 0.006f,
             m.y + h * 0.5f - 0.006f, -1, kMirror);
      // The arm from the door to the housing.
      const float x0 = s * (l_.width - 0.01f), x1 = s * (m.x - w * 0.5f);
      b_.Box(kTrim, {(x0 + x1) * 0.5f, m.y - h * 0.3f, m.z + 0.01f}, {std::abs(x1 - x0) + 0.01f, 0.025f, 0.03f}, kPlastic);
      (s < 0 ? out.mirrorL : out.mirrorR) = Vec3(c.x, c.y, m.z - d * 0.5f - 0.004f);
    }
  }

  void Interior(Layout& out) {
    const Vec3 e = l_.eye;
    const float tanDash = std::tan(kDashDown);
    const float dashZ = l_.screen.x - 0.4f;
    const float top = e.y - (dashZ - e.z) * tanDash;
    const float inner = l_.width - 0.035f;
    // The dashboard: a prism across the cab from its rear edge to under the windscreen.
    {
      const float zf = profile_.ScreenAt(l_.screen.y) - 0.03f;
      const float yf = std::min(top, l_.screen.y - 0.02f);
      const float bottom = std::max(l_.sill + 0.05f, top - 0.4f);
      std::vector<Vec2> prof{{dashZ, bottom}, {zf, bottom}, {zf, yf}, {dashZ, top}};
      for (float s : {-1.0f, 1.0f}) {
        std::vector<Vec3> f;
        for (const Vec2& q : prof) f.push_back({s * inner, q.y, q.x});
        b_.Face(kTrim, f, {s, 0, 0}, kDash);
      }
      for (size_t i = 0; i < prof.size(); ++i) {
        const Vec2 a = prof[i], c = prof[(i + 1) % prof.size()];
        Vec2 n(c.y - a.y, -(c.x - a.x));
        const Vec2 mid = (a + c) * 0.5f, centre = (prof[0] + prof[2]) * 0.5f;
        if (glm::dot(n, mid - centre) < 0) n = -n;
        Quad(b_, kTrim, {-inner, a.y, a.x}, {inner, a.y, a.x}, {inner, c.y, c.x}, {-inner, c.y, c.x}, Vec3(0, n.y, n.x), kDash);
      }
    }
    // The gauges on the dashboard's face, beside the steering wheel's top.
    const float gy = top - kGaugeRadius - 0.004f, gz = dashZ - 0.002f;
    out.gauges = Vec3(e.x, gy, gz);
    out.dashZ = dashZ;
    for (float dx : {-kGaugeSpacing, kGaugeSpacing, kFuelGauge}) {
      const float r = dx == kFuelGauge ? kGaugeRadius * 0.75f : kGaugeRadius;
      const Vec3 c(e.x + dx, dx == kFuelGauge ? gy + 0.004f : gy, gz);
      for (int i = 0; i < 16; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / 16, a1 = 2 * kPi * static_cast<float>(i + 1) / 16;
        Vec3 u0(std::cos(a0), std::sin(a0), 0), u1(std::cos(a1), std::sin(a1), 0);
        b_.Face(kTrim, {c, c + u0 * r, c + u1 * r}, {0, 0, -1}, kDial);
        Quad(b_, kTrim, c + u0 * r, c + u0 * (r * 1.2f), c + u1 * (r * 1.2f), c + u1 * r, {0, 0, -1}, kChrome);
      }
    }
    // The steering wheel's place: its rim's top just inside the view's lower edge.
    // (The tilt takes the rim's top a little further away than its centre.)
    const float rz = dashZ - 0.2f, tilt = kRimTilt * kDeg2Rad;
    const float topZ = rz + kRimRadius * std::sin(tilt);
    const float rimTop = e.y - (topZ - e.z) * std::tan(kRimDown);
    out.rul = Vec3(e.x, rimTop - kRimRadius * std::cos(tilt), rz);
    // The column down into the dashboard.
    b_.Box(kTrim, out.rul + Vec3(0, -0.08f, 0.16f), {0.06f, 0.06f, 0.3f}, kPlastic, Vec3(-35, 0, 0));
    // Seats: cushion and back for the driver and the passenger.
    for (float s : {-1.0f, 1.0f}) {
      const float x = s * std::abs(e.x);
      const float cushion = std::max(l_.sill + 0.25f, e.y - 0.78f);
      b_.Box(kTrim, {x, cushion - 0.07f, e.z - 0.05f}, {0.48f, 0.14f, 0.5f}, kSeat);
      b_.Box(kTrim, {x, cushion + 0.32f, e.z - 0.33f}, {0.48f, 0.64f, 0.12f}, kSeat, Vec3(-12, 0, 0));
      b_.Box(kTrim, {x, cushion - 0.17f, e.z - 0.05f}, {0.4f, 0.2f, 0.4f}, kPlastic);
      // Armrests on the doors.
      b_.Box(kTrim, {s * (inner - 0.03f), cushion + 0.18f, e.z + 0.25f}, {0.06f, 0.05f, 0.45f}, kPlastic);
    }
  }

  const CarLook& l_;
  Builder b_;
  car::CabProfile profile_;
};

CarPart Part(const CarLook& l, const std::string& part, std::vector<std::string> objects,
             std::vector<std::string> materials, MeshData mesh, bool shadows, float cull = 0) {
  CarPart p;
  p.file = "meshes/cars/" + l.name + "_" + part + ".mesh";
  p.objects = std::move(objects);
  p.materials = std::move(materials);
  p.castShadows = shadows;
  p.cullDistance = cull;
  p.mesh = std::move(mesh);
  return p;
}

MeshData Glows(const std::vector<std::vector<Lamp>>& groups) {
  Builder b(groups.size());
  for (size_t g = 0; g < groups.size(); ++g)
    for (const Lamp& lamp : groups[g]) car::LampGlow(b, g, lamp.centre, lamp.out, lamp.w, lamp.h, kLensDepth);
  return std::move(b.mesh);
}

std::string CarsMat(const std::string& name) { return "materials/cars/" + name + ".json"; }

}  // namespace

Vec3 CarLook::ColliderMin() const {
  return glm::min(bodyCenter - bodySize * 0.5f, cabCenter - cabSize * 0.5f);
}
Vec3 CarLook::ColliderMax() const {
  return glm::max(bodyCenter + bodySize * 0.5f, cabCenter + cabSize * 0.5f);
}

std::optional<CarLook> LoadCarLook(const std::string& carFile) {
  files::JsonFileError why;
  auto doc = files::ReadJson(carFile, &why);
  if (!doc || !doc->is_object()) {
    Log::Error(carFile + ": cannot read the car file; no meshes for this car");
    return std::nullopt;
  }
  CarLook l;
  l.name = doc->value("name", std::string());
  const nlohmann::json body = doc->value("body", nlohmann::json::object());
  if (!body.is_object() || !body.contains("size") || !doc->contains("wheels") || !(*doc)["wheels"].is_array()) {
    Log::Error(carFile + ": the car file needs a body and wheels; no meshes for this car");
    return std::nullopt;
  }
  l.bodySize = V3(body.value("size", nlohmann::json()), l.bodySize);
  l.bodyCenter = V3(body.value("center", nlohmann::json()), l.bodyCenter);
  l.cabSize = V3(body.value("cab", nlohmann::json()), l.cabSize);
  l.cabCenter = V3(body.value("cabCenter", nlohmann::json()), l.cabCenter);
  l.exhaust = V3(body.value("exhaust", nlohmann::json()), l.exhaust);
  const nlohmann::json cam = doc->value("camera", nlohmann::json::object());
  if (cam.is_object()) l.eye = V3(cam.value("camcar4", nlohmann::json()), l.eye);
  CarWheel base;
  const nlohmann::json wd = doc->value("wheelDefaults", nlohmann::json::object());
  auto readWheel = [](const nlohmann::json& j, CarWheel& w) {
    if (!j.is_object()) return;
    w.radius = j.value("radius", w.radius);
    w.width = j.value("width", w.width);
    w.suspension = j.value("suspensionDistance", w.suspension);
    w.position = V3(j.value("position", nlohmann::json()), w.position);
    w.name = j.value("name", w.name);
  };
  readWheel(wd, base);
  for (const auto& j : (*doc)["wheels"]) {
    CarWheel w = base;
    readWheel(j, w);
    if (!w.name.empty()) l.wheels.push_back(w);
  }
  if (l.wheels.empty()) {
    Log::Error(carFile + ": the car file has no named wheels; no meshes for this car");
    return std::nullopt;
  }
  const nlohmann::json look = doc->value("look", nlohmann::json::object());
  if (!look.is_object()) {
    Log::Warning(carFile + ": \"look\" is not an object; the default look is used");
    return l;
  }
  const std::string where = carFile;
  if (auto k = look.find("kind"); k != look.end()) {
    if (k->is_string() && (*k == "pickup" || *k == "van" || *k == "box")) l.kind = k->get<std::string>();
    else Log::Warning(where + ".look.kind: \"pickup\", \"van\" or \"box\" expected; \"pickup\" used");
  }
  ReadNum(look, "width", l.width, where);
  ReadNum(look, "skirt", l.skirt, where);
  ReadNum(look, "low", l.low, where);
  ReadNum(look, "sill", l.sill, where);
  ReadVec(look, "nose", l.nose, where);
  ReadVec(look, "screen", l.screen, where);
  ReadVec(look, "roof", l.roof, where);
  ReadNum(look, "cabRear", l.cabRear, where);
  ReadNum(look, "bPillar", l.bPillar, where);
  ReadFlag(look, "quarterGlass", l.quarterGlass, where);
  ReadFlag(look, "rearGlass", l.rearGlass, where);
  if (look.contains("stripe")) {
    Vec2 s(0);
    ReadVec(look, "stripe", s, where);
    if (s.y > s.x) l.stripe = s;
  }
  ReadNum(look, "bedTop", l.bedTop, where);
  ReadVec(look, "box", l.box, where);
  ReadVec(look, "bumper", l.bumper, where);
  ReadVec(look, "headLamp", l.headLamp, where);
  ReadVec(look, "rearLamp", l.rearLamp, where);
  ReadVec(look, "mirror", l.mirror, where);
  ReadVec(look, "mirrorSize", l.mirrorSize, where);
  return l;
}

const CarPart* CarMeshes::Part(const std::string& object) const {
  for (const CarPart& p : parts)
    if (std::find(p.objects.begin(), p.objects.end(), object) != p.objects.end()) return &p;
  return nullptr;
}

const CarMount* CarMeshes::Mount(const std::string& object) const {
  for (const CarMount& m : mounts)
    if (m.object == object) return &m;
  return nullptr;
}

CarMeshes BuildCarMeshes(const CarLook& l) {
  CarMeshes car;
  Layout lay;
  MeshData body = BodyBuilder(l).Build(lay, car.cabShell);
  car.parts.push_back(Part(l, "body", {"."}, {kBody1, kBody2, kTrimMat, kGlassMat}, std::move(body), true));

  // One wheel mesh per size.
  std::map<std::pair<float, float>, std::vector<std::string>> sizes;
  for (const CarWheel& w : l.wheels) sizes[{w.radius, w.width}].push_back(w.name + "/model");
  int n = 0;
  for (auto& [size, objects] : sizes)
    car.parts.push_back(Part(l, n++ == 0 ? "wheel" : "wheel" + std::to_string(n - 1), objects, {kTrimMat},
                             WheelMesh(size.first, size.second), true));

  car.parts.push_back(Part(l, "rul", {"cab/rul"}, {kTrimMat}, SteeringWheelMesh(), false, kInteriorCull));
  car.parts.push_back(Part(l, "needle", {"cab/pribSp", "cab/pribTh"}, {kTrimMat}, NeedleMesh(kGaugeRadius), false, kInteriorCull));
  car.parts.push_back(Part(l, "needle_small", {"cab/pribBnz"}, {kTrimMat}, NeedleMesh(kGaugeRadius * 0.75f), false, kInteriorCull));
  car.parts.push_back(Part(l, "telltale_red", {"cab/ruchn_lamp", "cab/hp_lamp"}, {CarsMat("lamp_red")},
                           PlateMesh(0.012f, 0.012f, -1, kWhite), false, kInteriorCull));
  car.parts.push_back(Part(l, "telltale_amber", {"cab/bnz_lamp"}, {CarsMat("lamp_amber")}, PlateMesh(0.012f, 0.012f, -1, kWhite),
                           false, kInteriorCull));
  // Mirror glass: each mirror camera's own (facing back along its frame's +z, the camera looking
  // back), and the plain pair on the root.
  car.parts.push_back(Part(l, "mirror", {"camL", "camR"}, {kMirrorMat}, MirrorGlassMesh(lay.mirrorSize.x, lay.mirrorSize.y),
                           false));
  {
    Builder b(1);
    for (const Vec3& m : {lay.mirrorL, lay.mirrorR})
      PanelZ(b, 0, m.z, m.x - lay.mirrorSize.x * 0.5f, m.x + lay.mirrorSize.x * 0.5f, m.y - lay.mirrorSize.y * 0.5f,
             m.y + lay.mirrorSize.y * 0.5f, -1, kWhite);
    car.parts.push_back(Part(l, "otrazh", {"otrazh"}, {kMirrorMat}, std::move(b.mesh), false, kMirrorCull));
  }
  // Lit lamps (the unlit lenses are part of the body).
  car.parts.push_back(Part(l, "head", {"svet_blizh", "svet_daln"}, {CarsMat("lamp_head")}, Glows({lay.head}), false));
  car.parts.push_back(Part(l, "head_dim", {"svet_only_gabarit"}, {CarsMat("lamp_side")}, Glows({lay.head}), false));
  car.parts.push_back(Part(l, "side", {"svet_gabarit"}, {CarsMat("lamp_side"), CarsMat("lamp_tail")},
                           Glows({lay.side, lay.tail}), false));
  car.parts.push_back(Part(l, "povorL", {"povorL"}, {CarsMat("lamp_amber")}, Glows({lay.indL}), false));
  car.parts.push_back(Part(l, "povorR", {"povorR"}, {CarsMat("lamp_amber")}, Glows({lay.indR}), false));
  car.parts.push_back(Part(l, "stop", {"stop"}, {CarsMat("lamp_red")}, Glows({lay.stop}), false));
  car.parts.push_back(Part(l, "zad", {"zad"}, {CarsMat("lamp_reverse")}, Glows({lay.reverse}), false));

  const Vec3 g = lay.gauges;
  car.mounts = {
      {"cab/rul", lay.rul, {kRimTilt, 0, 0}},
      {"cab/pribSp", g + Vec3(-kGaugeSpacing, 0, -0.003f), {0, 0, 120}},
      {"cab/pribTh", g + Vec3(kGaugeSpacing, 0, -0.003f), {0, 0, 120}},
      {"cab/pribBnz", g + Vec3(kFuelGauge, 0.004f, -0.003f), {0, 0, 120}},
      {"cab/ruchn_lamp", g + Vec3(-0.02f, 0.01f, -0.003f), {0, 0, 0}},
      {"cab/hp_lamp", g + Vec3(0.02f, 0.01f, -0.003f), {0, 0, 0}},
      {"cab/bnz_lamp", g + Vec3(kFuelGauge, -0.02f, -0.003f), {0, 0, 0}},
      {"camL", lay.mirrorL, {0, 180, 0}},
      {"camR", lay.mirrorR, {0, 180, 0}},
      {"beam", Vec3(0, l.headLamp.y, l.nose.x + 0.2f), {0, 0, 0}},
  };
  return car;
}

ojson CarLookJson(const CarMeshes& car) {
  ojson parts = ojson::array();
  for (const CarPart& p : car.parts) {
    ojson j;
    j["objects"] = p.objects;
    j["mesh"] = p.file;
    j["materials"] = p.materials;
    j["castShadows"] = p.castShadows;
    j["cullDistance"] = Round3(p.cullDistance);
    parts.push_back(j);
  }
  ojson mounts = ojson::object();
  for (const CarMount& m : car.mounts) mounts[m.object] = {{"position", J(m.position)}, {"rotation", J(m.rotation)}};
  return {{"parts", parts}, {"mounts", mounts}};
}

void AddCarMeshes(Content& out, const std::string& carsFolder) {
  auto color = [](const Color& c) { return ojson::array({Round3(c.r), Round3(c.g), Round3(c.b), Round3(c.a)}); };
  auto emissive = [&](const char* name, const Color& c) {
    out.PutJson(CarsMat(name), {{"shader", "emissive"}, {"color", color(c)}, {"colors", {{"_TintColor", color(c)}}}});
  };
  // The shared paint; the garage's paint picker and network play recolour these.
  // The paint: car 0's default colours until the paint picker sets them; it reflects the car's
  // surroundings (the reflection cube map fills "_Cube").
  auto paint = [&](const Color& c) {
    return ojson{{"shader", "standard"}, {"color", color(c)}, {"floats", {{"_Reflectivity", 0.3}}},
                 {"textures", {{"_Cube", ""}}}};
  };
  out.PutJson(kBody1, paint(Color(0, 0.5213999f, 0.7794118f, 1)));
  out.PutJson(kBody2, paint(Color(0.7647059f, 0.7647059f, 0.7647059f, 1)));
  out.PutJson(kTrimMat, {{"shader", "standard"}, {"color", color(kWhite)}});
  out.PutJson(kGlassMat, {{"shader", "transparent"}, {"color", color(Color(0.42f, 0.52f, 0.6f, 0.3f))}});
  out.PutJson(kMirrorMat, {{"shader", "standard"}, {"color", color(Color(0.72f, 0.8f, 0.88f, 1))}});
  emissive("lamp_head", Color(1, 0.97f, 0.85f, 1));
  emissive("lamp_side", Color(1, 0.85f, 0.6f, 1));
  emissive("lamp_amber", Color(1, 0.55f, 0, 1));
  emissive("lamp_red", Color(1, 0.05f, 0.03f, 1));
  emissive("lamp_tail", Color(0.6f, 0.03f, 0.02f, 1));
  emissive("lamp_reverse", Color(0.95f, 0.95f, 1, 1));
  for (int i = 0;; ++i) {
    const std::string file = files::Join(carsFolder, "car" + std::to_string(i) + ".json");
    if (!files::Exists(file)) break;
    auto look = LoadCarLook(file);
    if (!look) continue;
    if (look->name.empty()) look->name = "car" + std::to_string(i);
    CarMeshes car = BuildCarMeshes(*look);
    for (const CarPart& p : car.parts) out.Put(p.file, p.mesh.Serialize());
    out.PutJson("cars/" + look->name + "_look.json", CarLookJson(car));
  }
}

}  // namespace rh::world
