// Which components a frame calls, and in what order, when objects and components come and go
// between frames and during the frame's own passes.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorder.h"
#include "runtime/core/scene.h"

using namespace rh;
using rh::testing::CountOf;
using rh::testing::Journal;
using rh::testing::Recorder;

namespace {

// Runs `act` in its Update (before noting it), once.
class Actor : public Behaviour<Actor> {
 public:
  std::function<void()> act;
  void Update() override {
    Journal().push_back("act.Update");
    if (auto a = std::move(act)) a();
  }
};

std::vector<std::string> Updates() {
  std::vector<std::string> out;
  for (const auto& e : Journal())
    if (e.size() > 7 && e.compare(e.size() - 7, 7, ".Update") == 0) out.push_back(e);
  return out;
}

GameObject* Recorded(const std::string& label) {
  GameObject* go = GameObject::Create(label);
  go->AddComponent<Recorder>()->label = label;
  return go;
}

struct Case {
  const char* what;
  // Acts on a, b, c (each with a recorder, created in that order) before the frame; an Actor
  // it adds acts inside the frame's Update pass.
  std::function<void(GameObject* a, GameObject* b, GameObject* c)> change;
  std::vector<std::string> expected;  // Update calls of the frame after the change
};

}  // namespace

TEST(FrameCalls, FollowCreationOrderThroughChangesBetweenAndDuringPasses) {
  const std::vector<Case> cases = {
      {"nothing changed", [](GameObject*, GameObject*, GameObject*) {},
       {"a.Update", "b.Update", "c.Update"}},
      {"re-activated object keeps its place",
       [](GameObject* a, GameObject*, GameObject*) {
         a->SetActive(false);
         Engine::RunFrame(0.01f);
         a->SetActive(true);
       },
       {"a.Update", "b.Update", "c.Update"}},
      {"component added to an older object runs in its place once started",
       [](GameObject* a, GameObject*, GameObject*) {
         a->AddComponent<Recorder>()->label = "a2";
       },
       {"a.Update", "a2.Update", "b.Update", "c.Update"}},
      {"object deactivated by an earlier Update is skipped",
       [](GameObject* a, GameObject*, GameObject* c) {
         a->AddComponent<Actor>()->act = [c] { c->SetActive(false); };
       },
       {"a.Update", "act.Update", "b.Update"}},
      {"component destroyed by an earlier Update is skipped",
       [](GameObject* a, GameObject* b, GameObject*) {
         a->AddComponent<Actor>()->act = [b] { GameObject::Destroy(b->GetComponent<Recorder>()); };
       },
       {"a.Update", "act.Update", "c.Update"}},
      {"object made during the pass waits for its Start",
       [](GameObject* a, GameObject*, GameObject*) {
         a->AddComponent<Actor>()->act = [] { Recorded("n"); };
       },
       {"a.Update", "act.Update", "b.Update", "c.Update"}},
      {"scene loaded from inside a pass ends it",
       [](GameObject* a, GameObject*, GameObject*) {
         SceneManager::SetBuilder(3, [] { Recorded("s"); });
         a->AddComponent<Actor>()->act = [] { SceneManager::LoadNow(3); };
       },
       {"a.Update", "act.Update"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Engine::ResetForTests();
    GameObject* a = Recorded("a");
    GameObject* b = Recorded("b");
    GameObject* c = Recorded("c");
    Engine::RunFrame(0.01f);
    Journal().clear();
    k.change(a, b, c);
    Journal().clear();
    Engine::RunFrame(0.01f);
    EXPECT_EQ(Updates(), k.expected);
  }
}

TEST(FrameCalls, RoutinesOfReactivatedAndLaterObjectsResume) {
  // A routine started on an object that went away and came back, and one on a newer object,
  // both resume in creation order in the routine phase.
  std::vector<std::string> order;
  auto tick = [&order](std::string name) -> Routine {
    for (;;) {
      order.push_back(name);
      co_await WaitFrame();
    }
  };
  GameObject* a = Recorded("a");
  GameObject* b = Recorded("b");
  Engine::RunFrame(0.01f);
  b->GetComponent<Recorder>()->StartRoutine(tick("b"));
  a->SetActive(false);
  Engine::RunFrame(0.01f);
  a->SetActive(true);
  a->GetComponent<Recorder>()->StartRoutine(tick("a"));
  order.clear();
  Engine::RunFrame(0.01f);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
}

namespace {
// Only Update has a body; a class derived from it adds LateUpdate.
class Walker : public Behaviour<Walker> {
 public:
  void Update() override { Journal().push_back("walker.Update"); }
};
class Runner : public Walker {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Runner>(*this); }
  void LateUpdate() override { Journal().push_back("runner.LateUpdate"); }
};
class Idle : public Behaviour<Idle> {};
}  // namespace

TEST(FrameCalls, OnlyTheCallbacksAClassHasBodiesForAreQueued) {
  Journal().clear();
  GameObject* go = GameObject::Create("go");
  Idle* idle = go->AddComponent<Idle>();
  Walker* walker = go->AddComponent<Walker>();
  go->AddComponent<Runner>();
  GameObject* copy = GameObject::Instantiate(go);
  EXPECT_EQ(idle->callLists(), 0);  // never queued for a frame callback
  EXPECT_EQ(copy->GetComponent<Idle>()->callLists(), 0);
  EXPECT_EQ(walker->callLists(), 1 << 1);  // the update list only
  Engine::RunFrame(0.01f);
  Engine::RunFrame(0.01f);
  // The derived class keeps every callback of its own and of its base, copies too.
  EXPECT_EQ(CountOf("walker.Update"), 8);
  EXPECT_EQ(CountOf("runner.LateUpdate"), 4);
}
