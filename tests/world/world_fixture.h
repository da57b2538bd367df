#pragma once
// The world as the build generated it, read once per test program.
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/core/files.h"
#include "world/road_network.h"

namespace rh::world::testing {

inline std::string ContentFile(const std::string& rel) { return std::string(RH_TEST_CONTENT_DIR) + "/" + rel; }

inline nlohmann::json ReadContentJson(const std::string& rel) {
  auto text = files::ReadAll(ContentFile(rel));
  return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
}

inline const RoadNetwork& Network() {
  static const RoadNetwork net = RoadNetwork::Load(ContentFile("world/roads.json")).value_or(RoadNetwork{});
  return net;
}

}  // namespace rh::world::testing
