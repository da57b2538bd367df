// Traffic cars from the generated templates on a flat test ground: the sensors, following a
// lane, stopping behind a standing car and at a held waypoint, the indicators, the spawner's
// pools, the junction rule that follows the player's trigger, and a traffic light's lamps.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "game/state/options.h"
#if __has_include("game/net/multiplayer_values.h")
#include "game/net/multiplayer_values.h"
// Set only when the multiplayer header exists, so the network half of the spawner's test drops out
// of builds without it and the rest still compiles.
#define TRAFFIC_TEST_NET 1
#endif
#include "game/state/state_module.h"
#include "game/traffic/bot_ai.h"
#include "game/traffic/bot_engine.h"
#include "game/traffic/bot_playertrigger.h"
#include "game/traffic/bot_spawn.h"
#include "game/traffic/junction_rules.h"
#include "game/traffic/point_next.h"
#include "game/traffic/svetofor.h"
#include "game/traffic/traffic_module.h"
#include "game/vehicle/realspeed.h"
#include "game/vehicle/vehicle_module.h"
#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/mesh_data.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/audio/audio_module.h"
#include "runtime/input/input_module.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/mesh_collider.h"
#include "runtime/physics/physics_module.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_module.h"

namespace rh::game {
namespace {

// Run divides by this to turn seconds into frames, so Run(kFrame) is exactly one frame and
// Run(0.05f) is three.
constexpr float kFrame = 1.0f / 60;
const char* const kModel = "bot_saloon_blue";

// Builds the world anew for each test. Tests that loop over rows call Engine::ResetForTests and
// then SetUp themselves, because gtest calls SetUp only once per test.
class TrafficScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Paths::SetContent(RH_TEST_CONTENT_DIR);
    ResetStateForTests();
    InstallInput(true);
    InstallPhysics();
    InstallRender(true);
    RegisterAudioComponents();
    AppOptions o;
    o.headless = true;
    ASSERT_TRUE(InstallVehicle(o));
    ASSERT_TRUE(InstallTraffic(o));
    // With loadOptions off and bots at 1, each test starts from the same option value. A test that
    // needs another one must write it after SetUp.
    bot_spawn::loadOptions = false;
    option_values::bots = 1;
    Ground();
  }
  // option_values::bots is a static that outlives the fixture, so the value a test wrote is put
  // back here.
  void TearDown() override { option_values::bots = 1; }

  // A flat triangle grid 1 km square at y = 0.
  static void Ground() {
    const std::string name = "meshes/traffic_test_ground.mesh";
    // The mesh is written once into the content directory and then reused as it is, so a change to
    // the grid below shows only after the old file is gone.
    if (!std::filesystem::exists(Paths::ContentFile(name))) {
      MeshData m;
      m.submeshes.resize(1);
      // 20 cells of 50 m a side need 21 x 21 = 441 vertices, running from -500 to 500 on both
      // axes.
      const int n = 20;
      for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) m.positions.push_back({-500.0f + 50.0f * x, 0, -500.0f + 50.0f * z});
      for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
          // Corner indices of one cell, a row being n + 1 = 21 vertices long: x = 2, z = 1 gives a
          // = 23, b = 24, c = 44, d = 45. Both triangles are wound so that the cross product of
          // their edges, (c - a) x (d - a) and (d - a) x (b - a), points to +y; swapping two
          // indices would turn that face downwards.
          uint32_t a = static_cast<uint32_t>(z * (n + 1) + x), b = a + 1, c = a + n + 1, d = c + 1;
          m.submeshes[0].insert(m.submeshes[0].end(), {a, c, d, a, d, b});
        }
      m.ComputeNormals();
      std::ofstream(Paths::ContentFile(name), std::ios::binary) << m.Serialize();
    }
    GameObject::Create("Ground")->AddComponent<MeshCollider>()->mesh = name;
  }
  // `size` is the full edge length around the centre `at`, so a box 1 m deep has its near face
  // half a metre before at.z.
  static GameObject* Box(const Vec3& at, const Vec3& size, const std::string& tag = "Untagged", bool trigger = false) {
    GameObject* w = GameObject::Create("Box");
    w->SetTag(tag);
    w->transform().SetPosition(at);
    auto* b = w->AddComponent<BoxCollider>();
    b->size = size;
    b->isTrigger = trigger;
    return w;
  }
  // Waypoints along +z at x = 0 every `step` metres from z0, linked straight on.
  static std::vector<pointNext*> Lane(float z0, int count, float step = 5, float maxspeed = 60) {
    // Returned in driving order. The last waypoint's nextP stays unset, so a caller can join two
    // lanes by linking back() to the next one's front. Lane(5, 60) ends at z = 5 + 59 * 5 = 300.
    std::vector<pointNext*> v;
    for (int k = 0; k < count; ++k) {
      GameObject* go = GameObject::Create("W" + std::to_string(k));
      go->SetTag("Point");
      go->transform().SetPosition({0, 0.25f, z0 + step * static_cast<float>(k)});
      auto* p = go->AddComponent<pointNext>();
      p->maxspeed = maxspeed;
      if (!v.empty()) v.back()->nextP = p;
      v.push_back(p);
    }
    return v;
  }
  // A traffic car from its template heading +z at `pos`, aiming for `target` (none: parked).
  static bot_AI* Car(const Vec3& pos, pointNext* target) {
    // A missing template only records a failure here and the code runs on, so the first message in
    // the log is the one to look at.
    GameObject* tmpl = Templates::Get(kModel);
    EXPECT_NE(tmpl, nullptr);
    GameObject* car = GameObject::Instantiate(tmpl, pos, IdentityQuat());
    auto* ai = car->GetComponent<bot_AI>();
    ai->target = target;
    // zanyat counts the cars aiming for a waypoint. The target is assigned by hand here, so the
    // count is raised by hand too; otherwise it would be one short when the car moves on and gives
    // the waypoint back.
    if (target) ++target->zanyat;
    return ai;
  }
  static void Run(float seconds, const std::function<bool()>& each = {}) {
    // Adding 0.5 rounds to the nearest frame. Plain truncation could lose one when the float
    // division lands just below a whole number. `each` is called after every frame and ends the
    // run early by returning false.
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
      Engine::RunFrame(kFrame);
      if (each && !each()) return;
    }
  }
  // A lamp reference that is not set counts as dark instead of being dereferenced.
  static bool Lit(const Ref<GameObject>& lamp) { return lamp && lamp->activeSelf(); }
};

// Contacts name the junction square they happen in; a junction with fields of the wrong kind
// keeps the defaults for those, one without a position is left out, a missing file names none.
TEST(TrafficJunctions, ContactsNameTheSquareFromTheRoadsFile) {
  const auto dir = std::filesystem::temp_directory_path() / "rh_traffic_junctions";
  std::filesystem::create_directories(dir / "world");
  std::ofstream(dir / "world/roads.json") << R"({"lanes": [], "junctions": [
    {"name": "J1", "position": [10, 0, 10], "size": 5},
    {"name": 7, "position": [100, 0, "x"], "size": "big"},
    {"name": "NoPlace", "size": 50},
    {"name": "J3", "position": [-50, 0, -50]}]})";
  Paths::SetContent(dir.string());
  // The content root has to change before the junctions are forgotten, so that the next JunctionAt
  // call reads the file just written. The same order is used at the end to hand the real content
  // back to later tests.
  bot_spawn::ForgetJunctions();
  struct Case {
    Vec3 at;
    const char* junction;
  };
  // J1 reaches 5 + 1 = 6 m from its centre on x and z: 15.9 and 4.1 lie inside 4..16, 16.1
  // outside. J3 with the default reaches 3.5 + 1 = 4.5 m, down to z = -54.5, which puts -54 in and
  // -55 out. Height plays no part, as the first point at y = 3 shows.
  const Case cases[] = {
      {{10, 3, 10}, "J1"}, {{15.9f, 0, 4.1f}, "J1"}, {{16.1f, 0, 10}, ""},  // half size 5, a metre more
      {{100, 0, 0}, ""},       // named by a number: no name; its z read as 0, its size the default
      {{-50, 0, -54}, "J3"},   // default half size 3.5
      {{-50, 0, -55}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(bot_spawn::JunctionAt(c.at), c.junction) << c.at.x << " " << c.at.z;
  std::filesystem::remove(dir / "world/roads.json");
  bot_spawn::ForgetJunctions();
  EXPECT_EQ(bot_spawn::JunctionAt({10, 0, 10}), "");
  Paths::SetContent(RH_TEST_CONTENT_DIR);
  bot_spawn::ForgetJunctions();
}

// The car is given no target and stays parked, so only the boxes placed in front of it change the
// readings.
TEST_F(TrafficScene, SensorsSeeBodiesButNotBarriersOrTriggers) {
  bot_AI* ai = Car({0, 0.3f, 0}, nullptr);
  Run(0.5f);
  // Ray distances are measured from this offset ahead of the car's origin. The car stands at z =
  // 0, so a box centred at ahead + 10.5 and 1 m deep must read 10.5 - 0.5 = 10.
  const float ahead = ai->frontSensorStartPoint;
  struct Row { Vec3 at; const char* tag; bool trigger; float want; const char* what; };
  // A reading of 999 means nothing was seen. The out-of-reach box has its near face at
  // sensorLength + 0.5, just past the end of the rays, and the sign's lower edge is at 2.5 - 0.5 =
  // 2 m.
  const Row rows[] = {
      {{0, 0.8f, ahead + 10.5f}, "Untagged", false, 10, "a body 10 m ahead of the origin"},
      {{0, 0.8f, ahead + 10.5f}, "barier", false, 999, "a guard rail"},
      {{0, 0.8f, ahead + 10.5f}, "Untagged", true, 999, "a trigger volume"},
      {{ai->frontSensorSideDist, 0.8f, ahead + 6.5f}, "Untagged", false, 6, "caught by an outer ray"},
      {{0, 0.8f, ahead + ai->sensorLength + 1}, "Untagged", false, 999, "beyond the rays' reach"},
      {{0, 2.5f, ahead + 5.5f}, "Untagged", false, 999, "above the rays (a sign)"},
  };
  for (const Row& r : rows) {
    GameObject* b = Box(r.at, {0.5f, 1, 1}, r.tag, r.trigger);
    // A few frames pass after each box is created and again after it is destroyed, so one row's
    // box cannot be seen in the next. Sensors is then called directly to take the reading from the
    // current scene.
    Run(0.05f);
    ai->Sensors();
    EXPECT_NEAR(ai->Distprepyatstvie, r.want, 0.05f) << r.what;
    EXPECT_EQ(ai->prepyatstvie, r.want < 999) << r.what;
    GameObject::Destroy(b);
    Run(0.05f);
  }
}

// Behind a standing traffic car and behind each of the player's cars (the truck's body sits
// high above the road).
TEST_F(TrafficScene, KeepsItsLaneAndStopsBehindAStandingCarUntouched) {
  // The town's limit and the top speed of traffic on the road between the towns.
  struct Row { const char* standing; float halfLength; float limit; };
  const Row rows[] = {{kModel, 2.25f, 60}, {"car0", 2.4f, 60}, {"car1", 2.15f, 60}, {"car2", 2.25f, 60},
                      {kModel, 2.25f, 70}, {"car0", 2.4f, 70}};
  for (const Row& r : rows) {
    // Each row needs an empty world, or the cars and lane of the row before would still stand on
    // the road.
    Engine::ResetForTests();
    SetUp();
    // The lane runs on to z = 300, past the standing car at 250, so the car has to stop for the
    // obstacle and not because its waypoints run out.
    auto lane = Lane(5, 60, 5, r.limit);
    bot_AI* ai = Car({0, 0.3f, 0}, lane[0]);
    GameObject* standing = GameObject::Instantiate(Templates::Get(r.standing), {0, 0.3f, 250}, IdentityQuat());
    auto* engine = ai->gameObject()->GetComponent<bot_engine>();
    auto* speed = ai->gameObject()->GetComponent<realspeed>();
    float worstX = 0, top = 0;
    // Worst sideways drift and top speed are gathered over all 2400 frames, since the state after
    // the run only shows the car at rest.
    Run(40, [&] {
      worstX = std::max(worstX, std::fabs(ai->transform().position().x));
      top = std::max(top, speed->Speed);
      return true;
    });
    // Bumper to bumper: the distance between origins less both half lengths, the moving saloon's
    // being 2.25. With car0 at 250 and the saloon at 244 it is 250 - 244 - 2.4 - 2.25 = 1.35 m; a
    // negative value would mean overlap.
    const float gap = standing->transform().position().z - ai->transform().position().z - r.halfLength - 2.25f;
    EXPECT_GT(top, r.limit - 10) << r.standing << " " << r.limit << ": reached the lane's limit";
    EXPECT_LT(worstX, 0.3f) << r.standing;
    EXPECT_EQ(speed->spe, 0) << r.standing;
    EXPECT_GT(gap, 0.3f) << r.standing << ": stopped clear of it";
    EXPECT_LT(gap, 4.0f) << r.standing;
    EXPECT_TRUE(Lit(engine->stopsign)) << r.standing << ": standing, brake lamps lit";
    // At rest the brake torque must equal the engine's full brk value, not some part of it.
    EXPECT_FLOAT_EQ(engine->brktorq, engine->brk) << r.standing;
    EXPECT_NEAR(standing->transform().position().z, 250, 0.05f) << r.standing << ": untouched";
  }
}

TEST_F(TrafficScene, WaitsAtAHeldWaypointAndGoesOnWhenReleased) {
  // As the town lays out a stop line: a 30 m last leg at a lower limit, then the stop waypoint.
  auto lane = Lane(5, 12);
  // The first lane ends at z = 60, so the tail starts at 90 and ends at 135. The limit of 25
  // belongs to the tail's waypoints, the held one among them, and the link between the two lanes
  // has to be made by hand.
  auto tail = Lane(lane.back()->transform().position().z + 30, 10, 5, 25);
  lane.back()->nextP = tail[0];
  pointNext* held = tail[0];
  held->stop = true;
  bot_AI* ai = Car({0, 0.3f, 0}, lane[0]);
  Run(25);
  EXPECT_EQ(ai->target.get(), held);
  // Taken with the next check this brackets the stop: less than 2 m from the waypoint, yet still
  // short of it.
  EXPECT_LT(ai->TargetDistance(), 2.0f);
  EXPECT_LT(ai->transform().position().z, held->pos.z) << "never past the held waypoint";
  EXPECT_TRUE(ai->stop);
  EXPECT_EQ(held->zanyat, 1);
  // Once released, the car must take a new target within 3 s and hand back its claim, bringing
  // zanyat from 1 to 0.
  held->stop = false;
  Run(3);
  EXPECT_NE(ai->target.get(), held);
  EXPECT_EQ(held->zanyat, 0);
}

TEST_F(TrafficScene, IndicatorBlinksThroughATurnAndStopsOnAStraightLink) {
  auto lane = Lane(5, 30);
  // Waypoints 4..7 are a "turn": linked by nextL only; 8 on is straight again.
  for (int k = 3; k <= 7; ++k) {
    // Waypoints 3 to 7 get a left link to their successor and lose the straight one, leaving the
    // car no other way on.
    lane[static_cast<size_t>(k)]->nextL = lane[static_cast<size_t>(k + 1)];
    lane[static_cast<size_t>(k)]->nextP = nullptr;
  }
  bot_AI* ai = Car({0, 0.3f, 0}, lane[0]);
  int litFrames = 0, darkFrames = 0, flips = 0;
  bool last = false;
  Run(20, [&] {
    const pointNext* t = ai->target.get();
    // The list goes one further than the loop above, because lane[8] is itself reached over
    // lane[7]'s left link. The signal ends when lane[9] becomes the target over a straight link.
    const bool inTurn = t == lane[4] || t == lane[5] || t == lane[6] || t == lane[7] || t == lane[8];
    const bool lit = Lit(ai->PovorL);
    EXPECT_FALSE(Lit(ai->PovorR));
    if (inTurn) {
      EXPECT_EQ(ai->povor, 1);
      (lit ? litFrames : darkFrames)++;
      // Only changes seen inside the turn are counted, so two of them prove that the lamp went
      // both on and off there.
      if (lit != last) ++flips;
    } else {
      EXPECT_FALSE(lit) << "dark outside the turn";
    }
    last = lit;
    return true;
  });
  EXPECT_GT(litFrames, 0);
  EXPECT_GT(darkFrames, 0);
  EXPECT_GE(flips, 2);
  EXPECT_EQ(ai->povor, 0);
}

TEST_F(TrafficScene, ACarParkedWhileMovingComesBackAtRest) {
  auto lane = Lane(5, 60);
  bot_AI* ai = Car({0, 0.3f, 0}, lane[0]);
  Run(8);
  auto* rb = ai->gameObject()->GetComponent<Rigidbody>();
  // An assertion, because the check at the end would prove nothing for a car that had hardly
  // moved.
  ASSERT_GT(Magnitude(rb->velocity()), 8.0f);
  ai->gameObject()->SetActive(false);
  ai->transform().SetPosition({0, 0.3f, 100});
  ai->gameObject()->SetActive(true);
  // No frame runs between reactivation and this check, so the speed must be cleared by the switch
  // off and on itself and not by later physics steps.
  EXPECT_LT(Magnitude(rb->velocity()), 0.01f);
}

// The spawner measures its ring from Player, so these tests move the player object and leave the
// waypoints where they are.
class TrafficPools : public TrafficScene {
 protected:
  // A spawner with `points` spawn waypoints per pool in a row along z at x = ±4 (pool 1 / 2).
  bot_spawn* Spawner(int points, float z0, float step) {
    GameObject* player = GameObject::Create("MainCamera");
    player->transform().SetPosition({0, 1, 0});
    for (int pool = 1; pool <= 2; ++pool)
      for (int k = 0; k < points; ++k) {
        GameObject* go = GameObject::Create("S" + std::to_string(pool) + "_" + std::to_string(k));
        go->SetTag(pool == 1 ? "Point1" : "Point2");
        go->transform().SetPosition({pool == 1 ? 4.0f : -4.0f, 0.25f, z0 + step * static_cast<float>(k)});
        go->AddComponent<pointNext>();
        // Gives the waypoint a visible marker, which the spawner is expected to switch off.
        go->AddComponent<MeshRenderer>();
      }
    GameObject* t = GameObject::Create("Traffic");
    auto* s = t->AddComponent<bot_spawn>();
    s->Player = player;
    s->PrefBot = {Templates::Get(kModel), Templates::Get("bot_van_white")};
    // Weights pair with PrefBot by index. With 0 for the saloon and 4 for the van, every car must
    // be a van, which the name check in the first pool test relies on. Tests may still overwrite
    // these fields until the first frame runs.
    s->BotCountRare = {0, 4};
    return s;
  }
  static std::vector<GameObject*> Cars(const bot_spawn& s) {
    std::vector<GameObject*> v;
    for (const auto* list : {&s.Bots1, &s.Bots2})
      for (const auto& c : *list) v.push_back(c.get());
    return v;
  }
};

TEST_F(TrafficPools, CreatedParkedThenPlacedInsideTheRingOnly) {
  option_values::bots = 0;  // 3 per pool, ring 150..300 m
  bot_spawn* s = Spawner(8, 120, 40);  // 120, 160, ..., 400: 160..280 lie strictly inside
  // The player has to be moved before the first frame. From z = -2000 the nearest waypoint is 2120
  // m away, so the cars are created but none can be placed.
  s->Player->transform().SetPosition({0, 1, -2000});  // nothing in the ring at first
  Run(0.2f);
  ASSERT_EQ(s->numb, 3);
  ASSERT_EQ(Cars(*s).size(), 6u);
  for (GameObject* c : Cars(*s)) {
    EXPECT_FALSE(c->activeSelf()) << "parked from the start";
    EXPECT_EQ(c->transform().position(), bot_spawn::kParking);
    // rfind with position 0 can only match at the start, so a result of 0 means the name begins
    // with this prefix.
    EXPECT_EQ(c->name().rfind("bot_van_white_", 0), 0u) << "weight 0 never chosen";
  }
  EXPECT_EQ(s->activebots1 + s->activebots2, 0);
  s->Player->transform().SetPosition({0, 1, 0});
  for (GameObject* go : GameObject::FindGameObjectsWithTag("Point1"))
    EXPECT_FALSE(go->GetComponent<MeshRenderer>()->enabled()) << "marker hidden";
  // Four waypoints per pool now lie inside the ring, at 160, 200, 240 and 280, enough for the
  // three cars of each pool.
  Run(4);
  EXPECT_EQ(s->activebots1 + s->activebots2, 6);
  for (GameObject* c : Cars(*s)) {
    ASSERT_TRUE(c->activeSelf());
    auto* ai = c->GetComponent<bot_AI>();
    ASSERT_NE(ai->target.get(), nullptr);
  }
  // Each placement counted on its waypoint; the counts follow the cars' targets.
  int total = 0;
  for (auto* p : GameObject::FindObjectsOfType<pointNext>()) total += p->zanyat;
  EXPECT_EQ(total, 6);
}

TEST_F(TrafficPools, ParkedBeyondTheRingReleasesItsWaypoint) {
  option_values::bots = 0;
  // Waypoints at 180, 215, 250 and 285 are all inside the 150..300 ring, so both pools can fill
  // up. From z = -400 the nearest is 580 m away, which also keeps a parked car from being placed
  // again.
  bot_spawn* s = Spawner(4, 180, 35);
  Run(3);
  ASSERT_EQ(s->activebots1 + s->activebots2, 6);
  s->Player->transform().SetPosition({0, 1, -400});  // all cars now beyond 300 m; no waypoint inside
  Run(0.5f);
  EXPECT_EQ(s->activebots1 + s->activebots2, 0);
  for (GameObject* c : Cars(*s)) {
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(c->transform().position(), bot_spawn::kParking);
    EXPECT_EQ(c->GetComponent<bot_AI>()->target.get(), nullptr);
  }
  for (auto* p : GameObject::FindObjectsOfType<pointNext>()) EXPECT_EQ(p->zanyat, 0) << p->gameObject()->name();
}

TEST_F(TrafficPools, NoTrafficInNetworkPlayOrWithTheOptionOff) {
  option_values::bots = 3;
  bot_spawn* s = Spawner(4, 200, 10);
  Run(1);
  EXPECT_EQ(s->numb, 0);
  EXPECT_TRUE(Cars(*s).empty());
#ifdef TRAFFIC_TEST_NET
  using Multiplayer::MultiplayerMode;
  for (MultiplayerMode mode : {MultiplayerMode::Server, MultiplayerMode::Client}) {
    Engine::ResetForTests();
    SetUp();
    // Set after SetUp, which resets it to 1. Traffic is switched on here so that the empty pools
    // can only come from the network mode.
    option_values::bots = 2;
    Multiplayer::MultiplayerValues::Mode = mode;
    bot_spawn* n = Spawner(4, 200, 10);
    Run(1);
    // Mode is a static shared with later tests, so it goes back to None as soon as the run is
    // over.
    Multiplayer::MultiplayerValues::Mode = MultiplayerMode::None;
    EXPECT_EQ(n->numb, 0);
    EXPECT_TRUE(Cars(*n).empty());
  }
#endif
}

TEST_F(TrafficPools, BrokenPoolDataLeavesThePoolEmptyWithOneLine) {
  struct Row { std::vector<int32_t> weights; int models; bool spawnPoints; const char* line; };
  const Row rows[] = {
      {{1}, 2, true, "1 weights in BotCountRare for 2 car models"},
      {{2, -1}, 2, true, "a negative weight in BotCountRare"},
      {{0, 0}, 2, true, "the weights in BotCountRare add up to 0"},
      {{}, 0, true, "no car models in PrefBot"},
      {{1, 1}, 2, false, "no spawn waypoints tagged \"Point1\""},
  };
  for (const Row& r : rows) {
    Engine::ResetForTests();
    SetUp();
    // Capturing has to begin before the first frame, when the spawner reports its data. A new
    // capture per row keeps the messages of the rows apart.
    LogCapture log;
    bot_spawn* s = Spawner(r.spawnPoints ? 2 : 0, 250, 10);
    // Replaces what Spawner filled in before any frame has run. Resizing to 2 keeps both models
    // and resizing to 0 leaves none.
    s->BotCountRare = r.weights;
    s->PrefBot.resize(static_cast<size_t>(r.models));
    Run(0.5f);
    EXPECT_TRUE(s->Bots1.empty()) << r.line;
    int lines = 0;
    // Only an exact match for pool 1 counts; pool 2 reports under its own number. Exactly one
    // match after 30 frames shows that the complaint is not repeated each frame.
    for (const std::string& t : log.Texts()) lines += t == std::string("Traffic: pool 1 stays empty: ") + r.line;
    EXPECT_EQ(lines, 1) << r.line;
  }
}

TEST_F(TrafficScene, PlayerTriggerRuleHoldsWhileStraightAndReleasesOnce) {
  GameObject* wp = GameObject::Create("Merge");
  auto* me = wp->AddComponent<pointNext>();
  GameObject* volume = GameObject::Create("PT");
  auto* trigger = volume->AddComponent<bot_playertrigger>();
  auto* rule = wp->AddComponent<bot_check_player_trigger>();
  rule->player_trigger = trigger;
  // One frame lets the components start with P still false, so the change below is seen as the
  // player's arrival.
  Run(kFrame);
  trigger->P = true;
  Run(kFrame);
  EXPECT_TRUE(me->stop);
  me->stop = false;  // another writer cannot lift it while the player goes straight
  Run(kFrame);
  EXPECT_TRUE(me->stop);
  trigger->P = false;
  Run(kFrame);
  EXPECT_FALSE(me->stop) << "released in the frame the player leaves";
  me->stop = true;  // another writer's hold is left alone afterwards
  // The release belongs to the moment P falls. For the next 30 frames the rule must write nothing,
  // or it would undo holds set by others.
  Run(0.5f);
  EXPECT_TRUE(me->stop);
}

TEST_F(TrafficScene, LightSwitchesLampsAndHoldsTheApproachThatMayNotGo) {
  GameObject* go = GameObject::Create("Svetofor");
  auto* light = go->AddComponent<Svetofor>();
  std::vector<GameObject*> lamps;
  for (int k = 0; k < 4; ++k) lamps.push_back(GameObject::Create("lamp" + std::to_string(k)));
  light->o1 = {lamps[0]};
  light->o2 = {lamps[1]};
  light->o3 = {lamps[2]};
  light->o4 = {lamps[3]};
  auto* a = GameObject::Create("A")->AddComponent<pointNext>();
  auto* b = GameObject::Create("B")->AddComponent<pointNext>();
  light->pnt1 = {a};
  light->pnt2 = {b};
  Run(kFrame);
  struct Row { float time; int phase; bool aHeld, bHeld; };
  // Each approach may go in one phase only, a in phase 0 and b in phase 2. Phases 1 and 3 hold
  // both, so the junction can clear before the other side is let in.
  const Row rows[] = {{1, 0, false, true}, {15.5f, 1, true, true}, {20, 2, true, false}, {31.5f, 3, true, true}};
  for (const Row& r : rows) {
    light->time = r.time;
    // The clock is set by hand and stepped by zero seconds, so the phase, lamps and holds follow
    // from that time alone and the rows do not depend on one another.
    light->Step(0);
    EXPECT_EQ(light->n, r.phase) << r.time;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(lamps[static_cast<size_t>(k)]->activeSelf(), k == r.phase) << r.time << " lamp " << k;
    EXPECT_EQ(a->stop, r.aHeld) << r.time;
    EXPECT_EQ(b->stop, r.bHeld) << r.time;
  }
}

}  // namespace
}  // namespace rh::game
