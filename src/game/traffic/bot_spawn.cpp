/*
 * Keeps a fixed set of traffic cars around the player by moving them, not by creating and
 * destroying them during play. Start reads the density, gathers the waypoints and builds both
 * pools; Update then alternates between the pools, where ServePool parks distant cars and tries to
 * put one back on the road. Placing a car changes three things that parking must undo together:
 * the pool's active count, the target of its bot_AI and the zanyat count of the waypoint it heads
 * for. LateUpdate reports the state when telemetry is on.
 */
#include "game/traffic/bot_spawn.h"

#include <cmath>
#include <numeric>

#include <nlohmann/json.hpp>

#include "game/state/options.h"
#include "game/traffic/bot_ai.h"
#include "game/traffic/bot_engine.h"
#include "game/traffic/point_next.h"
#include "game/traffic/traffic_rules.h"
#include "game/vehicle/realspeed.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/files.h"
#include "runtime/core/flat_json.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/random.h"
#include "runtime/render/mesh_renderer.h"
#if __has_include("game/net/multiplayer_values.h")
#include "game/net/multiplayer_values.h"
#define RH_TRAFFIC_NET 1
#endif

namespace rh::game {

namespace {

// Without the multiplayer header in the build this is constantly false, so DensityFor then goes by
// the traffic option as in single play.
bool NetworkPlay() {
#ifdef RH_TRAFFIC_NET
  return Multiplayer::MultiplayerValues::Mode != Multiplayer::MultiplayerMode::None;
#else
  return false;
#endif
}

struct junction_square {
  std::string name;
  Vec3 centre{0};
  float half = 0;
};

bool gJunctionsRead = false;

// The junction squares of roads.json, for naming where contacts happen (in telemetry only, so
// read when first asked for after a scene starts); none when it is missing. A junction whose
// fields are of the wrong kind takes the defaults for them.
std::vector<junction_square>& Junctions() {
  static std::vector<junction_square> list;
  if (gJunctionsRead) return list;
  // Set before the file is read, so a missing or unreadable file is tried once per town start and
  // not again at each contact.
  gJunctionsRead = true;
  list.clear();
  auto text = files::ReadAll(Paths::ContentFile("world/roads.json"));
  if (!text) return list;
  FlatJson doc;
  if (doc.Parse(*text) != FlatJson::Parsed::Ok || !doc.Root().is_object()) return list;
  const FlatJson::Value all = doc.Root().Find("junctions");
  if (!all.valid() || !all.is_array()) return list;
  auto number = [](const FlatJson::Value& v) { return v.is_number_integer() || v.is_number_float(); };
  for (const FlatJson::Value j : all) {
    if (!j.is_object()) continue;
    const FlatJson::Value at = j.Find("position");
    if (!at.valid() || !at.is_array() || at.size() != 3) continue;
    junction_square s;
    const FlatJson::Value name = j.Find("name"), size = j.Find("size");
    if (name.valid() && name.is_string()) s.name = std::string(name.string());
    int k = 0;
    for (const FlatJson::Value c : at) {
      if (number(c)) s.centre[k] = c.get<float>();
      // Advances for an element that is not a number too: that axis stays 0 and the later ones
      // still land in their own place. The size check above keeps k within 0 to 2.
      ++k;
    }
    s.half = size.valid() && number(size) ? size.get<float>() : 3.5f;
    list.push_back(std::move(s));
  }
  return list;
}

nlohmann::ordered_json Vec(const Vec3& v) {
  auto r = [](float x) { return std::round(x * 1000.0) / 1000.0; };
  return {r(v.x), r(v.y), r(v.z)};
}

}  // namespace

void bot_spawn::ForgetJunctions() { gJunctionsRead = false; }

// Widens each square by 1 on every side: with half 3.5, a point 4.5 from the centre along x still
// counts. Where squares overlap, the first in file order wins.
std::string bot_spawn::JunctionAt(const Vec3& p) {
  for (const junction_square& j : Junctions())
    if (std::fabs(p.x - j.centre.x) <= j.half + 1 && std::fabs(p.z - j.centre.z) <= j.half + 1) return j.name;
  return "";
}

// Finds the first reason why a pool cannot be built and logs it. MakePool depends on what true
// means here: one weight per template, no missing template, no negative weight and a sum above 0,
// so its random draw has a range that is not empty.
bool bot_spawn::PoolReady(int pool) const {
  const auto& points = pool == 1 ? spawnPoints1 : spawnPoints2;
  std::string missing;
  if (points.empty()) missing = "no spawn waypoints tagged \"Point" + std::to_string(pool) + "\"";
  else if (PrefBot.empty()) missing = "no car models in PrefBot";
  else if (BotCountRare.size() != PrefBot.size())
    missing = std::to_string(BotCountRare.size()) + " weights in BotCountRare for " + std::to_string(PrefBot.size()) + " car models";
  else {
    for (size_t k = 0; k < PrefBot.size() && missing.empty(); ++k) {
      if (!PrefBot[k]) missing = "car model " + std::to_string(k) + " of PrefBot is missing";
      else if (BotCountRare[k] < 0) missing = "a negative weight in BotCountRare";
    }
    long sum = std::accumulate(BotCountRare.begin(), BotCountRare.end(), 0L);
    if (missing.empty() && sum <= 0) missing = "the weights in BotCountRare add up to " + std::to_string(sum);
  }
  if (missing.empty()) return true;
  Log::Error("Traffic: pool " + std::to_string(pool) + " stays empty: " + missing);
  return false;
}

void bot_spawn::MakePool(int pool, std::vector<Ref<GameObject>>& bots) {
  bots.clear();
  models_[pool - 1].clear();
  // Leaving here keeps both lists empty, and ServePool takes an empty pool as nothing to do.
  if (numb < 1 || !PoolReady(pool)) return;
  const int sum = std::accumulate(BotCountRare.begin(), BotCountRare.end(), 0);
  for (int32_t k = 0; k < numb; ++k) {
    // A weighted draw: the loop adds up weights until the running sum passes b. With weights 2, 0
    // and 3, b is 0 to 4; 0 and 1 pick model 0, 2 to 4 pick model 2, and a weight of 0 is never
    // picked. As b stays below sum, the loop stops at a valid index.
    int b = Random::Range(0, sum);
    size_t model = 0;
    for (int run = 0; model < BotCountRare.size(); ++model) {
      run += BotCountRare[model];
      if (run > b) break;
    }
    GameObject* tmpl = PrefBot[model].get();
    GameObject* car = GameObject::Instantiate(tmpl, kParking, transform().rotation());
    car->SetName(tmpl->name() + "_" + std::to_string(pool) + "_" + std::to_string(k));
    // Parked from the start: switched off, so the pool's cars never stand on each other.
    car->SetActive(false);
    bots.push_back(car);
    // Kept in step with bots, index for index, because Report looks up a car's model by its place
    // in the pool.
    models_[pool - 1].push_back(tmpl->name());
  }
}

void bot_spawn::Start() {
  // Has to run before the density is chosen, which depends on option_values::bots.
  if (loadOptions) options_file::Load();
  const traffic_rules::density d = traffic_rules::DensityFor(option_values::bots, NetworkPlay());
  numb = d.numb;
  distmin = d.distmin;
  distmax = d.distmax;
  spawnPoints1.clear();
  spawnPoints2.clear();
  allPoints_.clear();
  for (const char* tag : {"Point", "Point1", "Point2"}) {
    for (GameObject* go : GameObject::FindGameObjectsWithTag(tag)) {
      auto* p = go->GetComponent<pointNext>();
      if (!p) continue;
      // The sixth character tells the tags apart. For plain "Point" it is the terminating zero, so
      // reading it is in bounds and such a waypoint goes into allPoints_ alone.
      if (tag[5] == '1') spawnPoints1.push_back(p);
      if (tag[5] == '2') spawnPoints2.push_back(p);
      allPoints_.push_back(p);
      for (auto* r : go->GetComponents<MeshRenderer>()) r->SetEnabled(false);
    }
  }
  ForgetJunctions();
  // The pools come after the waypoint search, because PoolReady refuses a pool whose spawn list is
  // empty.
  MakePool(1, Bots1);
  MakePool(2, Bots2);
  activebots1 = activebots2 = 0;
}

// Takes a car off the road and gives back its count and its waypoint claim. Call it only for a car
// that is switched on, as ServePool does; a second call would lower active again.
void bot_spawn::Park(GameObject* car, int pool, float distance, int32_t& active) {
  car->SetActive(false);
  --active;
  if (auto* ai = car->GetComponent<bot_AI>()) {
    // MoveOn carries the claim along with the car, so the current target is released, not the
    // waypoint the car was placed on.
    if (pointNext* t = ai->target.get()) --t->zanyat;
    ai->target = nullptr;
  }
  car->transform().SetPosition(kParking);
  if (Telemetry::enabled())
    Telemetry::Event("traffic_park", {{"car", car->name()}, {"pool", pool}, {"distance", std::round(distance * 100) / 100}});
}

void bot_spawn::ServePool(int pool, std::vector<Ref<GameObject>>& bots, std::vector<Ref<pointNext>>& points,
                          int32_t& active) {
  if (numb < 1 || bots.empty() || points.empty() || !Player) return;
  const Vec3 player = Player->transform().position();
  // One placement is tried per call, used up by the first car beyond the ring whether it succeeds
  // or not. The loop still goes on, so that later cars can be parked.
  bool attempt = true;
  for (i = 0; i < static_cast<int32_t>(bots.size()); ++i) {
    GameObject* car = bots[static_cast<size_t>(i)].get();
    if (!car) continue;
    float distance = Magnitude(car->transform().position() - player);
    // Parked cars pass this test as well, since kParking lies far outside the ring. That is how
    // they come up for placement again, and a car parked just now can be placed in the same pass.
    if (!traffic_rules::BeyondRing(distance, distmax)) continue;
    if (car->activeSelf()) Park(car, pool, distance, active);
    if (!attempt) continue;
    attempt = false;
    pointNext* p = points[static_cast<size_t>(Random::Range(0, static_cast<int>(points.size())))].get();
    if (!p) continue;
    // Any car on the road blocks, of either pool, also one coming up the lane behind: a car
    // placed onto it or just ahead of it would start in a crash.
    bool blocked = false;
    const Vec3 ahead = p->rot * kForward;
    // Cars of this pool are checked even when switched off, those of the other pool only when on
    // the road. The car being placed is in the list too, but it stands at kParking by now and so
    // does not block itself.
    for (const auto* list : {&Bots1, &Bots2})
      for (auto& other : *list)
        if (other && (list == &bots || other->activeSelf()) &&
            traffic_rules::BlocksSpawn(other->transform().position() - p->pos, ahead, other->activeSelf()))
          blocked = true;
    float toPlayer = Magnitude(p->pos - player);
    // A refused car simply stays parked; the pool gets its next try two frames later.
    if (blocked || !traffic_rules::InsideRing(toPlayer, distmin, distmax)) continue;
    car->transform().SetPositionAndRotation(p->pos, p->rot);
    // Target and claim are set before the car is switched on, so its driver has a waypoint from
    // the first active frame.
    if (auto* ai = car->GetComponent<bot_AI>()) ai->target = p;
    ++p->zanyat;
    car->SetActive(true);
    ++active;
    if (Telemetry::enabled())
      Telemetry::Event("traffic_place", {{"car", car->name()}, {"pool", pool}, {"waypoint", p->gameObject()->name()},
                                         {"distance", std::round(toPlayer * 100) / 100}});
  }
}

void bot_spawn::Update() {
  const bool wasSet = ochered;
  // Flips even when there is no traffic. It starts false, so pool 1 is served first and each pool
  // gets every second frame.
  ochered = !ochered;
  if (numb < 1) return;
  if (wasSet) ServePool(2, Bots2, spawnPoints2, activebots2);
  else ServePool(1, Bots1, spawnPoints1, activebots1);
}

void bot_spawn::LateUpdate() {
  if (Telemetry::enabled()) Report();
}

void bot_spawn::Report() const {
  using oj = nlohmann::ordered_json;
  if (Player) Telemetry::Set("traffic.player", Vec(Player->transform().position()));
  Telemetry::Set("traffic.active", oj::array({activebots1, activebots2}));
  oj held = oj::array(), busy = oj::object();
  for (const auto& p : allPoints_) {
    if (!p) continue;
    if (p->stop) held.push_back(p->gameObject()->name());
    // Tests for any value but 0, so a count that fell below 0 through an unmatched release would
    // show up here too.
    if (p->zanyat != 0) busy[p->gameObject()->name()] = p->zanyat;
  }
  Telemetry::Set("traffic.held", std::move(held));
  Telemetry::Set("traffic.busy", std::move(busy));
  oj cars = oj::array();
  for (int pool = 1; pool <= 2; ++pool) {
    const auto& bots = pool == 1 ? Bots1 : Bots2;
    for (size_t k = 0; k < bots.size(); ++k) {
      GameObject* car = bots[k].get();
      if (!car) continue;
      oj c;
      c["name"] = car->name();
      c["pool"] = pool;
      // The index within the pool, not within this array: missing cars are skipped but still
      // counted by k.
      c["i"] = k;
      c["on"] = car->activeSelf();
      c["model"] = k < models_[pool - 1].size() ? models_[pool - 1][k] : std::string();
      c["pos"] = Vec(car->transform().position());
      c["yaw"] = std::round(car->transform().eulerAngles().y * 10) / 10;
      auto* ai = car->GetComponent<bot_AI>();
      auto* rs = car->GetComponent<realspeed>();
      auto* en = car->GetComponent<bot_engine>();
      c["Speed"] = rs ? std::round(rs->Speed * 100) / 100 : 0.0;
      if (ai) {
        c["maxSpeed"] = std::round(ai->maxSpeed * 100) / 100;
        c["Vertic"] = ai->Vertic;
        c["defaultVer"] = ai->defaultVer;
        c["Distprepyatstvie"] = std::round(ai->Distprepyatstvie * 100) / 100;
        c["target"] = ai->target ? oj(ai->target->gameObject()->name()) : oj(nullptr);
        c["povor"] = ai->povor;
        c["viborpovor"] = ai->viborpovor;
        c["lampL"] = ai->PovorL && ai->PovorL->activeSelf();
        c["lampR"] = ai->PovorR && ai->PovorR->activeSelf();
      }
      c["brake"] = en && en->stopsign && en->stopsign->activeSelf();
      cars.push_back(std::move(c));
    }
  }
  Telemetry::Set("traffic.cars", std::move(cars));
}

}  // namespace rh::game
