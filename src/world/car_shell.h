#pragma once
// Pieces the truck meshes are made of: convex faces with vertex colours, boxes, the cab shell (a
// side profile swept across the cab, its faces cut into panels and framed windows so that
// neighbouring faces share whole edges), skirt panels with wheel arches, and lamp lenses.
#include <optional>
#include <vector>

#include "runtime/core/mesh_data.h"

namespace rh::world::car {

// Flat-shaded faces into sub-meshes, every vertex with a colour (the trim material is white and
// takes its shades from them; the paint sub-meshes stay white so the paint colour shows as set).
class Builder {
 public:
  explicit Builder(size_t submeshes) { mesh.submeshes.resize(submeshes); }
  // A planar convex polygon whose front faces along `outward`.
  void Face(size_t sub, std::vector<Vec3> p, const Vec3& outward, const Color& c);
  // A box from its centre and size, turned by `turn` (degrees, about its centre).
  void Box(size_t sub, const Vec3& centre, const Vec3& size, const Color& c, const Vec3& turnDegrees = Vec3(0));
  void Append(const Builder& other);
  size_t triangles() const { return mesh.TriangleCount(); }
  MeshData mesh;
};

// The cab's side profile in (z, y): a convex polygon running bottom rear, bottom front, nose top,
// windscreen base, roof front, roof rear.
struct CabProfile {
  float rear = 0, front = 2, bottom = 0.8f, noseTop = 1.2f, screenZ = 1.7f, screenY = 1.4f, roofZ = 1.4f,
        roof = 2.2f;
  float halfWidth = 0.85f;
  float belt = 1.4f;          // lower edge of the side windows
  float bPillar = 0.6f;       // rear edge of the door windows
  bool quarterGlass = false;  // a window behind the door
  bool rearGlass = true;      // a window in the back
  std::optional<Vec2> stripe; // second-colour band, y from..to
  float frame = 0.055f;       // width of the window frames (the pillars)
  // Windscreen z at a height.
  float ScreenAt(float y) const;
};

// Sub-meshes of the shell: 0 first paint, 1 second paint, 2 trim, 3 glass.
enum ShellSub : size_t { kPaint1 = 0, kPaint2, kTrim, kGlass, kShellSubs };

struct Shell {
  Builder outside{kShellSubs};  // the closed skin
  Builder lining{kShellSubs};   // the same faces seen from inside, a few centimetres in
};
Shell BuildShell(const CabProfile& p, const Color& trimOutside, const Color& lining, const Color& floor);

struct Arch {
  float z = 0, y = 0, radius = 0.4f;  // centre and radius of the opening
};
// A panel at x from y0 to y1 over z0..z1, cut by the arches; painted outside, `inner` inside.
void Skirt(Builder& b, size_t sub, const Color& c, const Color& inner, float x, float z0, float z1, float y0,
           float y1, const std::vector<Arch>& arches);
// The liner over a wheel: half a cylinder from x0 to x1, seen from the wheel.
void ArchLiner(Builder& b, const Color& c, const Arch& a, float x0, float x1, float yMin);

// A lamp on a face whose outward direction is `out` (an axis: +-x or +-z): a rounded-corner lens
// of w x h at `centre` standing `depth` proud of the face, in a housing ring.
void LampLens(Builder& b, size_t sub, const Vec3& centre, const Vec3& out, float w, float h, const Color& lens,
              const Color& housing, float depth);
// The lit look of that lamp: the lens outline a few millimetres in front of it.
void LampGlow(Builder& b, size_t sub, const Vec3& centre, const Vec3& out, float w, float h, float depth);

}  // namespace rh::world::car
