// The road graph, warehouses, stations and shops as the generator writes them into the town.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/math.h"
#include "world_fixture.h"

namespace rh::world {
namespace {

using nlohmann::json;
using testing::ReadContentJson;

// The pointers refer into the document held by Town(), which is never changed after parsing, so
// they stay valid for the whole run. `order` keeps the scene's own order, which the sorted map
// loses.
struct TownObjects {
  std::map<std::string, const json*> byPath;
  std::vector<std::string> order;
};

// Walks the tree depth first, a parent before its children, joining names with slashes:
// "OpenSkladMenu" under "Canvas" becomes "Canvas/OpenSkladMenu". If two objects share a path, the
// map keeps the later one while `order` lists both.
void Collect(const json& objs, const std::string& prefix, TownObjects& out) {
  for (const json& o : objs) {
    std::string path = prefix.empty() ? o.value("name", "") : prefix + "/" + o.value("name", "");
    out.byPath[path] = &o;
    out.order.push_back(path);
    if (o.contains("children")) Collect(o["children"], path, out);
  }
}

// Parsed on first use and kept, since the tests and the pointers in TownObjects all share this one
// document.
const json& Town() {
  static const json doc = ReadContentJson("scenes/scene2.json");
  return doc;
}

const TownObjects& Objects() {
  static const TownObjects t = [] {
    TownObjects o;
    Collect(Town()["objects"], "", o);
    return o;
  }();
  return t;
}

// Returns the first component of that type, or null when the object has none, so callers can test
// for presence and read fields with one call.
const json* Comp(const json& o, const std::string& type) {
  if (!o.contains("components")) return nullptr;
  for (const json& c : o["components"])
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

// Gives the position as written, relative to the parent. It equals the world position only under
// parents that add no transform.
Vec3 Pos(const json& o) {
  const json& p = o["position"];
  return Vec3(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
}

// The three lists run in parallel: index i is the same node in each. `next` holds indices of the
// nodes it leads to, with -1 for a name that matched no node.
struct Graph {
  std::vector<std::string> paths;
  std::vector<Vec3> pos;
  std::vector<std::vector<int>> next;
};

// Built in two passes, because a node may link to one that comes later in the scene; every index
// has to exist before any link is looked up.
const Graph& RoadGraph() {
  static const Graph g = [] {
    Graph g;
    std::map<std::string, int> index;
    for (const std::string& p : Objects().order)
      if (Comp(*Objects().byPath.at(p), "minimap_checkpoints")) {
        index[p] = static_cast<int>(g.paths.size());
        g.paths.push_back(p);
        g.pos.push_back(Pos(*Objects().byPath.at(p)));  // roots at the origin: local is world
      }
    for (const std::string& p : g.paths) {
      std::vector<int> links;
      for (const json& n : Comp(*Objects().byPath.at(p), "minimap_checkpoints")->at("fields").value("next", json::array())) {
        auto it = index.find(n.get<std::string>());
        // A broken link is kept as -1 rather than dropped, so the test can report which node it
        // starts from.
        links.push_back(it == index.end() ? -1 : it->second);
      }
      g.next.push_back(links);
    }
    return g;
  }();
  return g;
}

// Marks the nodes that can be reached from `from`, or with `reverse` those that can reach it, by
// searching with each link turned round. `from` must be a valid index.
std::vector<bool> Reached(const Graph& g, int from, bool reverse) {
  std::vector<std::vector<int>> adj(g.paths.size());
  for (size_t i = 0; i < g.next.size(); ++i)
    for (int j : g.next[i]) {
      // Unresolved links have no node to go to and would index out of range.
      if (j < 0) continue;
      if (reverse) adj[static_cast<size_t>(j)].push_back(static_cast<int>(i));
      else adj[i].push_back(j);
    }
  std::vector<bool> seen(g.paths.size(), false);
  std::vector<int> stack{from};
  seen[static_cast<size_t>(from)] = true;
  while (!stack.empty()) {
    int u = stack.back();
    stack.pop_back();
    // Nodes are marked when pushed, not when popped, so each enters the stack at most once and
    // loops in the roads end.
    for (int v : adj[static_cast<size_t>(u)])
      if (!seen[static_cast<size_t>(v)]) seen[static_cast<size_t>(v)] = true, stack.push_back(v);
  }
  return seen;
}

// Two searches from node 0 are enough. If 0 reaches every node and every node reaches 0, then any
// i gets to any j by way of 0.
TEST(RoadGraph, EveryLinkResolvesAndTheGraphIsStronglyConnected) {
  const Graph& g = RoadGraph();
  // Also guards the searches below, which start at node 0 and need it to exist.
  ASSERT_GT(g.paths.size(), 100u);
  for (size_t i = 0; i < g.next.size(); ++i) {
    EXPECT_FALSE(g.next[i].empty()) << g.paths[i];
    for (int j : g.next[i]) ASSERT_GE(j, 0) << g.paths[i] << " links to nothing";
  }
  auto out = Reached(g, 0, false), in = Reached(g, 0, true);
  for (size_t i = 0; i < g.paths.size(); ++i) {
    EXPECT_TRUE(out[i]) << g.paths[i] << " cannot be reached";
    EXPECT_TRUE(in[i]) << g.paths[i] << " leads nowhere";
  }
}

TEST(RoadGraph, NodesStandAtJunctionsAndAtMost30MetresApartAlongRoads) {
  const Graph& g = RoadGraph();
  const RoadNetwork& net = testing::Network();
  for (const Junction& j : net.junctions) {
    // A junction counts as covered when some node lies within 1 cm, which allows for rounding in
    // the written numbers.
    bool found = std::any_of(g.pos.begin(), g.pos.end(), [&](const Vec3& p) { return glm::distance(p, j.position) < 0.01f; });
    EXPECT_TRUE(found) << "junction " << j.name;
  }
  for (size_t i = 0; i < g.next.size(); ++i)
    for (int j : g.next[i]) EXPECT_LE(glm::distance(g.pos[i], g.pos[static_cast<size_t>(j)]), 30.01f) << g.paths[i];
  // Every road's centre line has a node within 15 m all along it.
  for (const Road& r : net.roads)
    for (size_t k = 0; k + 1 < r.centre.size(); ++k)
      for (float t : {0.0f, 0.5f}) {
        // Each segment is sampled at its start and its middle; its end is the start of the next
        // segment.
        Vec3 p = glm::mix(r.centre[k], r.centre[k + 1], t);
        float best = 1e9f;
        for (const Vec3& n : g.pos) best = std::min(best, glm::distance(n, p));
        // Halfway between nodes 30 m apart the nearest is 15 m away; the extra half metre is
        // tolerance.
        EXPECT_LE(best, 15.5f) << r.name;
      }
}

// Starts from the list of places and follows each one into the scene: the object at its path, its
// marker, its component, and for stations and shops the panel and the button that acts on it. The
// asserts stop the test before a missing object is dereferenced.
TEST(Warehouses, WindowsStationsAndShopsAreWiredAndNearTheRoadGraph) {
  const json places = ReadContentJson("world/places.json");
  const Graph& g = RoadGraph();
  // A set, because several windows may share one point and only distinct points are to be counted.
  std::set<int> points;
  int windows = 0, fuel = 0, repair = 0;
  for (const json& p : places["places"]) {
    const std::string kind = p.value("kind", "");
    if (kind != "warehouseWindow" && kind != "fuel" && kind != "repair") continue;
    const std::string path = p["object"].get<std::string>();
    ASSERT_TRUE(Objects().byPath.count(path)) << path;
    const json& o = *Objects().byPath.at(path);
    Vec3 at(p["position"][0].get<float>(), p["position"][1].get<float>(), p["position"][2].get<float>());
    float best = 1e9f;
    for (const Vec3& n : g.pos) best = std::min(best, glm::distance(n, at));
    EXPECT_LE(best, 40) << path;
    ASSERT_TRUE(Objects().byPath.count(path + "/marker")) << path;
    EXPECT_TRUE(Comp(*Objects().byPath.at(path + "/marker"), "trigger_light")) << path;
    if (kind == "warehouseWindow") {
      ++windows;
      const json* s = Comp(o, "Sklad");
      ASSERT_TRUE(s) << path;
      const json& f = s->at("fields");
      // The component's numbers must agree with the place's entry, since both describe the same
      // window.
      EXPECT_EQ(f["npunkt"], p["point"]);
      EXPECT_EQ(f["nokno"], p["window"]);
      EXPECT_EQ(f["ntown"], p["townIndex"]);
      EXPECT_GE(f["ntown"].get<int>(), 0);
      EXPECT_LE(f["ntown"].get<int>(), 2);
      EXPECT_EQ(o.value("tag", ""), "Sklad");
      // Two slashes mean three names in the path, as in "a/b/c".
      EXPECT_EQ(std::count(path.begin(), path.end(), '/'), 2) << "two levels below the network";
      points.insert(f["npunkt"].get<int>());
    } else {
      const char* type = kind == "fuel" ? "Zapravka" : "STO";
      const json* z = Comp(o, type);
      ASSERT_TRUE(z) << path;
      // The component refers to its panel by scene path, so the same string serves as the lookup
      // key here.
      std::string panel = z->at("fields")["Buttons"].get<std::string>();
      ASSERT_TRUE(Objects().byPath.count(panel)) << panel;
      const json& po = *Objects().byPath.at(panel);
      // A missing "active" is read as true, so the panel passes only if the scene explicitly
      // writes false.
      EXPECT_FALSE(po.value("active", true)) << panel << " is hidden at start";
      EXPECT_TRUE(Comp(po, kind == "fuel" ? "ZapravkaButton" : "STOButton"));
      std::string button = panel + (kind == "fuel" ? "/FuelButton" : "/RepairButton");
      ASSERT_TRUE(Objects().byPath.count(button)) << button;
      // Checks the first call in the button's click list: its method must suit the kind of place,
      // and its target must be the very panel the station or shop refers to.
      const json& call = Comp(*Objects().byPath.at(button), "Button")->at("fields")["onClick"][0];
      EXPECT_EQ(call["method"], kind == "fuel" ? "ZapravlBenz" : "STOwork");
      EXPECT_EQ(call["target"], panel);
      (kind == "fuel" ? fuel : repair)++;
    }
  }
  EXPECT_GE(points.size(), 2u);
  // Without these counts a list lacking one of the kinds would pass, as the loop would have
  // nothing to check for it.
  EXPECT_GT(windows, 0);
  EXPECT_GT(fuel, 0);
  EXPECT_GT(repair, 0);
}

TEST(Warehouses, TheNetworkScreensAndMinimapAreInTheScene) {
  const auto& o = Objects().byPath;
  const json* net = Comp(*o.at("Sklads"), "Sklads");
  ASSERT_TRUE(net);
  for (const char* f : {"openbutton", "openEndZakazMenu", "minimap", "customSkin"}) EXPECT_TRUE(net->at("fields").contains(f)) << f;
  struct screen {
    std::string name, type, button, method;
    std::vector<std::string> texts;
  };
  // Each row gives a screen's path, its component type, the button to press, the method called,
  // and the text fields. The two rows differ in one text: "textfinish" on the first, "textstart"
  // on the second.
  for (const screen& s : {screen{"Canvas/OpenSkladMenu", "openskladmenu", "AcceptButton", "AccessZakaz",
                                 {"textopen", "textfinish", "textdistan", "texttype", "textdamage", "textves", "textcost"}},
                          screen{"Canvas/EndZakazMenu", "endzakazmenu", "DeliverButton", "EndZakaz",
                                 {"textopen", "textstart", "textdistan", "texttype", "textdamage", "textves", "textcost"}}}) {
    ASSERT_TRUE(o.count(s.name)) << s.name;
    EXPECT_FALSE(o.at(s.name)->value("active", true));
    const json* c = Comp(*o.at(s.name), s.type);
    ASSERT_TRUE(c);
    for (const std::string& t : s.texts) {
      // Each text field carries the same name as the child it points to, so "textopen" must hold
      // "Canvas/OpenSkladMenu/textopen".
      EXPECT_EQ(c->at("fields")[t], s.name + "/" + t);
      EXPECT_TRUE(o.count(s.name + "/" + t)) << t;
    }
    const json& call = Comp(*o.at(s.name + "/" + s.button), "Button")->at("fields")["onClick"][0];
    EXPECT_EQ(call["method"], s.method);
    EXPECT_EQ(call["type"], s.type);
  }
  const json* map = Comp(*o.at("MainCamera"), "minimap");
  ASSERT_TRUE(map);
  // The map's size and origin in the scene are compared with the separately written minimap file,
  // so the two cannot drift apart unnoticed.
  const json info = ReadContentJson("world/minimap.json");
  EXPECT_EQ(map->at("fields")["sizex"], info["sizex"]);
  EXPECT_EQ(map->at("fields")["nullpos"], info["nullpos"]);
  EXPECT_TRUE(Comp(*o.at("MainCamera"), "minimap_points"));
  EXPECT_TRUE(Comp(*o.at("MainCamera"), "minimap_gps"));
  for (const char* p : {"Canvas/MinimapMask/MinimapPicture/gpsway", "Canvas/MinimapMask/MinimapPicture/father_gpsway",
                        "Canvas/MinimapMask/MinimapPicture/pntTarget", "Canvas/MinimapMask/MinimapPicture/PlayerArrow"})
    EXPECT_TRUE(o.count(p)) << p;
  EXPECT_EQ((*o.at("Canvas/MinimapMask/MinimapPicture/gpsway"))["components"][0]["fields"]["sizeDelta"][0], 100);
}

}  // namespace
}  // namespace rh::world
