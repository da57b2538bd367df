#pragma once
// A player's car through one copy's network telemetry: the own car ("local") or that copy's view
// of another player's car, frame by frame with the wall clock.
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenario {

struct Sample {
  double wall;            // Unix seconds
  nlohmann::json player;  // the net.players entry
};

inline std::vector<Sample> Track(const std::vector<nlohmann::json>& lines, const std::string& name, bool local) {
  std::vector<Sample> out;
  for (const nlohmann::json& l : lines) {
    if (!l.contains("net.players")) continue;
    for (const nlohmann::json& p : l["net.players"])
      if (p["name"] == name && p["local"] == local) out.push_back({l["net.wall"].get<double>(), p});
  }
  return out;
}

// Metres between two [x, y, z] positions.
inline double Distance(const nlohmann::json& a, const nlohmann::json& b) {
  double d = 0;
  for (int i = 0; i < 3; ++i) d += std::pow(a[i].get<double>() - b[i].get<double>(), 2);
  return std::sqrt(d);
}

}  // namespace scenario
