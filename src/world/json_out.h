#pragma once
// Small helpers for the generated JSON: numbers rounded to millimetres (stable, short text) and
// vectors as arrays.
#include <cmath>

#include <nlohmann/json.hpp>

#include "runtime/core/math.h"

namespace rh::world {

using ojson = nlohmann::ordered_json;

inline double Round3(double v) {
  double r = std::round(v * 1000.0) / 1000.0;
  return r == 0 ? 0.0 : r;  // no "-0"
}
inline ojson J(const Vec2& v) { return ojson::array({Round3(v.x), Round3(v.y)}); }
inline ojson J(const Vec3& v) { return ojson::array({Round3(v.x), Round3(v.y), Round3(v.z)}); }
inline ojson J(const Color& c) { return ojson::array({Round3(c.r), Round3(c.g), Round3(c.b), Round3(c.a)}); }
template <class Points>
ojson JPoints(const Points& pts) {
  ojson a = ojson::array();
  for (const auto& p : pts) a.push_back(J(p));
  return a;
}

}  // namespace rh::world
