/*
 * Carries a component through enabling, its single Start and its routines, and keeps the engine's
 * lists in step. Enabling queues Start with the engine, which later calls RunStart. A routine that
 * outlives its first run puts the component in the engine's routine pass, which ticks it.
 * Destruction takes the component out of those lists.
 */
#include "runtime/core/component.h"

#include <algorithm>

#include "runtime/core/component_lists.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"

namespace rh {

Component::~Component() {
  ComponentLists::Detached(this);
  if (callLists_) Engine::ComponentGone(this);
}

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && object_ && !object_->dormant() && !object_->isTemplate() &&
         object_->activeInHierarchy();
}

void Component::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  ComponentLists::Changed();
  // While the object is a template, dormant, inactive or not yet awake, only the flag changes.
  if (!object_ || object_->dormant() || object_->isTemplate() || !awake_ ||
      !object_->activeInHierarchy())
    return;
  if (on) {
    OnEnable();
    if (!started_) Engine::QueueStart(this);
  } else {
    OnDisable();
  }
}

bool Component::StartRoutine(Routine routine) {
  auto r = std::make_unique<Routine>(std::move(routine));
  // Runs before it is stored, so a routine that ends at once never joins routines_.
  r->Resume();
  if (r->done()) return false;
  routines_.push_back(std::move(r));
  Engine::RoutineStarted(this);
  return true;
}

void Component::StopAllRoutines() { routines_.clear(); }

void Component::RunStart() {
  startQueued_ = false;
  if (started_) return;
  // Set before Start, so disabling and re-enabling inside it does not queue another.
  started_ = true;
  Start();
}

void Component::TickRoutines(double gameTime, double realTime) {
  // A routine may start others while it runs; those wait for the next frame.
  size_t n = routines_.size();
  for (size_t i = 0; i < n && i < routines_.size(); ++i) {
    Routine* r = routines_[i].get();
    if (r) r->Tick(gameTime, realTime);
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::unique_ptr<Routine>& r) { return !r || r->done(); }),
                  routines_.end());
}

}  // namespace rh
