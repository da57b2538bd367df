#pragma once
// A small road graph in an empty scene: nodes made at given positions with their links, a map
// centre (the minimap's object) and the route finder with a segment template.
#include <gtest/gtest.h>

#include <vector>

#include "game/navigation/minimap.h"
#include "game/navigation/minimap_checkpoints.h"
#include "game/navigation/minimap_gps.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/gui/rect_transform.h"

namespace rh::game::testing {

class NavTest : public ::testing::Test {
 protected:
  // Nodes first (the route finder collects them when it is created), then call Finder().
  minimap_checkpoints* Node(const Vec3& p) {
    GameObject* go = GameObject::Create("node_" + std::to_string(nodes.size()));
    go->transform().SetPosition(p);
    nodes.push_back(go->AddComponent<minimap_checkpoints>());
    return nodes.back();
  }
  void Link(size_t a, size_t b) { nodes[a]->next.emplace_back(nodes[b]); }
  void Both(size_t a, size_t b) { Link(a, b), Link(b, a); }

  minimap_gps* Finder(const Vec3& centre = Vec3(0)) {
    GameObject* cam = GameObject::Create("MainCamera");
    cam->transform().SetPosition(centre);
    map = cam->AddComponent<minimap>();
    GameObject* tmpl = GameObject::Create("gpsway");
    tmpl->AddComponent<RectTransform>();
    tmpl->SetActive(false);
    GameObject* father = GameObject::Create("father_gpsway");
    gps = cam->AddComponent<minimap_gps>();
    gps->baseskript = map;
    gps->gpsway = tmpl;
    gps->father_gpsway = father;
    return gps;
  }
  // Indices of the route's nodes, start first.
  std::vector<size_t> Route() const {
    std::vector<size_t> r;
    for (auto& p : gps->arrpointofway)
      for (size_t i = 0; i < nodes.size(); ++i)
        if (p.get() == nodes[i]) r.push_back(i);
    return r;
  }
  void Way(const Vec3& target) {
    gps->targetrealpos = target;
    gps->FindWay();
  }

  std::vector<minimap_checkpoints*> nodes;
  minimap* map = nullptr;
  minimap_gps* gps = nullptr;
};

}  // namespace rh::game::testing
