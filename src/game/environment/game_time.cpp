/*
 * Runs the day-night clock: it advances the time of day, turns the pivot that carries sun and
 * moon, and blends the scene's lighting through timed transitions. Start settles the time and
 * applies the initial transition in full. Each Update then moves the clock, looks for a transition
 * whose window is open if none is playing, takes the live lighting as the blend's source and
 * applies one step towards the target. The state applied last stays in current_, which stands in
 * for values the scene cannot give back. At most one transition plays at a time, held by
 * currentIndex_.
 */
#include "game/environment/game_time.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_settings.h"

namespace rh::game {

namespace {
EnvironmentState FromTransition(const TimeOfDayTransition& t) {
  EnvironmentState e;
  e.skyboxBlendValue = t.skyboxBlendValue;
  e.skyboxTintColor = t.skyboxTintColor;
  e.fogColor = t.fogColor;
  e.fogDensity = t.fogDensity;
  e.sunIntensity = t.sunIntensity;
  e.sunColor = t.sunColor;
  e.sunTintColor = t.sunTintColor;
  e.ambientLight = t.ambientLight;
  e.moonTintColor = t.moonTintColor;
  e.auxColor1 = t.auxColor1;
  e.auxColor2 = t.auxColor2;
  return e;
}
}  // namespace

// Picks the enabled transition that started last at the given hour. With starts at 6 and 18, hour
// 12 gives the one at 6; hour 3 has none before it, so the latest of the day, 18, is taken as
// still in force from the evening before. Equal starts keep the first in the list, and -1 means
// none is enabled.
int GameTime::TransitionAtOrBefore(const std::vector<TimeOfDayTransition>& list, float hour) {
  int best = -1, latest = -1;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const TimeOfDayTransition& t = list[i];
    if (!t.enabled) continue;
    if (latest < 0 || t.startHour > list[latest].startHour) latest = i;
    if (t.startHour <= hour && (best < 0 || t.startHour > list[best].startHour)) best = i;
  }
  return best >= 0 ? best : latest;
}

std::shared_ptr<EnvironmentState> GameTime::GetEnvironmentStateFromTransition(const TimeOfDayTransition& t) {
  return std::make_shared<EnvironmentState>(FromTransition(t));
}

MeshRenderer* GameTime::Renderer(const Ref<GameObject>& body) const {
  GameObject* go = body.get();
  return go ? go->GetComponent<MeshRenderer>() : nullptr;
}

// Reads the lighting back from the scene, so changes made by other code are included. Without a
// sun light or a skybox those values come from the state applied last, and without that too they
// keep their defaults.
std::shared_ptr<EnvironmentState> GameTime::ReadEnvironmentState() const {
  auto e = std::make_shared<EnvironmentState>();
  e->ambientLight = RenderSettings::ambientLight;
  if (MeshRenderer* r = Renderer(moon))
    if (auto m = r->material()) e->moonTintColor = m->GetColor("_Color");
  e->fogColor = RenderSettings::fogColor;
  e->fogDensity = RenderSettings::fogDensity;
  if (sunLight_) {
    e->sunColor = sunLight_->color;
    e->sunIntensity = sunLight_->intensity;
  } else if (current_) {
    e->sunColor = current_->sunColor;
    e->sunIntensity = current_->sunIntensity;
  }
  if (MeshRenderer* r = Renderer(sun))
    if (auto m = r->material()) e->sunTintColor = m->GetColor("_TintColor");
  if (Material* sky = RenderSettings::skybox.get()) {
    e->skyboxBlendValue = sky->GetFloat("_Blend");
    e->skyboxTintColor = sky->GetColor("_Tint");
  } else if (current_) {
    e->skyboxBlendValue = current_->skyboxBlendValue;
    e->skyboxTintColor = current_->skyboxTintColor;
  }
  // The scene has no place for these two, so the state applied last is their sole source.
  e->auxColor1 = current_ ? current_->auxColor1 : Color(0, 0, 0, 1);
  e->auxColor2 = current_ ? current_->auxColor2 : Color(0, 0, 0, 1);
  return e;
}

// Writes a snapshot into the scene, skipping the parts that are absent, and remembers it whole, so
// ReadEnvironmentState can still return the skipped sun light and skybox values.
void GameTime::ApplyEnvironmentState(std::shared_ptr<const EnvironmentState> env) {
  if (!env) return;
  RenderSettings::ambientLight = env->ambientLight;
  if (MeshRenderer* r = Renderer(moon))
    if (auto m = r->material()) m->SetColor("_Color", env->moonTintColor);
  RenderSettings::fogColor = env->fogColor;
  RenderSettings::fogDensity = env->fogDensity;
  RenderSettings::fog = std::fabs(env->fogDensity) > 0;  // any non-zero density
  if (Material* sky = RenderSettings::skybox.get()) {
    sky->SetFloat("_Blend", env->skyboxBlendValue);
    sky->SetColor("_Tint", env->skyboxTintColor);
  }
  if (sunLight_) {
    sunLight_->color = env->sunColor;
    sunLight_->intensity = env->sunIntensity;
  }
  if (MeshRenderer* r = Renderer(sun))
    if (auto m = r->material()) m->SetColor("_TintColor", env->sunTintColor);
  current_ = std::move(env);
}

// Returns the first enabled transition in list order whose window holds the given time, so order
// decides between overlapping windows. Both ends are exclusive: a window from 6 lasting 2 hours
// matches 6.01 and 7.99 but neither 6 nor 8.
int GameTime::FindActiveTransition(float seconds) const {
  const float h = seconds / HOUR;
  for (int i = 0; i < static_cast<int>(timeOfDayTransitions.size()); ++i) {
    const TimeOfDayTransition& t = timeOfDayTransitions[i];
    if (t.enabled && h > t.startHour && h - t.startHour < t.durationInHours) return i;
  }
  return -1;
}

// Plays one step of the current transition and frees currentIndex_ once its window has passed. The
// last step is applied with progress 1, so the lighting lands on the target even if the frame
// overshoots the end.
void GameTime::ApplyCurrentTransition() {
  if (currentIndex_ < 0 || currentIndex_ >= static_cast<int>(timeOfDayTransitions.size())) {
    currentIndex_ = -1;
    return;
  }
  const TimeOfDayTransition& t = timeOfDayTransitions[currentIndex_];
  float progress = 1;
  bool over = true;
  // A window of no length is over as soon as it is played (0 / 0 would turn every value NaN).
  if (t.durationInHours > 0) {
    float h = timeInHours;
    // A window from 23 lasting 2 hours, seen at 0.5: 0.5 - 23 is negative, so h becomes 24.5 and
    // the progress is 1.5 / 2 = 0.75.
    if (h - t.startHour < 0) h += 24;  // a window that started before midnight runs on after it
    progress = (h - t.startHour) / t.durationInHours;
    // Written as a negated test so that a NaN progress also ends the transition instead of holding
    // it forever.
    over = !(progress <= 1);
  }
  if (over) {
    currentIndex_ = -1;
    progress = 1;
  }
  float c = std::clamp(progress, 0.0f, 1.0f);
  auto target = FromTransition(t);
  auto source = source_ ? *source_ : target;
  ApplyEnvironmentState(std::make_shared<EnvironmentState>(EnvironmentState::Lerp(source, target, c)));
  lastProgress_ = c;
  lastProgressFrame_ = Time::FrameCount();
}

void GameTime::Start() {
  // The overrides come before the check below, so a day length given on the command line is
  // checked as well.
  if (overrides.dayCycleMinutes) dayCycleInMinutes = *overrides.dayCycleMinutes;
  if (overrides.timeOfDay) {
    timeInHours = *overrides.timeOfDay;
    InitialStateIndex = TransitionAtOrBefore(timeOfDayTransitions, timeInHours);
  }
  if (!std::isfinite(dayCycleInMinutes) || dayCycleInMinutes == 0) {
    Log::Error("GameTime " + name() + ": dayCycleInMinutes must be finite and not 0; a day lasts 1 minute");
    dayCycleInMinutes = 1;
  }
  if (GameObject* s = sun.get()) sunLight_ = s->GetComponentInChildren<Light>(true);
  currentIndex_ = -1;
  if (InitialStateIndex >= 0 && InitialStateIndex < static_cast<int>(timeOfDayTransitions.size())) {
    // An index of -1 after a time override just means that no transition is enabled, so it is not
    // logged as an error.
    currentIndex_ = InitialStateIndex;
  } else if (!(overrides.timeOfDay && InitialStateIndex < 0)) {
    Log::Error("GameTime " + name() + ": InitialStateIndex " + std::to_string(InitialStateIndex) +
               " is outside the " + std::to_string(timeOfDayTransitions.size()) +
               " transitions; starting without an initial transition");
  }
  // Brings any start time into one day: 30 hours becomes 6, -2 becomes 22, and a value that is not
  // finite becomes 0.
  timeInSeconds_ = timeInHours * HOUR;
  if (!std::isfinite(timeInSeconds_)) timeInSeconds_ = 0;
  timeInSeconds_ = std::fmod(timeInSeconds_, DAY);
  if (timeInSeconds_ < 0) timeInSeconds_ += DAY;
  if (currentIndex_ >= 0) {
    // Source and target are the same here, so while the initial window lasts the blend changes
    // nothing. If the window does not hold the start time, the first Update finds it over and
    // frees the slot for other transitions.
    source_ = GetEnvironmentStateFromTransition(timeOfDayTransitions[currentIndex_]);
    ApplyEnvironmentState(source_);
  }
}

void GameTime::Update() {
  // Cleared first, so a frame without a blend reports no progress.
  lastProgress_.reset();
  // 1440 is the minutes in a day, which makes the factor game seconds per real second: with a 24
  // minute day, 60.
  timeInSeconds_ += (1440 / dayCycleInMinutes) * Time::Delta();
  if (timeInSeconds_ >= DAY) {
    timeInSeconds_ -= DAY;
    daysPassed += 1;
  }
  // A negative day length runs the clock backwards; this wraps it at midnight and leaves
  // daysPassed alone.
  if (timeInSeconds_ < 0) timeInSeconds_ += DAY;
  timeInHours = timeInSeconds_ / HOUR;
  // The factor is 360 degrees over 86400 seconds: 21600 s, or 6 hours, turns the pivot by 90
  // degrees.
  transform().SetRotation(EulerToQuat(Vec3(timeInSeconds_ * 0.004166667f, 0, 0)));
  if (Camera* cam = playerCamera.get()) {
    if (GameObject* a = attachedTo.get()) transform().SetPosition(a->transform().position());
    // The blend comes at the end of Update, so the background follows the sun light as the
    // previous step left it.
    if (sunLight_) {
      const Color& c = sunLight_->color;
      const float k = sunLight_->intensity;
      cam->backgroundColor = Color(c.r * k, c.g * k, c.b * k, c.a * k);
    }
  }
  if (currentIndex_ < 0) {
    currentIndex_ = FindActiveTransition(timeInSeconds_);
    if (currentIndex_ < 0) return;
    // Taken once, when a transition starts and before its first step, so the blend sets out from
    // the lighting on screen without a jump. Reading it every frame would blend from an already
    // blended state.
    source_ = ReadEnvironmentState();
  }
  ApplyCurrentTransition();
}

}  // namespace rh::game
