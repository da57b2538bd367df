/*
 * Runs whole frames and compares the callbacks that were made with the expected ones. The fixture
 * adds a PhaseRecorder as a system and the tests put Recorder components on objects; both write to
 * one shared Journal, which is compared as a whole or counted by entry. The tests clear it again
 * before the part they measure, so that earlier calls don't count.
 */
#include <gtest/gtest.h>

#include "recorder.h"
#include "runtime/core/scene.h"

using namespace rh;
using rh::testing::CountOf;
using rh::testing::Journal;
using rh::testing::PhaseRecorder;
using rh::testing::Recorder;

namespace {
class FrameOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    Journal().clear();
    Engine::AddSystem(&phases);
  }
  PhaseRecorder phases;
};

class Destroyer : public Behaviour<Destroyer> {
 public:
  void Update() override {
    Journal().push_back("destroyer.Update");
    // Only marks the object: its OnDestroy entry is expected after sys.GuiEnd, near the end of the
    // frame.
    GameObject::Destroy(gameObject());
  }
  void OnDestroy() override { Journal().push_back("destroyer.OnDestroy"); }
};
}  // namespace

TEST_F(FrameOrder, OneFrameRunsItsPhasesInOrder) {
  auto* go = GameObject::Create("a");
  go->AddComponent<Recorder>();
  GameObject::Create("b")->AddComponent<Destroyer>();
  std::vector<std::string> expected = {"r.Awake", "r.OnEnable"};
  // Awake and OnEnable run as soon as the component is added, while Start waits for the first
  // frame.
  EXPECT_EQ(Journal(), expected);
  Journal().clear();

  // 0.05 s holds two steps of 0.02 s (0.01 s carried to the next frame).
  Engine::RunFrame(0.05f);
  expected = {"sys.BeginFrame", "r.Start",       "sys.StepBegin",    "r.FixedUpdate",
              "sys.Simulate",   "sys.StepBegin", "r.FixedUpdate",    "sys.Simulate",
              "r.Update",       "destroyer.Update", "r.LateUpdate",  "sys.Render",
              "sys.GuiBegin",   "r.OnGUI",       "sys.GuiEnd",       "destroyer.OnDestroy",
              "sys.EndFrame"};
  EXPECT_EQ(Journal(), expected);
  EXPECT_EQ(Time::FrameCount(), 1);
  EXPECT_EQ(GameObject::Find("b"), nullptr);
  EXPECT_EQ(GameObject::Find("a"), go);
}

TEST_F(FrameOrder, StepsFollowGameTimeAndStopAtTimeScaleZero) {
  GameObject::Create("a")->AddComponent<Recorder>();
  // With steps of 0.02 s this gives 0.5 / 0.02 = 25 steps, one for every two frames.
  for (int i = 0; i < 50; ++i) Engine::RunFrame(0.01f);  // 0.5 s
  EXPECT_EQ(CountOf("r.FixedUpdate"), 25);
  EXPECT_EQ(CountOf("r.Update"), 50);

  Journal().clear();
  // At scale 0 no game time passes, so no step falls due, but Update still runs each frame and the
  // unscaled delta goes on.
  Time::SetScale(0);
  for (int i = 0; i < 10; ++i) Engine::RunFrame(0.1f);
  EXPECT_EQ(CountOf("r.FixedUpdate"), 0);
  EXPECT_EQ(CountOf("r.Update"), 10);
  EXPECT_FLOAT_EQ(Time::Delta(), 0.f);
  EXPECT_FLOAT_EQ(Time::UnscaledDelta(), 0.1f);

  Journal().clear();
  Time::SetScale(2);
  Engine::RunFrame(0.1f);  // 0.2 s of game time
  EXPECT_EQ(CountOf("r.FixedUpdate"), 10);
}

TEST_F(FrameOrder, ALongFrameCatchesUpAtMostAThirdOfASecond) {
  GameObject::Create("a")->AddComponent<Recorder>();
  // The frame is cut to 1/3 s, and 0.3333 / 0.02 gives 16 whole steps with about 0.0133 s over.
  Engine::RunFrame(5.0f);
  EXPECT_EQ(CountOf("r.FixedUpdate"), 16);
  EXPECT_NEAR(Time::Delta(), 1.0 / 3.0, 1e-6);
  // No backlog is left for the next frames.
  Journal().clear();
  // The 0.0133 s left over and 0.02 s make 0.0333 s, enough for one step. Had the cut time been
  // carried along, many more would run.
  Engine::RunFrame(0.02f);
  EXPECT_EQ(CountOf("r.FixedUpdate"), 1);
}

TEST_F(FrameOrder, CallbacksRunInCreationOrderAndStartBeforeAnyUpdate) {
  // Until EndBatch, new objects stay dormant and their Awake and OnEnable are held back.
  Scene::Current().BeginBatch();
  auto* parent = GameObject::Create("p");
  auto* rp = parent->AddComponent<Recorder>();
  rp->label = "p";
  auto* child = GameObject::Create("c");
  child->transform().SetParent(&parent->transform());
  child->AddComponent<Recorder>()->label = "c";
  auto* other = GameObject::Create("o");
  other->AddComponent<Recorder>()->label = "o";
  // Everything exists and can be found before any created callback.
  EXPECT_TRUE(Journal().empty());
  EXPECT_EQ(GameObject::Find("o"), nullptr);  // dormant objects are not live yet
  Scene::Current().EndBatch();
  std::vector<std::string> expected = {"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable",
                                       "o.Awake", "o.OnEnable"};
  EXPECT_EQ(Journal(), expected);
  Journal().clear();
  // 0.01 s is shorter than a step, so the expected list has no StepBegin, FixedUpdate or Simulate.
  Engine::RunFrame(0.01f);
  expected = {"sys.BeginFrame", "p.Start", "c.Start", "o.Start", "p.Update", "c.Update",
              "o.Update", "p.LateUpdate", "c.LateUpdate", "o.LateUpdate", "sys.Render",
              "sys.GuiBegin", "p.OnGUI", "c.OnGUI", "o.OnGUI", "sys.GuiEnd", "sys.EndFrame"};
  EXPECT_EQ(Journal(), expected);
}

TEST_F(FrameOrder, QuitRunsApplicationQuitCallbacks) {
  GameObject::Create("a")->AddComponent<Recorder>();
  Engine::RunFrame(0.01f);
  Journal().clear();
  Engine::Quit();
  EXPECT_TRUE(Engine::QuitRequested());
  Engine::Shutdown();
  EXPECT_EQ(CountOf("r.OnApplicationQuit"), 1);
}
