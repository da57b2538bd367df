// The engine's per-type component lists must always hold what a whole-scene search would find,
// in the same order, whatever happened to the objects since the list was first asked for.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/component_lists.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/scene.h"

using namespace rh;

namespace {

class Tracked : public Behaviour<Tracked> {
 public:
  std::string label;
};
// Derives from Tracked and not from Behaviour<TrackedKind>, so it brings its own Clone to make the
// copy a whole TrackedKind. A list of Tracked must include it.
class TrackedKind : public Tracked {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<TrackedKind>(*this);
  }
};
class Other : public Behaviour<Other> {};
// Asked for only once objects exist: the list must pick up what came before it.
class Late : public Behaviour<Late> {};

// Returns the base pointer in both cases, so callers can label either kind the same way.
Tracked* Put(GameObject* go, const std::string& label, bool kind = false) {
  Tracked* t = kind ? go->AddComponent<TrackedKind>() : go->AddComponent<Tracked>();
  t->label = label;
  return t;
}

// Turns a list into its labels in list order, so a failed comparison shows readable names and also
// catches a wrong order.
std::vector<std::string> Labels(const std::vector<Tracked*>& list) {
  std::vector<std::string> out;
  for (Tracked* t : list) out.push_back(t->label);
  return out;
}

// A small scene: a, b (two components, one of a derived kind, and one other type between),
// parent p with child c; the list is asked for once before the change.
struct World {
  GameObject *a, *b, *p, *c;
  // The order of creation here is the order the cases expect: a, b1, b2, c. The parent p carries
  // no Tracked, so it matters only through its child.
  World() {
    a = GameObject::Create("a");
    Put(a, "a");
    b = GameObject::Create("b");
    Put(b, "b1");
    b->AddComponent<Other>();
    Put(b, "b2", true);
    p = GameObject::Create("p");
    c = GameObject::Create("c");
    c->transform().SetParent(&p->transform());
    Put(c, "c");
  }
};

// Gives the first object with that name in scene order, or null when there is none.
GameObject* ByName(const std::string& name) {
  Scene& s = Scene::Current();
  for (size_t i = 0; i < s.objectCount(); ++i)
    if (s.objectAt(i)->name() == name) return s.objectAt(i);
  return nullptr;
}

// One row of the table: the change is made to a fresh World after the list has been asked for, and
// expected holds the labels that must be left, in order.
struct Case {
  const char* what;
  std::function<void(World&)> change;
  std::vector<std::string> expected;
};

}  // namespace

TEST(ComponentLists, FollowAddActivationDestructionAndSceneLoads) {
  const std::vector<Case> cases = {
      {"nothing changed", [](World&) {}, {"a", "b1", "b2", "c"}},
      {"object deactivated", [](World& w) { w.b->SetActive(false); }, {"a", "c"}},
      {"object deactivated and back: creation order kept",
       [](World& w) {
         // A whole frame passes while a is inactive, so it is really out of the list. It must come
         // back at the front and not at the end.
         w.a->SetActive(false);
         Engine::RunFrame(0.02f);
         w.a->SetActive(true);
       },
       {"a", "b1", "b2", "c"}},
      {"parent deactivated", [](World& w) { w.p->SetActive(false); }, {"a", "b1", "b2"}},
      {"component disabled stays, as a scene search finds it",
       [](World& w) { w.a->GetComponent<Tracked>()->SetEnabled(false); },
       {"a", "b1", "b2", "c"}},
      {"component added to an older object goes in its place",
       [](World& w) { Put(w.a, "a2"); },
       {"a", "a2", "b1", "b2", "c"}},
      {"new object goes last", [](World&) { Put(GameObject::Create("n"), "n"); },
       {"a", "b1", "b2", "c", "n"}},
      {"object destroyed: out at once, gone after the frame",
       [](World& w) {
         // Checked twice: here before a frame has run, when b is already marked for destruction,
         // and again by the loop after the frame that finishes it.
         GameObject::Destroy(w.b);
         EXPECT_EQ(Labels(ComponentLists::Live<Tracked>()),
                   (std::vector<std::string>{"a", "c"}));
         Engine::RunFrame(0.02f);
       },
       {"a", "c"}},
      {"parent destroyed takes the child", [](World& w) { GameObject::Destroy(w.p); }, {"a", "b1", "b2"}},
      {"component removed at the end of the frame",
       [](World& w) {
         // Index 0 is b1. Only the component goes; b itself stays and keeps b2.
         GameObject::Destroy(w.b->GetComponents<Tracked>()[0]);
         Engine::RunFrame(0.02f);
       },
       {"a", "b2", "c"}},
      {"child moved under a hidden parent",
       [](World& w) {
         GameObject* hidden = GameObject::Create("hidden");
         hidden->SetActive(false);
         // a is still switched on itself, but an inactive parent makes it inactive in the scene,
         // so it must leave the list without a SetActive call of its own.
         w.a->transform().SetParent(&hidden->transform());
       },
       {"b1", "b2", "c"}},
      {"copy of a template; the template itself never shows",
       [](World&) {
         GameObject* t = Templates::Begin("tpl");
         Put(t, "tpl");
         GameObject* copy = GameObject::Instantiate(t);
         // The copy starts with the label tpl. Renaming it tells it apart from the template, which
         // would show up as tpl if it got into the list.
         copy->GetComponent<Tracked>()->label = "copy";
       },
       {"a", "b1", "b2", "c", "copy"}},
      {"objects built while a load batch is open wait for it",
       [](World&) {
         Scene::Current().BeginBatch();
         Put(GameObject::Create("d"), "d");
         // d exists by now, yet the count stays at the four of World until EndBatch.
         EXPECT_EQ(ComponentLists::Live<Tracked>().size(), 4u);
         Scene::Current().EndBatch();
       },
       {"a", "b1", "b2", "c", "d"}},
      {"scene load: the old scene goes, kept objects stay, the new scene comes",
       [](World& w) {
         // Keeping b keeps both of its components. a and c belong to the old scene and go, and s
         // comes after the kept ones.
         GameObject::KeepAcrossScenes(w.b);
         SceneManager::SetBuilder(3, [] { Put(GameObject::Create("s"), "s"); });
         SceneManager::LoadNow(3);
       },
       {"b1", "b2", "s"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case needs an empty engine, because objects left from the one before would add to the
    // count of four.
    Engine::ResetForTests();
    World w;
    // This first request matters beyond its count: it makes the list exist before the change, so
    // the case tests how the list is kept up to date and not how it is first filled.
    ASSERT_EQ(ComponentLists::Live<Tracked>().size(), 4u);
    k.change(w);
    EXPECT_EQ(Labels(ComponentLists::Live<Tracked>()), k.expected);
    // Compares the pointers and their order with a full search, which would catch a wrong object
    // carrying the right label.
    EXPECT_EQ(ComponentLists::Live<Tracked>(), GameObject::FindObjectsOfType<Tracked>());
    EXPECT_EQ(ComponentLists::Live<Other>(), GameObject::FindObjectsOfType<Other>());
  }
}

TEST(ComponentLists, AListFirstAskedForLateFindsWhatCameBefore) {
  GameObject* x = GameObject::Create("x");
  x->AddComponent<Late>();
  GameObject* y = GameObject::Create("y");
  y->AddComponent<Late>();
  // y is inactive when the list is first asked for, so only x is found. Once activated, y must
  // join a list that already exists.
  y->SetActive(false);
  ASSERT_EQ(ComponentLists::Live<Late>().size(), 1u);
  EXPECT_EQ(ComponentLists::Live<Late>()[0]->gameObject(), x);
  y->SetActive(true);
  EXPECT_EQ(ComponentLists::Live<Late>(), GameObject::FindObjectsOfType<Late>());
  EXPECT_EQ(ComponentLists::Live<Late>().size(), 2u);
  // The lists keep following after a reset of the whole engine.
  Engine::ResetForTests();
  // The reset removes the objects, and a list that still held them would point at destroyed
  // components. The new object z then has to appear in the same list.
  EXPECT_TRUE(ComponentLists::Live<Late>().empty());
  GameObject::Create("z")->AddComponent<Late>();
  EXPECT_EQ(ComponentLists::Live<Late>().size(), 1u);
  EXPECT_EQ(ByName("z")->GetComponent<Late>(), ComponentLists::Live<Late>()[0]);
}

TEST(ComponentLists, TypeLookupsMatchDynamicCast) {
  GameObject* go = GameObject::Create("g");
  Put(go, "base");
  Put(go, "kind", true);
  go->AddComponent<Other>();
  for (auto& c : go->components()) {
    SCOPED_TRACE(c->typeTag());
    // As must agree with dynamic_cast in failure too: for the plain Tracked, asking for
    // TrackedKind gives null both ways, while the derived one answers to both types.
    EXPECT_EQ(As<Tracked>(c.get()), dynamic_cast<Tracked*>(c.get()));
    EXPECT_EQ(As<TrackedKind>(c.get()), dynamic_cast<TrackedKind*>(c.get()));
    EXPECT_EQ(As<Other>(c.get()), dynamic_cast<Other*>(c.get()));
    EXPECT_EQ(As<Component>(c.get()), c.get());
  }
  // Asking for the base type finds the derived component as well, hence two.
  EXPECT_EQ(go->GetComponents<Tracked>().size(), 2u);
  EXPECT_NE(go->GetComponent<TrackedKind>(), nullptr);
}
