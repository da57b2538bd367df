/*
 * Keeps one process-wide set of clocks. BeginFrame moves frame time and real time, while
 * AdvanceStep moves a separate physics clock. Between BeginPhysicsStep and EndPhysicsStep, Delta
 * and Now answer from the physics side, so the same game code can run in either phase.
 */
#include "runtime/core/time.h"

#include <algorithm>

namespace rh {
namespace {
struct TimeState {
  float delta = 0, unscaled = 0, scale = 1;
  double now = 0, sceneStart = 0, real = 0, physicsNow = 0;
  int64_t frames = 0;
  bool inStep = false;
} t;
constexpr float kStep = 0.02f;
}  // namespace

float Time::Delta() { return t.inStep ? kStep : t.delta; }
float Time::UnscaledDelta() { return t.unscaled; }
float Time::FixedDelta() { return kStep; }
float Time::Scale() { return t.scale; }
void Time::SetScale(float s) { t.scale = std::max(0.0f, s); }
double Time::Now() { return t.inStep ? t.physicsNow : t.now; }
double Time::SinceSceneLoad() { return Now() - t.sceneStart; }
double Time::RealSinceStart() { return t.real; }
int64_t Time::FrameCount() { return t.frames; }
bool Time::InPhysicsStep() { return t.inStep; }

void Time::BeginFrame(float unscaledDelta) {
  // For a 0.5 s frame at scale 2, real time grows by 0.5 but game time by about 0.667, because the
  // cap is applied before the scale.
  t.unscaled = std::max(0.0f, unscaledDelta);
  t.real += t.unscaled;
  // A long frame counts as at most 1/3 s of game time.
  t.delta = std::min(t.unscaled, 1.0f / 3.0f) * t.scale;
  t.now += t.delta;
}
void Time::BeginPhysicsStep() { t.inStep = true; }
void Time::AdvanceStep() { t.physicsNow += kStep; }
double Time::PhysicsNow() { return t.physicsNow; }
void Time::SkipPhysicsTo(double v) { t.physicsNow = v; }
void Time::EndPhysicsStep() { t.inStep = false; }
void Time::EndFrame() { ++t.frames; }
void Time::SceneLoaded() { t.sceneStart = t.now; }
void Time::Reset() { t = TimeState{}; }

}  // namespace rh
