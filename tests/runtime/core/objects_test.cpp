/*
 * Covers the life of game objects, from templates and copies through activation, lookup and
 * destruction to scene changes, and the poses of their transforms. Recorder components write their
 * callbacks to a shared Journal, which the ObjectsTest fixture clears before each test. Destroy
 * only marks its target and the frame carries it out, so the tests run a frame before they expect
 * something gone. The TransformTest cases run no frames: they change poses and read them back
 * directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "recorder.h"
#include "runtime/core/scene.h"

using namespace rh;
using rh::testing::CountOf;
using rh::testing::Journal;
using rh::testing::Recorder;

namespace {
// Holds a reference of each kind, so that a copy shows which are redirected to its own parts and
// which are left alone.
class Linker : public Behaviour<Linker> {
 public:
  Ref<GameObject> target;
  Ref<Transform> wheel;
  Ref<Recorder> recorder;
  Ref<GameObject> outside;
  int value = 0;
};

// Destroys its list of objects from its own OnDestroy.
class Chain : public Recorder {
 public:
  std::vector<Ref<GameObject>> also;
  void OnDestroy() override {
    // The base call writes the journal entry, so this object's entry comes before anything it
    // marks.
    Recorder::OnDestroy();
    for (auto& g : also)
      if (g) GameObject::Destroy(g.get());
  }
};

class ObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { Journal().clear(); }
};
}  // namespace

TEST_F(ObjectsTest, InstantiateDeepCopiesAndRedirectsInnerReferences) {
  GameObject* outside = GameObject::Create("world");
  GameObject* car = Templates::Begin("car");
  car->SetTag("Player");
  GameObject* wheel = Templates::AddChild(car, "wheel");
  wheel->transform().SetLocalPosition({1, 0, 2});
  auto* rec = wheel->AddComponent<Recorder>();
  auto* link = car->AddComponent<Linker>();
  link->target = car;
  link->wheel = &wheel->transform();
  link->recorder = rec;
  // This object is not part of the template's tree, so the copy must keep pointing at it, while
  // the three references above move to the copy's own parts.
  link->outside = outside;
  link->value = 7;
  EXPECT_TRUE(Journal().empty()) << "templates run no callbacks";

  // The pose given here becomes the pose of the copy's root.
  GameObject* copy = GameObject::Instantiate(car, {10, 0, 0}, EulerToQuat({0, 90, 0}));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, car);
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(copy->tag(), "Player");
  auto* l2 = copy->GetComponent<Linker>();
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->value, 7);
  EXPECT_EQ(l2->target.get(), copy);
  Transform* w2 = copy->transform().Find("wheel");
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(l2->wheel.get(), w2);
  EXPECT_EQ(l2->recorder.get(), w2->gameObject()->GetComponent<Recorder>());
  EXPECT_EQ(l2->outside.get(), outside);
  // The child's local pose is copied; its world pose follows the new root's pose.
  Vec3 wp = w2->position();
  // A yaw of 90 turns the wheel's local {1, 0, 2} into {2, 0, -1}, and the root at {10, 0, 0}
  // makes that {12, 0, -1}.
  EXPECT_NEAR(wp.x, 12, 1e-4);
  EXPECT_NEAR(wp.z, -1, 1e-4);
  // The single Awake comes from the copied wheel; the template's own recorder stays silent.
  EXPECT_EQ(CountOf("r.Awake"), 1);
}

TEST_F(ObjectsTest, RefsReadNullOnceTheTargetIsDestroyed) {
  GameObject* a = GameObject::Create("a");
  auto* rec = a->AddComponent<Recorder>();
  // References to an object, to its component and to its transform must all read null once the
  // object is gone.
  Ref<GameObject> ra = a;
  Ref<Recorder> rr = rec;
  Ref<Transform> rt = &a->transform();
  GameObject::Destroy(a);
  EXPECT_TRUE(ra);  // still there until the end of the frame
  Engine::RunFrame(0.01f);
  EXPECT_FALSE(ra);
  EXPECT_FALSE(rr);
  EXPECT_FALSE(rt);
}

TEST_F(ObjectsTest, DestroyTakesChildrenAndCanWait) {
  GameObject* p = GameObject::Create("p");
  GameObject* c = GameObject::Create("c");
  // The child is never destroyed by itself; it has to go, with its OnDestroy, because its parent
  // does.
  c->transform().SetParent(&p->transform());
  c->AddComponent<Recorder>();
  GameObject* later = GameObject::Create("later");
  GameObject::Destroy(p);
  GameObject::Destroy(later, 0.5f);
  Engine::RunFrame(0.1f);
  EXPECT_EQ(GameObject::Find("c"), nullptr);
  EXPECT_EQ(CountOf("r.OnDestroy"), 1);
  EXPECT_NE(GameObject::Find("later"), nullptr);
  // One frame has passed, so these three bring the time to 0.4 s, short of the 0.5 s delay. The
  // next frame reaches it.
  for (int i = 0; i < 3; ++i) Engine::RunFrame(0.1f);
  EXPECT_NE(GameObject::Find("later"), nullptr);
  Engine::RunFrame(0.1f);
  EXPECT_EQ(GameObject::Find("later"), nullptr);
}

// The frame's end destroys in creation order whatever order the objects were marked in; what a
// destroy callback marks comes in its turn when made later than the object being destroyed and
// goes without callbacks when made earlier; a child goes with its parent's callbacks.
TEST_F(ObjectsTest, DestroyCallbacksComeInCreationOrder) {
  Chain* c[6];
  GameObject* g[6];
  for (int i = 0; i < 6; ++i) {
    // The names run from a to f in creation order and serve as labels too, so a journal entry such
    // as "b.OnDestroy" tells which object it came from.
    g[i] = GameObject::Create(std::string(1, static_cast<char>('a' + i)));
    c[i] = g[i]->AddComponent<Chain>();
    c[i]->label = g[i]->name();
  }
  GameObject* child = GameObject::Create("kid");
  child->transform().SetParent(&g[3]->transform());
  child->AddComponent<Recorder>()->label = "kid";
  c[3]->also = {g[5], g[0]};  // d takes f (made later) and a (made earlier)
  c[5]->also = {g[2]};        // f takes c, made earlier than f but after d came
  GameObject* keep = GameObject::Create("keep");
  // d is marked before b on purpose: b is older and must still be destroyed first.
  GameObject::Destroy(g[3]);
  GameObject::Destroy(g[1]);
  Journal().clear();
  Engine::RunFrame(0.1f);
  std::vector<std::string> destroyed;
  for (const std::string& e : Journal())
    if (e.size() > 10 && e.compare(e.size() - 10, 10, ".OnDestroy") == 0) destroyed.push_back(e);
  // b comes first as the oldest one marked. kid's callback precedes that of its parent d. d then
  // marks f, which is younger and gets its turn, and a, which is older and goes silently, as does
  // c when f marks it.
  const std::vector<std::string> expected = {"b.OnDestroy", "kid.OnDestroy", "d.OnDestroy", "f.OnDestroy"};
  EXPECT_EQ(destroyed, expected);
  for (const char* gone : {"a", "b", "c", "d", "f", "kid"}) EXPECT_EQ(GameObject::Find(gone), nullptr) << gone;
  EXPECT_EQ(GameObject::Find("e"), g[4]);
  EXPECT_EQ(GameObject::Find("keep"), keep);
  GameObject::Destroy(g[4]);
  GameObject::Destroy(keep);
  Engine::RunFrame(0.1f);
}

TEST_F(ObjectsTest, FindByNamePathTagAndType) {
  GameObject* a = GameObject::Create("car");
  // Two objects share the tag: FindWithTag gives the one made first, and the list keeps creation
  // order.
  a->SetTag("stolb");
  GameObject* b = GameObject::Create("pole");
  b->SetTag("stolb");
  GameObject* cab = GameObject::Create("cab");
  cab->transform().SetParent(&a->transform());
  GameObject* hidden = GameObject::Create("hidden");
  hidden->AddComponent<Recorder>();
  hidden->SetActive(false);

  EXPECT_EQ(GameObject::Find("pole"), b);
  EXPECT_EQ(GameObject::Find("car/cab"), cab);
  // A leading slash makes no difference to a path that starts at a root object.
  EXPECT_EQ(GameObject::Find("/car/cab"), cab);
  // Find passes over inactive objects. FindObjectOfType does the same unless it is given true.
  EXPECT_EQ(GameObject::Find("hidden"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("stolb"), a);
  EXPECT_EQ(GameObject::FindGameObjectsWithTag("stolb"), (std::vector<GameObject*>{a, b}));
  EXPECT_EQ(GameObject::FindObjectOfType<Recorder>(), nullptr);
  EXPECT_NE(GameObject::FindObjectOfType<Recorder>(true), nullptr);
  EXPECT_EQ(a->transform().FindDeep("cab"), &cab->transform());
}

TEST_F(ObjectsTest, ActivationRunsCreatedEnabledAndDisabledCallbacks) {
  GameObject* p = GameObject::Create("p");
  p->SetActive(false);
  GameObject* c = GameObject::Create("c");
  // The parent is already inactive, so a component added below it gets no Awake until the parent
  // is activated.
  c->transform().SetParent(&p->transform());
  auto* r = c->AddComponent<Recorder>();
  EXPECT_TRUE(Journal().empty()) << "inactive parent: not created yet";
  p->SetActive(true);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
  Journal().clear();
  r->SetEnabled(false);
  r->SetEnabled(true);
  p->SetActive(false);
  // Switching the component off and on, or its parent off, calls OnDisable and OnEnable at once,
  // with no frame needed and no second Awake.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"r.OnDisable", "r.OnEnable", "r.OnDisable"}));
  Journal().clear();
  Engine::RunFrame(0.05f);
  EXPECT_TRUE(Journal().empty()) << "an inactive object runs nothing";
  p->SetActive(true);
  // Start has not run yet, since the only frame so far found the object inactive. It stays pending
  // while the component is disabled and comes once, in the first frame after it is enabled.
  r->SetEnabled(false);
  Journal().clear();
  Engine::RunFrame(0.05f);
  EXPECT_EQ(CountOf("r.Update"), 0) << "a disabled component gets no Update";
  EXPECT_EQ(CountOf("r.Start"), 0);
  r->SetEnabled(true);
  Engine::RunFrame(0.05f);
  EXPECT_EQ(CountOf("r.Start"), 1);
  EXPECT_EQ(CountOf("r.Update"), 1);
}

TEST_F(ObjectsTest, RemovingAComponentAtRunTime) {
  GameObject* a = GameObject::Create("a");
  auto* r = a->AddComponent<Recorder>();
  Engine::RunFrame(0.01f);
  // Destroying a component leaves its object alive, so a can still be used below.
  GameObject::Destroy(r);
  Engine::RunFrame(0.01f);
  EXPECT_EQ(a->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(CountOf("r.OnDestroy"), 1);
}

TEST_F(ObjectsTest, KeptObjectsSurviveSceneLoads) {
  SceneManager::SetBuilder(1, [] { GameObject::Create("garage"); });
  SceneManager::SetBuilder(2, [] { GameObject::Create("town"); });
  // LoadNow builds the scene at once, so "garage" is there before the keeper is made.
  SceneManager::LoadNow(1);
  GameObject* keeper = GameObject::Create("keeper");
  GameObject* child = GameObject::Create("child");
  child->transform().SetParent(&keeper->transform());
  GameObject::KeepAcrossScenes(child);  // keeps its whole root
  SceneManager::LoadScene(2);
  SceneManager::LoadScene(2);
  int loads = 0;
  // The listener is added after both requests and still hears the load, because LoadScene only
  // asks for it and the frame carries it out.
  SceneManager::AddLoadedListener([&](int) { ++loads; });
  Engine::RunFrame(0.01f);
  EXPECT_EQ(loads, 1) << "two requests in one frame load once";
  EXPECT_EQ(SceneManager::ActiveSceneIndex(), 2);
  EXPECT_EQ(GameObject::Find("garage"), nullptr);
  EXPECT_NE(GameObject::Find("town"), nullptr);
  // The child was the one passed to KeepAcrossScenes, yet the keeper above it must survive with
  // it, still as its parent.
  EXPECT_EQ(GameObject::Find("keeper/child"), child);
}

TEST(TransformTest, LocalAndWorldPosesAndDirections) {
  GameObject* p = GameObject::Create("p");
  p->transform().SetPosition({10, 0, 0});
  p->transform().SetEulerAngles({0, 90, 0});
  p->transform().SetLocalScale({2, 2, 2});
  GameObject* c = GameObject::Create("c");
  // With false the child keeps its local values, so it takes on the parent's position, turn and
  // scale.
  c->transform().SetParent(&p->transform(), false);
  c->transform().SetLocalPosition({0, 0, 1});
  Vec3 w = c->transform().position();
  // The local {0, 0, 1} is scaled by 2 to {0, 0, 2}, turned by the yaw of 90 to {2, 0, 0} and
  // moved by 10 along x, which gives 12.
  EXPECT_NEAR(w.x, 12, 1e-4);
  EXPECT_NEAR(w.z, 0, 1e-4);
  Vec3 f = c->transform().forward();
  EXPECT_NEAR(f.x, 1, 1e-5);
  // Takes the same steps backwards, from 12 to the local z of 1.
  Vec3 back = p->transform().InverseTransformPoint(w);
  EXPECT_NEAR(back.z, 1, 1e-4);
  // Reparenting keeps the world pose.
  c->transform().SetParent(nullptr, true);
  EXPECT_NEAR(c->transform().position().x, 12, 1e-4);
  // The child's own scale was 1 under a parent scaled by 2; to keep its world size without the
  // parent, the 2 becomes its local scale.
  EXPECT_NEAR(c->transform().localScale().x, 2, 1e-4);
  EXPECT_NEAR(c->transform().eulerAngles().y, 90, 1e-3);
  c->transform().SetPosition({0, 0, 0});
  c->transform().LookAt({0, 0, -5});
  EXPECT_NEAR(c->transform().eulerAngles().y, 180, 1e-3);
  // A loop in the hierarchy is refused.
  p->transform().SetParent(&c->transform());
  // p hangs under c by now, so this call would close a loop; it leaves c without a parent, as
  // before.
  c->transform().SetParent(&p->transform());
  EXPECT_EQ(c->transform().parent(), nullptr);
}

// A change of a transform's own pose, or of one above it, reaches the world pose of everything
// below, however often the world poses were read in between.
TEST(TransformTest, LocalChangesReachTheWorldPosesBelow) {
  GameObject* car = GameObject::Create("car");
  GameObject* axle = GameObject::Create("axle");
  GameObject* wheel = GameObject::Create("wheel");
  axle->transform().SetParent(&car->transform(), false);
  wheel->transform().SetParent(&axle->transform(), false);
  axle->transform().SetLocalPosition({1, 0, 0});
  wheel->transform().SetLocalPosition({0, 0, 1});
  struct Step {
    const char* what;
    std::function<void()> change;
    Vec3 wheelAt;
  };
  // The steps build on each other, each starting from the poses the last one left. After the turn,
  // the axle at {2, 5, 0} carries the wheel's local z along +x, giving {3, 5, 0}; scaling that z
  // by 3 then gives {5, 5, 0}.
  const Step steps[] = {
      {"as built", [] {}, {1, 0, 1}},
      {"the car moved", [&] { car->transform().SetPosition({0, 5, 0}); }, {1, 5, 1}},
      {"the axle moved", [&] { axle->transform().SetLocalPosition({2, 0, 0}); }, {2, 5, 1}},
      {"the axle turned", [&] { axle->transform().SetLocalEulerAngles({0, 90, 0}); }, {3, 5, 0}},
      {"the axle scaled", [&] { axle->transform().SetLocalScale({1, 1, 3}); }, {5, 5, 0}},
      {"the car moved again", [&] { car->transform().SetPosition({0, 0, 0}); }, {5, 0, 0}},
      {"the wheel moved", [&] { wheel->transform().SetLocalPosition({0, 1, 1}); }, {5, 1, 0}},
  };
  for (const Step& s : steps) {
    s.change();
    for (int read = 0; read < 2; ++read) {  // the second read from the caches
      // Reaches the same point two ways: through the wheel's own world position, and by putting
      // its local position through the axle's transform. A stale pose in either would show.
      const Vec3 at = wheel->transform().position(), via = axle->transform().TransformPoint(wheel->transform().localPosition());
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(at[k], s.wheelAt[k], 1e-4) << s.what << " axis " << k;
        EXPECT_NEAR(via[k], s.wheelAt[k], 1e-4) << s.what << " axis " << k;
      }
    }
  }
}

// A world position read with the matrices out of date is the matrix's own last column, bit for
// bit (a wheel reads its place every frame after turning it).
TEST(TransformTest, PositionIsTheWorldMatrixColumnToTheBit) {
  struct Case {
    Vec3 rootPos, rootEuler, rootScale, childPos, childEuler, childScale, leafPos;
  } cases[] = {
      {{10, 0, 0}, {0, 90, 0}, {2, 2, 2}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {0.3f, -0.2f, 1.7f}},
      {{-623.338f, -0.03f, -1181.7f}, {3, 90.4f, -1}, {1, 1, 1}, {0.8f, 0.35f, 1.3f}, {0, 14, 33}, {1, 1, 1}, {0, 0, 0}},
      {{1e3f, 5, -2e3f}, {45, 45, 45}, {0.5f, 3, 1.25f}, {-0.0f, 0.0f, -0.0f}, {0, 0, 180}, {-1, 1, 1}, {-0.0f, 1, -0.0f}},
      {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1e-7f, -3e5f, 7}, {89.9f, 0, 0}, {1e-3f, 1, 1e3f}, {2, 3, 4}},
      {{-0.0f, -0.0f, -0.0f}, {0, 0, 0}, {1, 1, 1}, {-0.0f, -0.0f, -0.0f}, {0, 0, 0}, {1, 1, 1}, {-0.0f, 0, -0.0f}},
  };
  for (const Case& k : cases) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("child");
    GameObject* leaf = GameObject::Create("leaf");
    child->transform().SetParent(&root->transform(), false);
    leaf->transform().SetParent(&child->transform(), false);
    for (int step = 0; step < 2; ++step) {  // fresh, then everything moved again
      // Adding -0.0 leaves each coordinate as it is, -0.0 included, whereas adding +0.0 would turn
      // -0.0 into +0.0 and lose the signed zeros of the cases.
      root->transform().SetPosition(k.rootPos + Vec3(step == 0 ? -0.0f : 1.0f));
      root->transform().SetEulerAngles(k.rootEuler);
      root->transform().SetLocalScale(k.rootScale);
      child->transform().SetLocalPosition(k.childPos);
      // The second pass turns the child by one more degree on each axis, so results kept from the
      // first pass no longer fit.
      child->transform().SetLocalEulerAngles(k.childEuler + Vec3(static_cast<float>(step)));
      child->transform().SetLocalScale(k.childScale);
      leaf->transform().SetLocalPosition(k.leafPos);
      // The child comes first, so its matrix has already been asked for when the leaf's position
      // is read.
      for (Transform* t : {&child->transform(), &leaf->transform()}) {
        const Vec3 read = t->position();                    // before the matrix is made
        // The fourth column of the matrix holds the translation, which is the world position.
        const Vec3 column = Vec3(t->localToWorldMatrix()[3]);
        EXPECT_EQ(std::memcmp(&read, &column, sizeof read), 0) << t->gameObject()->name() << " " << read.x;
        const Vec3 again = t->position();                   // from the made matrix
        EXPECT_EQ(std::memcmp(&again, &column, sizeof again), 0);
      }
    }
  }
}
