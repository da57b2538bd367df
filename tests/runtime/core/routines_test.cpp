/*
 * Checks that routines resume in the right frame and end with their owner, and that the clock
 * follows the frames run. Waiter journals the frame number after each wait, so one comparison
 * covers both order and timing. The routine tests clear the shared journal first, since it
 * outlives a single object.
 */
#include <gtest/gtest.h>

#include "recorder.h"

using namespace rh;
using rh::testing::Journal;

namespace {
class Waiter : public Behaviour<Waiter> {
 public:
  std::vector<std::string>* log = &Journal();
  Routine Run() {
    log->push_back("begin " + std::to_string(Time::FrameCount()));
    co_await WaitFrame{};
    log->push_back("frame " + std::to_string(Time::FrameCount()));
    co_await WaitSeconds{0.5};
    log->push_back("game " + std::to_string(Time::FrameCount()));
    co_await WaitRealSeconds{0.5};
    log->push_back("real " + std::to_string(Time::FrameCount()));
  }
};
}  // namespace

TEST(Routines, WaitFramesGameSecondsAndRealSeconds) {
  Journal().clear();
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  // The body runs to its first co_await before any frame does, which gives "begin 0".
  EXPECT_TRUE(w->StartRoutine(w->Run()));
  Engine::RunFrame(0.1f);  // frame 0: resumes after WaitFrame
  // 0.5 game seconds at scale 0.5 of 0.1 s frames: 10 more frames.
  Time::SetScale(0.5f);
  for (int i = 0; i < 10; ++i) Engine::RunFrame(0.1f);
  // Real time runs on while the game is frozen.
  Time::SetScale(0);
  // The real wait starts in frame 10, so five frames of 0.1 s end it in frame 15.
  for (int i = 0; i < 5; ++i) Engine::RunFrame(0.1f);
  std::vector<std::string> expected = {"begin 0", "frame 0", "game 10", "real 15"};
  EXPECT_EQ(Journal(), expected);
  EXPECT_EQ(w->RoutineCount(), 0u);
}

TEST(Routines, EndWithTheirOwner) {
  Journal().clear();
  GameObject* go = GameObject::Create("w");
  auto* w = go->AddComponent<Waiter>();
  w->StartRoutine(w->Run());
  go->SetActive(false);
  EXPECT_EQ(w->RoutineCount(), 0u);
  go->SetActive(true);
  w->StartRoutine(w->Run());
  GameObject::Destroy(go);
  Engine::RunFrame(0.1f);
  for (int i = 0; i < 20; ++i) Engine::RunFrame(0.1f);
  // Both runs stop at their first wait: no "frame" entry follows, though 21 frames pass.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"begin 0", "begin 0"}));
}

TEST(TimeTest, ValuesOfTheFrame) {
  Engine::RunFrame(0.1f);
  EXPECT_FLOAT_EQ(Time::Delta(), 0.1f);
  EXPECT_FLOAT_EQ(Time::FixedDelta(), 0.02f);
  EXPECT_NEAR(Time::Now(), 0.1, 1e-6);
  EXPECT_NEAR(Time::RealSinceStart(), 0.1, 1e-6);
  SceneManager::SetBuilder(0, [] {});
  SceneManager::LoadScene(0);
  Engine::RunFrame(0.1f);
  // The load comes at 0.1 s and the second frame ends at 0.2 s, which leaves 0.1 s.
  EXPECT_NEAR(Time::SinceSceneLoad(), 0.1, 1e-6);
  EXPECT_EQ(Time::FrameCount(), 2);
  Time::SetScale(-3);
  EXPECT_EQ(Time::Scale(), 0.f);
}
