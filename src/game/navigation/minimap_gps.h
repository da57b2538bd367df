#pragma once
// The GPS route finder of the town (on the main camera, beside the minimap). FindWay finds the
// shortest way along the road graph from the node nearest the map centre (the camera) to the
// node nearest `targetrealpos`, keeps it in `arrpointofway` and makes one segment marker per leg
// under `father_gpsway`; each frame it places the markers and the target marker on the minimap.
// The warehouses set the target and call FindWay on acceptance, every 5 s of an order and at a
// restart with an order; ClearWay after a delivery.
//
// A search with no nodes, or whose target cannot be reached along the one-way links, leaves the
// route and its markers as they were. Each search is reported as the telemetry event
// "gps_search" {"centre", "target", "route" (scene paths of the route's nodes, start first),
// "kept"}; each frame reports "gps.target" and "gps.segments".
#include <vector>

#include "game/navigation/way_search.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class RectTransform;
}

namespace rh::game {

class minimap;
class minimap_checkpoints;

class minimap_gps : public Behaviour<minimap_gps> {
 public:
  // Far outside the map: no target (after ClearWay; a delivery sets kDelivered).
  static constexpr float kNoTarget = 1000000, kDelivered = 100000;

  // --- fields ---
  Ref<minimap> baseskript;                    // its pos is where the route starts
  std::vector<Ref<minimap_checkpoints>> Points;  // every node, collected at creation
  Ref<GameObject> gpsway;                     // template of a segment marker (100 units long)
  Ref<GameObject> father_gpsway;              // parent of the segment markers
  Vec3 nullpos{-300, -300, 0};                // small map: picture corner to centre, canvas units
  float mapsize = 600;                        // picture size, canvas units
  Vec3 iconsize{0.2f, 0.2f, 1};               // segment scale; x is set per segment
  std::vector<Ref<minimap_checkpoints>> arrpointofway;  // the route, start first
  std::vector<Ref<RectTransform>> arrgpsway;  // marker k joins route nodes k and k + 1
  Ref<RectTransform> pntTarget;               // the target marker
  Vec3 targetrealpos{kNoTarget, kNoTarget, kNoTarget};  // world position of the target

  // --- operations ---
  void FindWay();
  void ClearWay();

  // --- callbacks ---
  void Awake() override;
  void Update() override;
  const char* TypeName() const override { return "minimap_gps"; }

 private:
  void BuildGraph();
  void PlaceMarkers();
  way_graph graph_;
  way_search search_;
  size_t graphNodes_ = static_cast<size_t>(-1);
};

}  // namespace rh::game
