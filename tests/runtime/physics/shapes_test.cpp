/*
 * Checks collider behaviour from the outside: tests build game objects, cast rays or step the
 * simulation, and compare hit heights, positions and log messages with values worked out by hand.
 * Most tests share a fixture that points the content path at a temporary directory, so mesh and
 * terrain files written by a test are found by the same relative names its colliders use. A helper
 * that casts a ray straight down turns a collider's shape into one number, the distance to its
 * top. Edits to fields or transforms are followed by a step or a sync where the test relies on one
 * to carry them over. The last two tests use no fixture and cover the wheel friction curve and
 * repeated installation of physics.
 */
#include <filesystem>
#include <fstream>

#include "physics_fixture.h"
#include "runtime/core/log.h"
#include "runtime/core/mesh_data.h"
#include "runtime/core/paths.h"
#include "runtime/core/registry.h"
#include "runtime/core/scene_file.h"
#include "runtime/physics/capsule_collider.h"
#include "runtime/physics/fixed_joint.h"
#include "runtime/physics/mesh_collider.h"
#include "runtime/physics/sphere_collider.h"
#include "runtime/physics/terrain_collider.h"

namespace rh::testing {
namespace {

class Shapes : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    // The test's name is part of the path, so the clean-up of one test cannot delete the files of
    // another in this suite.
    dir_ = std::filesystem::temp_directory_path() /
           ("rh_physics_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Write opens files but creates no directories, so both subdirectories must exist before a
    // test calls it.
    std::filesystem::create_directories(dir_ / "meshes");
    std::filesystem::create_directories(dir_ / "terrain");
    // The content path is global state: it is saved before being replaced, and TearDown puts it
    // back so that later tests do not look in a deleted directory.
    oldContent_ = Paths::Content();
    Paths::SetContent(dir_.string());
  }
  void TearDown() override {
    Paths::SetContent(oldContent_);
    std::filesystem::remove_all(dir_);
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and a
  // collider can read it straight away. Binary mode keeps newline bytes in the serialized data
  // from being translated.
  void Write(const std::string& rel, const std::string& bytes) {
    std::ofstream(dir_ / rel, std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
  std::string oldContent_;
};

// Casts 100 units straight down and returns the distance, or -1 for a miss, so callers test for a
// miss with "less than 0". On a miss *hit keeps its old contents. The direction has length 1,
// which makes the surface height from.y minus the result. Each call also checks that Blocked gives
// the same yes or no as Raycast.
float DownHit(const Vec3& from, RaycastHit* hit = nullptr, uint32_t mask = Layers::kDefaultRaycastLayers) {
  RaycastHit h;
  const bool got = Physics::Raycast(from, {0, -1, 0}, 100, &h, mask);
  EXPECT_EQ(Physics::Blocked(from, {0, -1, 0}, 100, mask), got) << "the first-hit search agrees";
  if (!got) return -1;
  if (hit) *hit = h;
  return h.distance;
}

TEST_F(Shapes, RaycastReportsTheHitAndSkipsTriggersAndMaskedLayers) {
  // The box is 1 high and centred at -0.5, which puts the floor's top at y = 0; a ray from y = 10
  // then measures exactly 10.
  GameObject* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10}, 0);
  GameObject* shelf = Box("Shelf", {0, 2, 0}, {2, 0.2f, 2}, 0);
  GameObject* zone = Box("Zone", {0, 4, 0}, {2, 1, 2}, 0);
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  RaycastHit hit;
  // The shelf's top is 2 + 0.1 = 2.1, hence 7.9. The zone's top is at 4.5, so a trigger that
  // counted would give 5.5.
  ASSERT_NEAR(DownHit({0, 10, 0}, &hit), 7.9f, 1e-3f);  // through the trigger onto the shelf
  EXPECT_EQ(hit.collider, shelf->GetComponent<Collider>());
  EXPECT_NEAR(hit.point.y, 2.1f, 1e-3f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-4f);
  EXPECT_EQ(hit.rigidbody, nullptr);
  // The default mask leaves this layer out, so the same ray now goes on to the floor; with kAll
  // below it meets the shelf again at 7.9.
  shelf->SetLayer(Layers::kIgnoreRaycast);
  Physics::SyncTransforms();
  EXPECT_NEAR(DownHit({0, 10, 0}, &hit), 10, 1e-3f);
  EXPECT_EQ(hit.collider, floor->GetComponent<Collider>());
  EXPECT_NEAR(DownHit({0, 10, 0}, nullptr, Layers::kAll), 7.9f, 1e-3f);
  EXPECT_LT(DownHit({0, 10, 0}, nullptr, 1u << 5), 0);  // nothing on layer 5
  // Degenerate rays hit nothing and do not crash.
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, 0, 0}, 100));
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, -1));
}

TEST_F(Shapes, DeactivatingOrMovingTakesEffectAtOnce) {
  GameObject* floor = Box("Floor", {0, -0.5f, 0}, {10, 1, 10}, 0);
  EXPECT_NEAR(DownHit({0, 10, 0}), 10, 1e-3f);
  // No step or sync stands between SetActive and the next ray, here or on reactivation: the change
  // has to be visible to queries immediately.
  floor->SetActive(false);
  EXPECT_LT(DownHit({0, 10, 0}), 0);
  floor->SetActive(true);
  EXPECT_NEAR(DownHit({0, 10, 0}), 10, 1e-3f);
  // Centre 1.5 plus half the height of 1 puts the top at 2, so the distance becomes 8.
  floor->transform().SetPosition({0, 1.5f, 0});
  Physics::SyncTransforms();
  EXPECT_NEAR(DownHit({0, 10, 0}), 8, 1e-3f);
  GameObject::Destroy(floor);
  // Destruction is checked only after a step has run.
  Steps(1);
  EXPECT_LT(DownHit({0, 10, 0}), 0);
}

TEST_F(Shapes, ChildCollidersBelongToTheNearestBody) {
  Ground();
  GameObject* cart = Box("Cart", {0, 3, 0}, {1, 0.2f, 1}, 10);
  GameObject* mast = GameObject::Create("Mast");
  mast->transform().SetParent(&cart->transform(), false);
  mast->transform().SetLocalPosition({0, 1, 0});
  // The mast has no Rigidbody of its own, so its box must attach to the cart's body, found through
  // the parent.
  auto* mastBox = mast->AddComponent<BoxCollider>();
  mastBox->size = {0.2f, 2, 0.2f};
  EXPECT_EQ(mastBox->attachedRigidbody(), cart->GetComponent<Rigidbody>());
  RaycastHit hit;
  // Cart at 3, mast 1 above it, box 2 tall: the box spans y = 3 to 5. The hit names the mast's
  // collider but the cart's body.
  ASSERT_NEAR(DownHit({0, 10, 0}, &hit), 10 - 5, 1e-3f);  // the mast's top at y = 5
  EXPECT_EQ(hit.collider, mastBox);
  EXPECT_EQ(hit.rigidbody, cart->GetComponent<Rigidbody>());
  Seconds(3);
  // Fell as one piece: the mast still stands on the cart.
  EXPECT_NEAR(mast->transform().position().y - cart->transform().position().y, 1, 1e-3f);
  // The centre of mass follows the colliders' volumes: 0.08 m³ of mast 1 m up, 0.2 m³ of cart.
  EXPECT_NEAR(cart->GetComponent<Rigidbody>()->centerOfMass().y, 0.08f / 0.28f, 1e-4f);
}

TEST_F(Shapes, MovingABodysTransformTeleportsItAndKeepsItsVelocity) {
  // Without gravity the puck's movement comes from its velocity alone, so the expected positions
  // are exact sums.
  Physics::gravity = Vec3(0);
  GameObject* b = Box("Puck", {0, 0, 0}, {1, 1, 1}, 1);
  auto* rb = b->GetComponent<Rigidbody>();
  rb->SetVelocity({1, 0, 0});
  Steps(10);
  // Ten steps at 1 m/s cover 0.2 m, which is 0.02 s a step.
  EXPECT_NEAR(b->transform().position().x, 0.2f, 1e-3f);
  // The jump of 100 must not be read as motion: the next ten steps add just 0.2 again and the
  // velocity stays 1.
  b->transform().SetPosition({100, 0, 0});
  Steps(10);
  EXPECT_NEAR(b->transform().position().x, 100.2f, 1e-3f);
  EXPECT_NEAR(rb->velocity().x, 1, 1e-4f);
  // The collider has to travel with the body: the puck's top is at 0.5, so a ray at its new place
  // measures 9.5.
  EXPECT_NEAR(DownHit({100.2f, 10, 0}), 9.5f, 1e-3f);
}

TEST_F(Shapes, ShapesStandWhereTheirFieldsSay) {
  struct Case {
    const char* name;
    std::function<void(GameObject*)> add;
    float top;  // expected hit height of a ray down through the origin
  };
  // Box: centre 1 and height 2 span 0 to 2. The capsule's height includes its round ends, so an
  // upright one of height 2 tops out at 1; laid along x, only its radius of 0.3 is left above the
  // origin.
  const Case cases[] = {
      {"box", [](GameObject* g) { auto* c = g->AddComponent<BoxCollider>(); c->size = {1, 2, 1}; c->center = {0, 1, 0}; }, 2},
      {"sphere", [](GameObject* g) { auto* c = g->AddComponent<SphereCollider>(); c->radius = 0.7f; }, 0.7f},
      {"capsule", [](GameObject* g) { auto* c = g->AddComponent<CapsuleCollider>(); c->radius = 0.3f; c->height = 2; }, 1},
      {"capsule along x", [](GameObject* g) { auto* c = g->AddComponent<CapsuleCollider>(); c->radius = 0.3f; c->height = 2; c->direction = 0; }, 0.3f},
  };
  for (const Case& c : cases) {
    GameObject* g = GameObject::Create(c.name);
    g->transform().SetLocalScale({1, 1, 1});
    c.add(g);
    // The ray is cast with no step after the fields were set, so the query itself must see the
    // finished shape.
    EXPECT_NEAR(DownHit({0, 10, 0}), 10 - c.top, 2e-3f) << c.name;
    // The cases share the origin, so the old shape must be gone before the next one is measured.
    GameObject::Destroy(g);
    Steps(1);
  }
}

TEST_F(Shapes, MeshAndTerrainFilesMakeGround) {
  MeshData quad;
  quad.positions = {{0, 1, 0}, {10, 1, 0}, {10, 1, 10}, {0, 1, 10}};
  // By the right-hand rule this winding faces down, yet the rays below come from above: the mesh
  // collider must be hit from its back side too.
  quad.submeshes = {{0, 1, 2, 2, 3, 0}};
  Write("meshes/quad.mesh", quad.Serialize());
  HeightGrid grid;
  grid.columns = 3;
  grid.rows = 2;
  // Heights are stored row by row: 0, 1, 2 along x in row 0, then 3, 4, 5 in row 1.
  grid.heights = {0, 1, 2, 3, 4, 5};  // rises along +x and +z
  Write("terrain/hill.height", grid.Serialize());

  GameObject* road = GameObject::Create("Road");
  road->AddComponent<MeshCollider>()->mesh = "meshes/quad.mesh";
  GameObject* hill = GameObject::Create("Hill");
  hill->transform().SetPosition({100, 0, 0});
  auto* terrain = hill->AddComponent<TerrainCollider>();
  terrain->heights = "terrain/hill.height";
  // Three columns over 20 and two rows over 10 put the grid points 10 apart in both directions.
  terrain->size = {20, 0, 10};
  EXPECT_NEAR(DownHit({5, 10, 5}), 9, 1e-3f);
  EXPECT_NEAR(DownHit({100, 10, 0}), 10, 1e-3f);      // corner (0, 0): height 0
  EXPECT_NEAR(DownHit({119.999f, 10, 0}), 8, 1e-3f);   // column 2: height 2
  EXPECT_NEAR(DownHit({100, 10, 9.999f}), 7, 1e-3f);   // row 1: height 3
  // x = 110 is column 1 and z = 5 lies halfway between its heights 1 and 4, giving 2.5.
  EXPECT_NEAR(DownHit({110, 10, 5}), 10 - 2.5f, 0.6f);  // in between
  // Along the ground, as a lamp's glare test looks: down into the slope, and just over it.
  for (const float drop : {0.2f, 0.03f}) {
    // At z = 9 the slope rises from 2.7 at x = 100 to 4.7 at x = 120. A drop of 0.2 brings the ray
    // from 6 down to the ground near x = 107.7; with 0.03 it is still at 5.25 when it leaves the
    // terrain at x = 120.
    const bool into = drop > 0.1f;
    EXPECT_EQ(Physics::Raycast({95, 6, 9}, {1, -drop, 0}, 40), into) << drop;
    EXPECT_EQ(Physics::Blocked({95, 6, 9}, {1, -drop, 0}, 40), into) << drop;
  }
  // A crate dropped on the mesh lands on it.
  GameObject* crate = Box("Crate", {5, 3, 5}, {1, 1, 1}, 5);
  Seconds(2);
  // The mesh lies at y = 1 and the crate's centre rests half its size above that.
  EXPECT_NEAR(crate->transform().position().y, 1.5f, 0.05f);
}

// A field changed after the collider was built (on static geometry or a body's collider) is
// picked up by the next step: the ray meets the new shape.
TEST_F(Shapes, FieldsChangedLaterRebuildTheShape) {
  for (const float y : {1.0f, 3.0f}) {
    MeshData quad;
    quad.positions = {{-5, y, -5}, {5, y, -5}, {5, y, 5}, {-5, y, 5}};
    quad.submeshes = {{0, 1, 2, 2, 3, 0}};
    // The two paths differ only in their letters, so a change check that compared lengths would
    // miss the swap.
    Write(y == 1 ? "meshes/low.mesh" : "meshes/top.mesh", quad.Serialize());  // names of one length
  }
  // The change callback only assigns a field and calls nothing on the collider, so noticing the
  // edit is left to the step.
  struct Case {
    const char* name;
    std::function<GameObject*()> make;
    std::function<void(GameObject*)> change;
    float before, after;  // the ray's hit height, or -1 for none
  };
  // Boxes centred at the origin with height 2 top out at 1; height 4, or a centre raised by 1,
  // moves the top to 2. A trigger is skipped by the ray, hence -1.
  const Case cases[] = {
      {"mesh path", [] { GameObject* g = GameObject::Create("M"); g->AddComponent<MeshCollider>()->mesh = "meshes/low.mesh"; return g; },
       [](GameObject* g) { g->GetComponent<MeshCollider>()->mesh = "meshes/top.mesh"; }, 1, 3},
      {"box size", [] { return Box("B", {0, 0, 0}, {2, 2, 2}, 0); },
       [](GameObject* g) { g->GetComponent<BoxCollider>()->size = {2, 4, 2}; }, 1, 2},
      {"made a trigger", [] { return Box("B", {0, 0, 0}, {2, 2, 2}, 0); },
       [](GameObject* g) { g->GetComponent<BoxCollider>()->isTrigger = true; }, 1, -1},
      {"a body's box centre", [] {
         GameObject* g = Box("K", {0, 0, 0}, {2, 2, 2}, 1);
         // A kinematic body does not fall, so the steps before each ray leave the box where the
         // expected heights assume it.
         g->GetComponent<Rigidbody>()->isKinematic = true;
         return g;
       }, [](GameObject* g) { g->GetComponent<BoxCollider>()->center = {0, 1, 0}; }, 1, 2},
      {"a body's box made a trigger", [] {
         GameObject* g = Box("K", {0, 0, 0}, {2, 2, 2}, 1);
         g->GetComponent<Rigidbody>()->isKinematic = true;
         return g;
       }, [](GameObject* g) { g->GetComponent<BoxCollider>()->isTrigger = true; }, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* g = c.make();
    // This step builds the original shape first; without it the change could simply be part of the
    // first build.
    Steps(1);
    // Converts the distance into a height, keeping -1 for a miss; the expected heights are
    // positive, so the two cannot be confused.
    auto top = [] { const float d = DownHit({0, 10, 0}); return d < 0 ? -1 : 10 - d; };
    EXPECT_NEAR(top(), c.before, 1e-3f);
    c.change(g);
    Steps(1);
    EXPECT_NEAR(top(), c.after, 1e-3f);
    GameObject::Destroy(g);
    Steps(1);
  }
}

// A mesh collider on a turned, stretched object: its rays meet the mesh where it stands.
TEST_F(Shapes, TurnedAndScaledMeshIsHitWhereItStands) {
  MeshData slab;
  // Points 0 to 3 are the bottom corners and 4 to 7 the top ones, in the same order around.
  slab.positions = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}, {0, 1, 0}, {10, 1, 0}, {10, 1, 10}, {0, 1, 10}};
  slab.submeshes = {{4, 6, 5, 6, 4, 7, 0, 1, 2, 2, 3, 0}};  // top face up, bottom face
  Write("meshes/slab.mesh", slab.Serialize());
  GameObject* o = GameObject::Create("Slab");
  o->transform().SetPosition({100, 2, 50});
  o->transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
  // Different factors per axis stretch the slab to 20 x 3 x 5, so a hit normal has to come out
  // vertical and of length 1 despite the uneven scale.
  o->transform().SetLocalScale({2, 3, 0.5f});
  o->AddComponent<MeshCollider>()->mesh = "meshes/slab.mesh";
  // Local (x, z) in [0, 20] x [0, 5] turned a quarter about y: world x in [100, 105],
  // z in [30, 50]; the top face at y = 2 + 3.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({102, 20, 40}, {0, -1, 0}, 100, &hit));
  EXPECT_NEAR(hit.point.y, 5, 1e-4f);
  EXPECT_NEAR(hit.normal.y, 1, 1e-5f);
  EXPECT_EQ(hit.collider, o->GetComponent<MeshCollider>());
  EXPECT_FALSE(Physics::Raycast({107, 20, 40}, {0, -1, 0}, 100));  // beside it
  // Without the turn the slab would cover x 100 to 120 and z 50 to 55 and be hit here, so this
  // miss shows that the rotation is applied.
  EXPECT_FALSE(Physics::Raycast({102, 20, 52}, {0, -1, 0}, 100));  // beyond its far end
  ASSERT_TRUE(Physics::Raycast({102, -20, 31}, {0, 1, 0}, 100, &hit));
  EXPECT_NEAR(hit.point.y, 2, 1e-4f);  // from below: the bottom face
}

TEST_F(Shapes, MissingOrDamagedFilesLogAndLeaveTheColliderEmpty) {
  Write("meshes/bad.mesh", "RHMESH1");
  // Capturing starts before the colliders exist, so messages from building them are not lost.
  LogCapture log;
  GameObject* a = GameObject::Create("A");
  a->AddComponent<MeshCollider>()->mesh = "meshes/bad.mesh";
  GameObject* b = GameObject::Create("B");
  b->AddComponent<TerrainCollider>()->heights = "terrain/none.height";
  // A second user of the same bad mesh, to check that the message belongs to the file and not to
  // each collider.
  GameObject* c = GameObject::Create("C");
  c->AddComponent<MeshCollider>()->mesh = "meshes/bad.mesh";
  // The second step gives a failed load the chance to be tried and reported again; the count of 1
  // below rules that out.
  Steps(2);
  EXPECT_LT(DownHit({0, 10, 0}), 0);
  EXPECT_EQ(log.Count("MeshCollider: cannot use mesh \"meshes/bad.mesh\"; the collider stays empty"), 1);
  EXPECT_TRUE(log.Contains(
      "TerrainCollider: cannot use height grid \"terrain/none.height\" (needs at least 2x2 points); "
      "the collider stays empty"));
}

// A scene's many mesh colliders, built together: their files are read side by side, each once;
// every collider stands on its own mesh, and a bad file is reported once however many use it.
TEST_F(Shapes, ManyMeshCollidersBuiltTogetherEachGetTheirOwnMesh) {
  constexpr int kMeshes = 12;
  for (int i = 0; i < kMeshes; ++i) {
    MeshData quad;
    // Each mesh has its own height, 1 to 12, so a collider given another one's mesh shows up as a
    // wrong distance.
    const float y = 1.0f + static_cast<float>(i);
    quad.positions = {{0, y, 0}, {10, y, 0}, {10, y, 10}, {0, y, 10}};
    quad.submeshes = {{0, 1, 2, 2, 3, 0}};
    Write("meshes/q" + std::to_string(i) + ".mesh", quad.Serialize());
  }
  Write("meshes/bad.mesh", "RHMESH1");
  LogCapture log;
  // Each mesh twice, 100 m apart in x, the bad and the missing file among them.
  for (int copy = 0; copy < 2; ++copy)
    for (int i = 0; i < kMeshes; ++i) {
      GameObject* go = GameObject::Create("Q");
      // The quads are 10 wide and stand 20 apart in z, so a ray through the middle of one cannot
      // meet its neighbour.
      go->transform().SetPosition({100.0f * static_cast<float>(copy), 0, 20.0f * static_cast<float>(i)});
      go->AddComponent<MeshCollider>()->mesh = "meshes/q" + std::to_string(i) + ".mesh";
      GameObject::Create("Bad")->AddComponent<MeshCollider>()->mesh = "meshes/bad.mesh";
      GameObject::Create("Gone")->AddComponent<MeshCollider>()->mesh = "meshes/gone.mesh";
    }
  Steps(1);
  // For i = 3 the quad lies at y = 4 and the ray from 50 goes down at z = 65, measuring 46 = 49 -
  // 3.
  for (int copy = 0; copy < 2; ++copy)
    for (int i = 0; i < kMeshes; ++i)
      EXPECT_NEAR(DownHit({100.0f * static_cast<float>(copy) + 5, 50, 20.0f * static_cast<float>(i) + 5}),
                  49.0f - static_cast<float>(i), 1e-3f)
          << copy << " " << i;
  // Twenty-four colliders name this file, and as many name the missing one, yet each file gets a
  // single message.
  EXPECT_EQ(log.Count("MeshCollider: cannot use mesh \"meshes/bad.mesh\"; the collider stays empty"), 1);
  EXPECT_EQ(log.Count("MeshCollider: cannot use mesh \"meshes/gone.mesh\"; the collider stays empty"), 1);
}

TEST_F(Shapes, SceneFileSetsTheRegisteredFields) {
  nlohmann::json doc = nlohmann::json::parse(R"({ "objects": [
    { "name": "Anchor", "components": [ { "type": "Rigidbody", "fields": { "isKinematic": true } } ] },
    { "name": "Pole", "position": [0, 2, 0], "layer": 2, "components": [
      { "type": "Rigidbody", "fields": { "mass": 30, "drag": 0.5, "angularDrag": 1, "useGravity": false,
                                         "centerOfMass": [0, 1, 0], "freezeRotation": true } },
      { "type": "CapsuleCollider", "fields": { "radius": 0.1, "height": 4, "direction": 1,
                                               "friction": 0.3, "bounciness": 0.2, "isTrigger": false } },
      { "type": "FixedJoint", "fields": { "connectedBody": "Anchor", "breakForce": 5000, "breakTorque": 800 } },
      { "type": "WheelCollider", "fields": { "radius": 0.4, "forwardStiffness": 0.7, "sidewaysExtremumSlip": 0.25,
                                             "center": [0, -0.1, 0] } } ] } ] })");
  // The builder holds doc by reference, so doc must be alive when LoadNow runs it. A failed ASSERT
  // inside the lambda leaves only the lambda; the null check on Pole below is what stops the test.
  SceneManager::SetBuilder(5, [&doc] { ASSERT_TRUE(SceneFile::BuildScene(doc, "test")); });
  ASSERT_TRUE(SceneManager::LoadNow(5));
  GameObject* pole = GameObject::Find("Pole");
  ASSERT_NE(pole, nullptr);
  auto* rb = pole->GetComponent<Rigidbody>();
  EXPECT_EQ(rb->mass, 30);
  EXPECT_EQ(rb->drag, 0.5f);
  EXPECT_FALSE(rb->useGravity);
  EXPECT_TRUE(rb->freezeRotation);
  // The value given in the file wins over one derived from colliders, which for this centred
  // capsule would be 0.
  EXPECT_EQ(rb->centerOfMass(), Vec3(0, 1, 0));
  auto* cap = pole->GetComponent<CapsuleCollider>();
  EXPECT_EQ(cap->height, 4);
  EXPECT_EQ(cap->friction, 0.3f);
  auto* joint = pole->GetComponent<FixedJoint>();
  // The file holds just the object's name; loading has to turn it into that object's Rigidbody.
  EXPECT_EQ(joint->connectedBody.get(), GameObject::Find("Anchor")->GetComponent<Rigidbody>());
  EXPECT_EQ(joint->breakTorque, 800);
  auto* wheel = pole->GetComponent<WheelCollider>();
  EXPECT_EQ(wheel->radius, 0.4f);
  // The wheel's flat field names in the file end up inside its two friction curves.
  EXPECT_EQ(wheel->forwardFriction().stiffness, 0.7f);
  EXPECT_EQ(wheel->sidewaysFriction().extremumSlip, 0.25f);
  Steps(5);
  // Gravity is off and the anchor is kinematic, so neither the joint nor the steps may shift the
  // pole.
  EXPECT_NEAR(pole->transform().position().y, 2, 1e-3f);
}

TEST(WheelFrictionCurveTest, ShapeOfTheCurve) {
  WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  struct Row {
    float slip, value;
  };
  // Slip 0.6 is halfway between the peak at 0.4 and the tail at 0.8, so the value is halfway
  // between 1 and 0.5. Past 0.8 the curve stays at 0.5, and negative slip mirrors the result with
  // its sign flipped.
  const Row rows[] = {{0, 0}, {0.4f, 1}, {0.6f, 0.75f}, {0.8f, 0.5f}, {5, 0.5f}, {-0.4f, -1}, {-5, -0.5f}};
  for (const Row& r : rows) EXPECT_NEAR(c.Evaluate(r.slip), r.value, 1e-5f) << r.slip;
  EXPECT_GT(c.Evaluate(0.1f), c.Evaluate(0.05f));  // rising to the extremum
  // A straight line from 0 to the peak would give 0.975 here, outside the tolerance.
  EXPECT_NEAR(c.Evaluate(0.39f), 1, 1e-3f);        // flat at the extremum
  c.stiffness = 0.5f;
  EXPECT_NEAR(c.Evaluate(0.4f), 0.5f, 1e-6f);
  // Negative stiffness yields 0 and not a force in the opposite direction.
  c.stiffness = -0.2f;
  EXPECT_EQ(c.Evaluate(0.4f), 0);
}

TEST(InstallPhysicsTest, CanBeCalledAgainAfterAReset) {
  InstallPhysics();
  InstallPhysics();
  EXPECT_NE(ComponentRegistry::Find("WheelCollider"), nullptr);
  // Counted after two installs and compared below with the count after a single one: they match
  // only if the second call added no systems.
  size_t systems = Engine::systems().size();
  Engine::ResetForTests();
  EXPECT_EQ(Engine::systems().size(), 0u);
  InstallPhysics();
  EXPECT_EQ(Engine::systems().size(), systems);
  GameObject* g = GameObject::Create("Crate");
  g->AddComponent<BoxCollider>();
  g->AddComponent<Rigidbody>();
  g->transform().SetPosition({0, 1, 0});
  // The frame must be long enough to contain a physics step; falling shows that the reinstalled
  // systems really run, beyond being registered.
  Engine::RunFrame(0.1f);
  EXPECT_LT(g->transform().position().y, 1);
}

}  // namespace
}  // namespace rh::testing
