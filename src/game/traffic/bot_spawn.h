#pragma once
// The traffic spawner (one per town, on the "Traffic" object). When the town starts it sizes the
// two pools from the traffic option (none in network play), collects the spawn waypoints
// ("Point1", "Point2"), hides every waypoint marker and makes all cars parked: switched off at
// (0, 9999, 0), counted 0. Each frame it serves one pool: a car farther than `distmax` from
// `Player` is parked, and the first such car may be placed on a random spawn waypoint strictly
// inside the ring (`distmin`, `distmax`) that has no car of its pool, nor one on the road of the
// other pool, within 5 m.
//
// Telemetry (frames while it runs): traffic.player, traffic.active, traffic.held, traffic.busy,
// traffic.cars; events traffic_place and traffic_park.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class GameObject;
}

namespace rh::game {

class pointNext;

class bot_spawn : public Behaviour<bot_spawn> {
 public:
  Ref<GameObject> Player;               // distances are measured from it
  std::vector<Ref<GameObject>> PrefBot; // car templates
  std::vector<int32_t> BotCountRare;    // one weight per template
  std::vector<Ref<GameObject>> Bots1, Bots2;
  std::vector<Ref<pointNext>> spawnPoints1, spawnPoints2;
  int32_t numb = 0;     // cars per pool
  int32_t activebots1 = 0, activebots2 = 0;
  bool ochered = false; // which pool is served this frame
  int32_t distmin = 50, distmax = 100;  // spawn ring, metres
  int32_t i = 0;

  // Read option.kvz when the town starts (tests set the option statics themselves).
  static inline bool loadOptions = true;
  static inline const Vec3 kParking{0, 9999, 0};

  // The roads.json junction whose square holds p (horizontally), or "" (contacts name it). The
  // file is read when first asked for, and again after ForgetJunctions (each town start).
  static std::string JunctionAt(const Vec3& p);
  static void ForgetJunctions();

  void Start() override;
  void Update() override;
  void LateUpdate() override;
  const char* TypeName() const override { return "bot_spawn"; }

 private:
  bool PoolReady(int pool) const;
  void MakePool(int pool, std::vector<Ref<GameObject>>& bots);
  void ServePool(int pool, std::vector<Ref<GameObject>>& bots, std::vector<Ref<pointNext>>& points,
                 int32_t& active);
  void Park(GameObject* car, int pool, float distance, int32_t& active);
  void Report() const;
  std::vector<Ref<pointNext>> allPoints_;
  std::vector<std::string> models_[2];  // template name of each car
};

}  // namespace rh::game
