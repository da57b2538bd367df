/*
 * Turns the scene's road nodes into a drawn route. Awake collects the nodes, the first FindWay
 * flattens them into a graph, and each FindWay searches it, copies the results back to the nodes
 * and rebuilds the segment markers. Update then moves those markers with the minimap, whose
 * position, turn and zoom it reads through baseskript. Node numbers in the graph and the search
 * are indices into Points, so the order of Points must not change once the graph is built.
 */
#include "game/navigation/minimap_gps.h"

#include <string>
#include <unordered_map>

#include "game/navigation/map_view.h"
#include "game/navigation/minimap.h"
#include "game/navigation/minimap_checkpoints.h"
#include "game/navigation/overlay.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/scene.h"
#include "runtime/gui/rect_transform.h"
#include "runtime/render/mesh_renderer.h"

namespace rh::game {

namespace {

nlohmann::ordered_json J3(const Vec3& v) { return {v.x, v.y, v.z}; }

std::string ScenePath(const GameObject* go) {
  std::string path = go->name();
  for (const Transform* t = go->transform().parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

}  // namespace

void minimap_gps::Awake() {
  // The scene's objects all exist now, but later ones are not switched on yet: look at every
  // object that is active in the hierarchy.
  Points.clear();
  Scene::Current().ForEachObject(true, [&](GameObject* go) {
    // Templates and inactive objects are not part of the road network, so their nodes stay out of
    // the graph.
    if (go->isTemplate() || !go->activeInHierarchy()) return true;
    for (auto* node : go->GetComponents<minimap_checkpoints>()) {
      Points.emplace_back(node);
      if (auto* mesh = go->GetComponent<MeshRenderer>()) mesh->SetEnabled(false);
    }
    return true;
  });
}

// An empty entry of Points keeps its slot, without links, so that graph numbers still match
// Points. Links to nodes outside Points are dropped.
void minimap_gps::BuildGraph() {
  std::unordered_map<const minimap_checkpoints*, int> index;
  std::vector<Vec3> positions;
  std::vector<std::vector<int>> links(Points.size());
  for (size_t i = 0; i < Points.size(); ++i) {
    index[Points[i].get()] = static_cast<int>(i);
    positions.push_back(Points[i] ? Points[i]->pos : Vec3(0));
  }
  for (size_t i = 0; i < Points.size(); ++i) {
    if (!Points[i]) continue;
    for (const auto& n : Points[i]->next) {
      auto it = index.find(n.get());
      if (n && it != index.end()) links[i].push_back(it->second);
    }
  }
  graph_ = way_graph::Build(positions, links);
  // The count starts at the largest size_t value, so the first FindWay builds the graph even when
  // Points is empty.
  graphNodes_ = Points.size();
}

void minimap_gps::FindWay() {
  // Nodes do not move and their links are set in the scene: the flat graph is made once.
  if (graphNodes_ != Points.size()) BuildGraph();
  // The minimap refreshes pos in its own Update; reading the transform here makes the route start
  // from the current place whatever the update order.
  if (baseskript) baseskript->pos = baseskript->transform().position();
  const Vec3 centre = baseskript ? baseskript->pos : Vec3(0);
  bool ran = search_.Run(graph_, centre, targetrealpos);
  std::vector<int32_t> way = ran ? search_.Way() : std::vector<int32_t>();
  // Nodes off the route get their results too, and unreached ones get infinity and no predecessor,
  // which wipes what an earlier search left.
  for (size_t i = 0; i < Points.size() && ran; ++i) {
    if (!Points[i]) continue;
    Points[i]->minrast = search_.minrast[i];
    int32_t l = search_.last[i];
    Points[i]->last = l >= 0 ? Points[static_cast<size_t>(l)].get() : nullptr;
  }
  const bool kept = way.empty();
  // Old markers are destroyed only once a new way is known, so a failed search leaves the previous
  // route on the map.
  if (!kept) {
    arrpointofway.clear();
    for (int32_t k : way) arrpointofway.emplace_back(Points[static_cast<size_t>(k)].get());
    for (auto& m : arrgpsway)
      if (m) GameObject::Destroy(m->gameObject());
    arrgpsway.clear();
    // One marker per leg: four nodes give three markers, and a route of a single node gives none.
    for (size_t k = 0; k + 1 < arrpointofway.size() && gpsway; ++k) {
      GameObject* marker = GameObject::Instantiate(gpsway.get(), father_gpsway ? &father_gpsway->transform() : nullptr);
      marker->SetActive(true);
      arrgpsway.emplace_back(marker->GetComponent<RectTransform>());
    }
  }
  // Built from arrpointofway rather than from the new way, so a kept search reports the old route.
  nlohmann::ordered_json route = nlohmann::ordered_json::array();
  for (auto& node : arrpointofway)
    if (node) route.push_back(ScenePath(node->gameObject()));
  Telemetry::Event("gps_search", {{"centre", J3(centre)}, {"target", J3(targetrealpos)}, {"route", route}, {"kept", kept}});
}

void minimap_gps::ClearWay() {
  // Aiming at the start position makes start and target the same node. The route shrinks to that
  // node and every marker goes; with no nodes at all the old route stays. The target is moved far
  // away only afterwards, because FindWay needs it near the start.
  targetrealpos = baseskript ? baseskript->transform().position() : Vec3(0);
  FindWay();
  targetrealpos = Vec3(kNoTarget);
}

void minimap_gps::Update() {
  PlaceMarkers();
  if (!Telemetry::enabled()) return;
  Telemetry::Set("gps.target", J3(targetrealpos));
  Telemetry::Set("gps.segments", arrgpsway.size());
}

void minimap_gps::PlaceMarkers() {
  if (!baseskript) return;
  const minimap& m = *baseskript;
  map_view::frame f{m.pos, m.nullpos, m.sizex, m.sizey, mapsize};
  const bool open = m.openmap;
  for (size_t k = 0; k < arrgpsway.size(); ++k) {
    RectTransform* rt = arrgpsway[k].get();
    // Marker k needs both nodes k and k + 1; if either is gone it stays where it was.
    if (!rt || k + 1 >= arrpointofway.size() || !arrpointofway[k] || !arrpointofway[k + 1]) continue;
    Vec3 a = arrpointofway[k]->transform().position(), b = arrpointofway[k + 1]->transform().position();
    Vec3 mid = (a + b) * 0.5f;
    Vec2 at = open ? map_view::OpenOffset(f, mid) : map_view::SmallOffset(f, mid, nullpos);
    iconsize.x = map_view::LegScale(f, a, b);
    // Overlay angles are absolute, so the small map's turn is added to keep the segment lying
    // along its road; the open map is not turned.
    float angle = map_view::LegAngle(f, a, b) + (open ? 0 : m.rot);
    PlaceOverlay(*rt, open, at, angle, iconsize);
  }
  if (pntTarget) {
    // The target marker inherits the picture's zoom, and dividing by it keeps the size constant:
    // at zoom 6, 0.3 / 6 = 0.05 shows as 0.3. Segments are not divided, since they must grow with
    // the roads.
    float z = open ? m.openmapsize : m.size;
    Vec2 at = open ? map_view::OpenOffset(f, targetrealpos) : map_view::SmallOffset(f, targetrealpos, nullpos);
    PlaceOverlay(*pntTarget, open, at, 0, Vec3(0.3f / z, 0.3f / z, 1 / z));
  }
}

}  // namespace rh::game
