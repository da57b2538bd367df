#pragma once
// The day-night clock. GameTime, on the sky pivot (the sun and moon discs are its children),
// runs a clock through a 24-hour day, turns the pivot 360 degrees a day about its X axis (0 at
// midnight, 180 at noon), keeps the pivot on `attachedTo` and tints `playerCamera`'s background
// with the sun light. It blends the scene lighting (ambient light, fog, sky, sun light, sun and
// moon discs) from what is on screen towards the target of the transition whose window the clock
// has entered, over that window.
//
// A transition is found when the hour is strictly after its start and less than its duration
// after it (no wrap over midnight in the search; once found, a window keeps running past
// midnight). The scene opens on the target of the transition at InitialStateIndex.
//
// A transition of zero or negative duration is complete at once: its target is applied and it
// ends in the frame it is played. A bad InitialStateIndex starts without an initial transition,
// and a dayCycleInMinutes of 0 or not finite runs a one-minute day (each with an error line).
#include <memory>
#include <optional>
#include <vector>

#include "game/environment/environment_state.h"
#include "runtime/core/component.h"
#include "runtime/core/object.h"

#include "runtime/render/camera.h"

namespace rh {
class Light;
class MeshRenderer;
}  // namespace rh

namespace rh::game {

class GameTime : public Behaviour<GameTime> {
 public:
  const char* TypeName() const override { return "GameTime"; }

  static constexpr float SECOND = 1, MINUTE = 60, HOUR = 3600, DAY = 86400;

  // --- scene fields ---
  Ref<Camera> playerCamera;   // background tinted by the sun light; may be empty
  Ref<GameObject> attachedTo;  // the pivot follows its position (only with playerCamera)
  Ref<GameObject> sun, moon;   // discs with a renderer each; the sun or a child carries the light
  std::vector<TimeOfDayTransition> timeOfDayTransitions;
  int32_t InitialStateIndex = 0;
  float dayCycleInMinutes = 1;  // real minutes per game day; negative runs the clock backwards
  float timeInHours = 0;        // starting hour of the scene, then the current hour with fraction
  int32_t daysPassed = 0;       // whole days completed since the start

  // Command-line overrides for tests and screenshots, taken when a GameTime starts.
  struct Overrides {
    std::optional<float> timeOfDay;        // hour, 0 <= h < 24
    std::optional<float> dayCycleMinutes;  // finite, not 0
  };
  static inline Overrides overrides;
  // The enabled transition with the latest start at or before `hour` (else the latest of all,
  // the one running over midnight); -1 when none is enabled.
  static int TransitionAtOrBefore(const std::vector<TimeOfDayTransition>& list, float hour);

  // --- operations ---
  int GetSeconds() const { return static_cast<int>(timeInSeconds_); }
  int GetDaysPassed() const { return daysPassed; }
  std::shared_ptr<const EnvironmentState> GetCurrentEnvironmentState() const { return current_; }
  std::shared_ptr<EnvironmentState> ReadEnvironmentState() const;
  void ApplyEnvironmentState(std::shared_ptr<const EnvironmentState> env);
  static std::shared_ptr<EnvironmentState> GetEnvironmentStateFromTransition(const TimeOfDayTransition& t);
  // Index of the first enabled transition whose window holds `seconds` since midnight, or -1.
  int FindActiveTransition(float seconds) const;
  void ApplyCurrentTransition();

  // --- state for checks ---
  float timeInSeconds() const { return timeInSeconds_; }
  int currentTransition() const { return currentIndex_; }
  // The blend factor applied this frame (nullopt when no transition was applied).
  std::optional<float> lastProgress() const { return lastProgress_; }
  int64_t lastProgressFrame() const { return lastProgressFrame_; }
  Light* sunLight() const { return sunLight_; }
  // Sets the clock directly (tests): seconds since midnight.
  void SetTimeInSeconds(float s) { timeInSeconds_ = s; }

  void Start() override;
  void Update() override;

 private:
  MeshRenderer* Renderer(const Ref<GameObject>& body) const;
  std::shared_ptr<const EnvironmentState> current_, source_;
  int currentIndex_ = -1;
  Light* sunLight_ = nullptr;
  float timeInSeconds_ = 0;
  std::optional<float> lastProgress_;
  int64_t lastProgressFrame_ = -1;
};

}  // namespace rh::game
