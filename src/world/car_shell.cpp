/*
 * Turns a cab's side profile, plus panels, wheel arches and lamps, into flat-shaded triangles.
 * Profile points are Vec2 with z first and y second; the cab's width along x is added when faces
 * are made. BuildShell cuts the profile into faces, collects them in one list and emits that list
 * twice, as the outside and as the inward-facing lining. Triangles enter a mesh through
 * Builder::Face, which fixes the winding, while Append joins finished builders. Face indexes the
 * sub-mesh list without growing it, so the slot must exist before a face is added.
 */
#include "world/car_shell.h"

#include <algorithm>
#include <cmath>

namespace rh::world::car {

namespace {

// The sum of the corner cross products points along the polygon's normal, its sign follows the
// winding, and its length is twice the area: a unit square gives 2.
Vec3 Newell(const std::vector<Vec3>& p) {
  Vec3 n(0);
  for (size_t i = 0; i < p.size(); ++i) n += glm::cross(p[i], p[(i + 1) % p.size()]);
  return n;
}

Vec4 C4(const Color& c) { return Vec4(c.r, c.g, c.b, c.a); }

// A vector too short to have a direction gives zero instead of a division by zero.
Vec2 Normalized2(const Vec2& v) {
  float l = glm::length(v);
  return l > 1e-9f ? v / l : Vec2(0);
}

// Sutherland-Hodgman against one half-plane of (z, y): keeps axis value >= v (above) or <= v.
std::vector<Vec2> Clip(const std::vector<Vec2>& poly, int axis, float v, bool above) {
  std::vector<Vec2> out;
  auto inside = [&](const Vec2& q) { return above ? q[axis] >= v : q[axis] <= v; };
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vec2 &a = poly[i], &b = poly[(i + 1) % poly.size()];
    bool ia = inside(a), ib = inside(b);
    if (ia) out.push_back(a);
    if (ia != ib) {
      // The two ends lie on different sides here, so the divisor cannot be zero. With a at 0, b at
      // 4 and v at 1, t is 0.25.
      float t = (v - a[axis]) / (b[axis] - a[axis]);
      out.push_back(a + (b - a) * t);
    }
  }
  return out;
}

// Signed area: positive when the points run counter-clockwise. Inset relies on the sign,
// BuildShell only on the size.
float Area(const std::vector<Vec2>& p) {
  float a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 &u = p[i], &w = p[(i + 1) % p.size()];
    a += u.x * w.y - w.x * u.y;
  }
  return a * 0.5f;
}

// Moves each edge of a convex planar polygon `w` inwards (within its plane); empty when the
// polygon is too small for it.
std::vector<Vec3> Inset(const std::vector<Vec3>& p, float w) {
  const size_t n = p.size();
  Vec3 normal = Normalized(Newell(p));
  // The work is done in flat coordinates with p[0] as origin and the first edge as u, then mapped
  // back, so the result stays in the polygon's plane. The first two points must differ.
  Vec3 u = Normalized(p[1] - p[0]), v = glm::cross(normal, u);
  std::vector<Vec2> q;
  for (const Vec3& x : p) q.push_back(Vec2(glm::dot(x - p[0], u), glm::dot(x - p[0], v)));
  const float sign = Area(q) > 0 ? 1.0f : -1.0f;  // counter-clockwise: inwards is to the left
  std::vector<Vec2> out(n);
  for (size_t i = 0; i < n; ++i) {
    // Corner i is where the arriving edge (a0 to a1) and the leaving edge (a1 to b1) cross after
    // both are shifted inwards by w. For a square corner at (0, 0) and w 0.1, the new corner is
    // (0.1, 0.1).
    const Vec2 &a0 = q[(i + n - 1) % n], &a1 = q[i], &b1 = q[(i + 1) % n];
    Vec2 da = Normalized2(a1 - a0), db = Normalized2(b1 - a1);
    Vec2 na = Vec2(-da.y, da.x) * sign, nb = Vec2(-db.y, db.x) * sign;
    Vec2 pa = a0 + na * w, pb = a1 + nb * w;
    float cross = da.x * db.y - da.y * db.x;
    // Edges in line with each other have no single crossing point, and dividing by the tiny cross
    // product would throw the corner far away, so it is just shifted.
    if (std::abs(cross) < 1e-5f) {
      out[i] = a1 + nb * w;
    } else {
      Vec2 d = pb - pa;
      float t = (d.x * db.y - d.y * db.x) / cross;
      out[i] = pa + da * t;
    }
  }
  // A negative area means that opposite edges have passed each other: a 1 by 0.1 strip with w 0.06
  // would become 0.88 by -0.02.
  if (Area(out) * sign < 1e-4f) return {};
  // Each inner corner must stay on the inner side of every outer edge.
  for (size_t i = 0; i < n; ++i) {
    Vec2 d = q[(i + 1) % n] - q[i];
    for (const Vec2& x : out) {
      Vec2 r = x - q[i];
      // The cross product is the corner's distance from the edge times the edge's length, so a
      // corner closer than half of w rejects the inset.
      if ((d.x * r.y - d.y * r.x) * sign < w * glm::length(d) * 0.5f) return {};
    }
  }
  std::vector<Vec3> res;
  for (const Vec2& x : out) res.push_back(p[0] + u * x.x + v * x.y);
  return res;
}

// A face kept until the whole list is known, so that the outside and the lining are made from the
// same corners. `outward` is a unit vector, which the floor test in BuildShell counts on.
struct ShellFace {
  std::vector<Vec3> p;
  Vec3 outward{0};
  size_t sub = kPaint1;
  Color colour{1, 1, 1, 1};
};

// A face, or a frame round a pane of glass when `frame` > 0 and the face is big enough.
void Framed(std::vector<ShellFace>& faces, const std::vector<Vec3>& p, const Vec3& outward, size_t sub,
            const Color& c, float frame) {
  std::vector<Vec3> inner = frame > 0 ? Inset(p, frame) : std::vector<Vec3>{};
  if (inner.empty()) {
    faces.push_back({p, outward, sub, c});
    return;
  }
  for (size_t i = 0; i < p.size(); ++i) {
    size_t j = (i + 1) % p.size();
    // Inset keeps the number and order of corners, so inner[i] belongs to p[i] and each edge gets
    // one quad of frame.
    faces.push_back({{p[i], p[j], inner[j], inner[i]}, outward, sub, c});
  }
  faces.push_back({inner, outward, kGlass, Color(1, 1, 1, 1)});
}

}  // namespace

// Adds a flat polygon facing `outward`, which only has to point to the right side because just the
// sign of its dot product is used. Callers may therefore list corners in either direction. Faces
// without area are dropped.
void Builder::Face(size_t sub, std::vector<Vec3> p, const Vec3& outward, const Color& c) {
  if (p.size() < 3) return;
  Vec3 n = Newell(p);
  float len = glm::length(n);
  if (len < 1e-9f) return;
  n /= len;
  if (glm::dot(n, outward) < 0) {
    std::reverse(p.begin(), p.end());
    n = -n;
  }
  // Vertices are not shared between faces, so each face keeps its own normal and edges stay sharp.
  const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
  for (const Vec3& x : p) {
    mesh.positions.push_back(x);
    mesh.normals.push_back(n);
    mesh.uvs.push_back(Vec2(0));
    mesh.colors.push_back(C4(c));
  }
  auto& s = mesh.submeshes[sub];
  // A fan from the first corner: four corners give (0, 1, 2) and (0, 2, 3). This suits convex
  // polygons.
  for (uint32_t i = 1; i + 1 < p.size(); ++i) s.insert(s.end(), {base, base + i, base + i + 1});
}

void Builder::Box(size_t sub, const Vec3& centre, const Vec3& size, const Color& c, const Vec3& turn) {
  const Quat q = EulerToQuat(turn);
  const Vec3 h = size * 0.5f;
  auto at = [&](float x, float y, float z) { return centre + q * Vec3(x * h.x, y * h.y, z * h.z); };
  for (int axis = 0; axis < 3; ++axis)
    for (float s : {-1.0f, 1.0f}) {
      std::vector<Vec3> f;
      const float uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (auto& k : uv) {
        // The corner runs over -1 to 1 on the two axes that follow `axis` cyclically, and `at`
        // scales it by the half size, turns it and moves it to the centre.
        float a[3];
        a[axis] = s;
        a[(axis + 1) % 3] = k[0];
        a[(axis + 2) % 3] = k[1];
        f.push_back(at(a[0], a[1], a[2]));
      }
      Vec3 out(0);
      out[axis] = s;
      Face(sub, f, q * out, c);
    }
}

void Builder::Append(const Builder& o) {
  // Taken before the vertices are added, because the other mesh's indices must shift by the old
  // vertex count. Sub-mesh numbers are kept.
  const uint32_t base = static_cast<uint32_t>(mesh.positions.size());
  mesh.positions.insert(mesh.positions.end(), o.mesh.positions.begin(), o.mesh.positions.end());
  mesh.normals.insert(mesh.normals.end(), o.mesh.normals.begin(), o.mesh.normals.end());
  mesh.uvs.insert(mesh.uvs.end(), o.mesh.uvs.begin(), o.mesh.uvs.end());
  mesh.colors.insert(mesh.colors.end(), o.mesh.colors.begin(), o.mesh.colors.end());
  if (mesh.submeshes.size() < o.mesh.submeshes.size()) mesh.submeshes.resize(o.mesh.submeshes.size());
  for (size_t s = 0; s < o.mesh.submeshes.size(); ++s)
    for (uint32_t i : o.mesh.submeshes[s]) mesh.submeshes[s].push_back(base + i);
}

// The windscreen's z at height y, on the straight line from its base to the roof. From (2.0, 1.47)
// to (1.55, 2.3), y 1.885 is halfway and gives 1.775. Heights outside the screen extend the line;
// a screen without height returns its base.
float CabProfile::ScreenAt(float y) const {
  if (roof <= screenY) return screenZ;
  return screenZ + (roofZ - screenZ) * (y - screenY) / (roof - screenY);
}

Shell BuildShell(const CabProfile& p, const Color& trimOutside, const Color& lining, const Color& floor) {
  // The profile with the edge each point starts: 0 bottom, 1 front, 2 bonnet, 3 windscreen,
  // 4 roof, 5 back.
  std::vector<std::pair<Vec2, int>> outline;
  const Vec2 pts[6] = {{p.rear, p.bottom}, {p.front, p.bottom}, {p.front, p.noseTop},
                       {p.screenZ, p.screenY}, {p.roofZ, p.roof}, {p.rear, p.roof}};
  // Points that coincide with the next are skipped, but the others keep their edge number. If the
  // nose top meets the windscreen base, edge 2 vanishes and the windscreen is still edge 3.
  for (int i = 0; i < 6; ++i)
    if (glm::length(pts[i] - pts[(i + 1) % 6]) > 1e-4f) outline.push_back({pts[i], i});
  std::vector<Vec2> poly;
  for (auto& [q, e] : outline) poly.push_back(q);

  // Cuts: the belt line and the stripe across, the door's rear edge upright.
  std::vector<float> ys{p.bottom, p.roof}, zs{p.rear, p.front};
  // Cuts within a centimetre of the bottom or roof are left out, as they would make sliver faces.
  auto cutY = [&](float y) { if (y > p.bottom + 0.01f && y < p.roof - 0.01f) ys.push_back(y); };
  cutY(p.belt);
  if (p.stripe) cutY(p.stripe->x), cutY(p.stripe->y);
  if (p.bPillar > p.rear + 0.05f && p.bPillar < p.roofZ - 0.05f) zs.push_back(p.bPillar);
  std::sort(ys.begin(), ys.end());
  std::sort(zs.begin(), zs.end());

  // Every point a face corner may take, so that neighbouring faces meet at the same numbers.
  std::vector<Vec2> canon = poly;
  // Adds the points where cut lines cross the outline. Edges parallel to a cut are skipped, and so
  // are crossings at an edge's ends, whose corners are already listed.
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vec2 &a = poly[i], &b = poly[(i + 1) % poly.size()];
    for (int axis = 0; axis < 2; ++axis)
      for (float v : axis == 0 ? zs : ys) {
        float d = b[axis] - a[axis];
        if (std::abs(d) < 1e-6f) continue;
        float t = (v - a[axis]) / d;
        if (t > 1e-4f && t < 1 - 1e-4f) canon.push_back(a + (b - a) * t);
      }
  }
  for (float z : zs)
    for (float y : ys) canon.push_back(Vec2(z, y));
  // The first match within 0.2 mm wins, and the outline's own corners come first in the list.
  auto snap = [&](Vec2 q) {
    for (const Vec2& c : canon)
      if (glm::length(c - q) < 2e-4f) return c;
    return q;
  };

  const Color white(1, 1, 1, 1);
  // The second colour needs the whole height range to lie inside the stripe. The stripe's edges
  // are cuts, so with a stripe from 1.0 to 1.2 the cell between them gets it and the cell below
  // does not.
  auto paint = [&](float y0, float y1) {
    return p.stripe && y0 >= p.stripe->x - 1e-4f && y1 <= p.stripe->y + 1e-4f ? kPaint2 : kPaint1;
  };
  std::vector<ShellFace> faces;
  // Sides: the profile cut into cells; windows above the belt.
  for (size_t i = 0; i + 1 < zs.size(); ++i)
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
      std::vector<Vec2> c = Clip(Clip(Clip(Clip(poly, 0, zs[i], true), 0, zs[i + 1], false), 1, ys[j], true), 1,
                                 ys[j + 1], false);
      std::vector<Vec2> cell;
      for (Vec2 q : c) {
        // Snapping can merge corners, so repeats are removed here and between last and first
        // below; Inset needs edges with a length.
        q = snap(q);
        if (cell.empty() || glm::length(cell.back() - q) > 1e-6f) cell.push_back(q);
      }
      while (cell.size() > 1 && glm::length(cell.front() - cell.back()) < 1e-6f) cell.pop_back();
      // Cells that fall outside the profile, such as those ahead of a sloping windscreen, end up
      // empty here.
      if (cell.size() < 3 || std::abs(Area(cell)) < 1e-6f) continue;
      const bool upper = ys[j] >= p.belt - 1e-4f;
      const bool door = (zs[i] + zs[i + 1]) * 0.5f >= p.bPillar;
      const bool glass = upper && (door || p.quarterGlass);
      for (float side : {-1.0f, 1.0f}) {
        std::vector<Vec3> f;
        for (const Vec2& q : cell) f.push_back(Vec3(side * p.halfWidth, q.y, q.x));
        Framed(faces, f, Vec3(side, 0, 0), paint(ys[j], ys[j + 1]), white, glass ? p.frame : 0);
      }
    }
  // Round the profile: each stretch between corners and cut points is a face across the cab.
  Vec2 centre(0);
  for (const Vec2& q : poly) centre += q;
  centre /= static_cast<float>(poly.size());
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vec2 a = outline[i].first, b = outline[(i + 1) % outline.size()].first;
    const int edge = outline[i].second;
    // Collects the known points lying on this edge, ordered by their fraction t along it. The
    // faces across the cab then break at the same points as the side cells, leaving no gaps at the
    // seams.
    std::vector<std::pair<float, Vec2>> on{{0.0f, a}, {1.0f, b}};
    Vec2 d = b - a;
    for (const Vec2& c : canon) {
      float t = glm::dot(c - a, d) / glm::dot(d, d);
      Vec2 off = c - (a + d * t);
      if (t > 1e-4f && t < 1 - 1e-4f && glm::length(off) < 1e-5f) on.push_back({t, c});
    }
    std::sort(on.begin(), on.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (size_t k = 0; k + 1 < on.size(); ++k) {
      Vec2 s0 = on[k].second, s1 = on[k + 1].second;
      if (glm::length(s1 - s0) < 1e-6f) continue;
      // The perpendicular is flipped if it points towards the average of the profile's corners, so
      // it faces out of the cab.
      Vec2 mid = (s0 + s1) * 0.5f, n(s1.y - s0.y, -(s1.x - s0.x));
      if (glm::dot(n, mid - centre) < 0) n = -n;
      const Vec3 out = Normalized(Vec3(0, n.y, n.x));
      const float hw = p.halfWidth;
      std::vector<Vec3> f{{-hw, s0.y, s0.x}, {hw, s0.y, s0.x}, {hw, s1.y, s1.x}, {-hw, s1.y, s1.x}};
      const float y0 = std::min(s0.y, s1.y), y1 = std::max(s0.y, s1.y);
      if (edge == 0) faces.push_back({f, out, kTrim, trimOutside});
      else if (edge == 3) Framed(faces, f, out, kPaint1, white, p.frame);
      else if (edge == 5 && y0 >= p.belt - 1e-4f && p.rearGlass) Framed(faces, f, out, kPaint1, white, p.frame * 1.4f);
      else faces.push_back({f, out, paint(y0, y1), white});
    }
  }

  Shell shell;
  for (const ShellFace& f : faces) shell.outside.Face(f.sub, f.p, f.outward, f.colour);
  // The lining: the same faces squeezed a few centimetres towards the middle, facing in.
  const float t = 0.03f;
  const Vec2 mid((p.rear + p.front) * 0.5f, (p.bottom + p.roof) * 0.5f);
  // Scaling about the middle moves the outermost faces in by t and keeps shared corners shared. A
  // 2 m long cab gets 0.97, so an end 1 m from the middle moves to 0.97 m. The profile must have
  // length and height, or this divides by zero.
  const Vec2 scale(1 - 2 * t / (p.front - p.rear), 1 - 2 * t / (p.roof - p.bottom));
  const float sx = (p.halfWidth - t) / p.halfWidth;
  for (const ShellFace& f : faces) {
    std::vector<Vec3> q;
    for (const Vec3& x : f.p)
      q.push_back(Vec3(x.x * sx, mid.y + (x.y - mid.y) * scale.y, mid.x + (x.z - mid.x) * scale.x));
    const bool glass = f.sub == kGlass;
    const Color c = glass ? white : (f.outward.y < -0.5f ? floor : lining);
    shell.lining.Face(glass ? kGlass : kTrim, q, -f.outward, c);
  }
  return shell;
}

// A side panel at `x` whose lower edge rises round the wheel arches. Each strip is added twice,
// facing out in `c` and facing in with `inner`.
void Skirt(Builder& b, size_t sub, const Color& c, const Color& inner, float x, float z0, float z1, float y0,
           float y1, const std::vector<Arch>& arches) {
  std::vector<float> zs{z0, z1};
  for (const Arch& a : arches)
    for (int i = 0; i <= 12; ++i) {
      // Thirteen cuts in twelve equal steps across the arch; radius 0.48 gives one every 0.08 m.
      float z = a.z - a.radius + 2 * a.radius * static_cast<float>(i) / 12;
      if (z > z0 && z < z1) zs.push_back(z);
    }
  std::sort(zs.begin(), zs.end());
  zs.erase(std::unique(zs.begin(), zs.end(), [](float u, float v) { return std::abs(u - v) < 1e-4f; }), zs.end());
  auto bottom = [&](float z) {
    float y = y0;
    for (const Arch& a : arches) {
      float dz = z - a.z;
      // The height of the arch's circle at this z: centre height 0.4, radius 0.5 and dz 0.3 give
      // 0.8. Where arches overlap the higher one counts, and the cap below leaves the panel at
      // least 2 cm tall.
      if (std::abs(dz) < a.radius) y = std::max(y, a.y + std::sqrt(a.radius * a.radius - dz * dz));
    }
    return std::min(y, y1 - 0.02f);
  };
  const Vec3 out(x > 0 ? 1.0f : -1.0f, 0, 0);
  for (size_t i = 0; i + 1 < zs.size(); ++i) {
    float za = zs[i], zb = zs[i + 1];
    std::vector<Vec3> f{{x, bottom(za), za}, {x, bottom(zb), zb}, {x, y1, zb}, {x, y1, za}};
    b.Face(sub, f, out, c);
    b.Face(kTrim, f, -out, inner);
  }
}

// The tunnel over a wheel, from x0 to x1: twelve flat strips of 15 degrees each, facing the arch's
// centre line.
void ArchLiner(Builder& b, const Color& c, const Arch& a, float x0, float x1, float yMin) {
  const int n = 12;
  for (int i = 0; i < n; ++i) {
    float t0 = kPi * static_cast<float>(i) / n, t1 = kPi * static_cast<float>(i + 1) / n;
    Vec2 p0(a.z + a.radius * std::cos(t0), a.y + a.radius * std::sin(t0));
    Vec2 p1(a.z + a.radius * std::cos(t1), a.y + a.radius * std::sin(t1));
    // A strip with either end below yMin is left out whole, not trimmed.
    if (p0.y < yMin || p1.y < yMin) continue;
    Vec2 mid = (p0 + p1) * 0.5f;
    Vec3 towards(0, a.y - mid.y, a.z - mid.x);
    b.Face(kTrim, {{x0, p0.y, p0.x}, {x1, p0.y, p0.x}, {x1, p1.y, p1.x}, {x0, p1.y, p1.x}}, towards, c);
  }
}

namespace {
// The lens outline round `c` in the plane across `out`, pushed `push` metres along it.
std::vector<Vec3> LensOutline(const Vec3& c, const Vec3& out, float w, float h, float push) {
  // `out` must not be vertical, or this cross product vanishes. The eight corners come in the same
  // order for any size, which lets LampLens join outlines index by index.
  const Vec3 up(0, 1, 0), right = Normalized(glm::cross(up, out));
  const float k = std::min(w, h) * 0.25f;  // corner cut
  const float hw = w * 0.5f, hh = h * 0.5f;
  const Vec2 q[8] = {{-hw + k, -hh}, {hw - k, -hh}, {hw, -hh + k}, {hw, hh - k},
                     {hw - k, hh},   {-hw + k, hh}, {-hw, hh - k}, {-hw, -hh + k}};
  std::vector<Vec3> p;
  for (const Vec2& v : q) p.push_back(c + right * v.x + up * v.y + out * push);
  return p;
}
}  // namespace

void LampLens(Builder& b, size_t sub, const Vec3& centre, const Vec3& out, float w, float h, const Color& lens,
              const Color& housing, float depth) {
  std::vector<Vec3> back = LensOutline(centre, out, w + 0.03f, h + 0.03f, 0);
  std::vector<Vec3> rim = LensOutline(centre, out, w + 0.03f, h + 0.03f, depth);
  std::vector<Vec3> front = LensOutline(centre, out, w, h, depth);
  for (size_t i = 0; i < back.size(); ++i) {
    size_t j = (i + 1) % back.size();
    Vec3 mid = (back[i] + back[j]) * 0.5f;
    // Removing the part of the offset that lies along `out` leaves a sideways direction, so the
    // housing's walls face away from the lamp's axis.
    b.Face(kTrim, {back[i], back[j], rim[j], rim[i]}, mid - centre - out * glm::dot(mid - centre, out), housing);
    b.Face(kTrim, {rim[i], rim[j], front[j], front[i]}, out, housing);
  }
  b.Face(sub, front, out, lens);
}

// The lit look sits 4 mm in front of a lens built with the same `depth` and reaches 5 mm past it
// on each side, so it covers the unlit lens without the two surfaces flickering through each
// other.
void LampGlow(Builder& b, size_t sub, const Vec3& centre, const Vec3& out, float w, float h, float depth) {
  b.Face(sub, LensOutline(centre, out, w + 0.01f, h + 0.01f, depth + 0.004f), out, Color(1, 1, 1, 1));
}

}  // namespace rh::world::car
