#pragma once
// Centre lines: smoothing, resampling and nearest-point queries on polylines in the xz plane
// (heights ride along).
#include <vector>

#include "runtime/core/math.h"

namespace rh::world {

using Polyline = std::vector<Vec3>;

// Horizontal length of the line.
float Length2D(const Polyline& line);
// A Catmull-Rom curve through every point (ends held), sampled at about `step` metres.
Polyline SmoothThrough(const Polyline& points, float step);
// Straight pieces split so that no piece is longer than `step` metres.
Polyline Densify(const Polyline& points, float step);
// The stretch between horizontal distances `from` and `to` along the line.
Polyline Trim(const Polyline& line, float from, float to);
// Each point moved sideways by `offset` metres (positive to the right of the direction of travel).
Polyline Offset(const Polyline& line, float offset);
Polyline Reversed(const Polyline& line);

// Horizontal unit direction of travel at point i (averaged at inner points).
Vec3 DirectionAt(const Polyline& line, size_t i);
// Right-hand side of a horizontal direction (y up, left-handed): forward (0,0,1) gives (1,0,0).
inline Vec3 RightOf(const Vec3& dir) { return Vec3(dir.z, 0, -dir.x); }
// Euler y angle (degrees) that turns forward (0, 0, 1) into the horizontal direction `dir`.
float YawOf(const Vec3& dir);

struct NearestPoint {
  float distance = 1e30f;  // horizontal distance from the query to the line
  float along = 0;         // horizontal distance along the line to the nearest point
  float lateral = 0;       // signed: positive on the right of the direction of travel
  Vec3 point{0};           // the nearest point, height interpolated
  Vec3 direction{0, 0, 1};
};
NearestPoint Nearest(const Polyline& line, const Vec3& p);
// The point at horizontal distance `along` (clamped to the line) and the direction there.
Vec3 PointAt(const Polyline& line, float along, Vec3* direction = nullptr);

bool InsidePolygon(const std::vector<Vec2>& polygon, Vec2 p);

}  // namespace rh::world
