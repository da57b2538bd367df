#pragma once
// Time values of the current frame. The frame loop writes them; everybody reads them.
#include <cstdint>

namespace rh {

class Time {
 public:
  // Scaled seconds of this frame (0 while the time scale is 0). Inside a physics step: the step.
  static float Delta();
  // Seconds of this frame whatever the time scale.
  static float UnscaledDelta();
  // The physics step, 0.02 s of game time.
  static float FixedDelta();
  static float Scale();
  // Negative values read as 0.
  static void SetScale(float scale);
  // Game seconds since the process started (scaled).
  static double Now();
  // Game seconds since the current scene finished loading.
  static double SinceSceneLoad();
  // Real (unscaled, or wall clock) seconds since start.
  static double RealSinceStart();
  static int64_t FrameCount();
  // True while physics steps run (Delta() is then the step).
  static bool InPhysicsStep();

  // --- written by the frame loop ---
  static void BeginFrame(float unscaledDelta);
  static void BeginPhysicsStep();
  static void EndPhysicsStep();
  static void AdvanceStep();
  // Game time the physics has reached, and dropping a backlog the frame could not run.
  static double PhysicsNow();
  static void SkipPhysicsTo(double t);
  static void EndFrame();
  static void SceneLoaded();
  static void Reset();
};

}  // namespace rh
