#include "runtime/core/engine.h"

#include <algorithm>
#include <atomic>

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"

namespace rh {

namespace {
struct StartEntry {
  Component* c;
  std::weak_ptr<void> life;
};
struct EngineState {
  std::vector<EngineSystem*> systems;
  std::vector<StartEntry> starts;
} e;
// Set from signal handlers too, hence a lock-free atomic outside the state.
std::atomic<bool> gQuit{false};

void RunStarts() {
  // Starts queued by other Starts run in the same pass.
  for (size_t i = 0; i < e.starts.size(); ++i) {
    StartEntry s = e.starts[i];
    if (s.life.expired()) continue;
    s.c->SetStartQueued(false);
    if (s.c->started() || !s.c->isActiveAndEnabled() || s.c->gameObject()->markedForDestroy())
      continue;
    s.c->RunStart();
  }
  e.starts.clear();
}

template <class F>
void ForEachWanting(uint8_t flag, F call) {
  Scene& scene = Scene::Current();
  size_t n = scene.objectCount();  // objects made during the pass wait for their Start
  for (size_t i = 0; i < n && i < scene.objectCount(); ++i) {
    GameObject* go = scene.objectAt(i);
    if (!go->live()) continue;
    auto& comps = go->components();
    for (size_t j = 0; j < comps.size(); ++j) {
      Component* c = comps[j].get();
      if (!c->wants(flag) || !c->started() || !c->enabled() || c->removeMarked()) continue;
      call(c);
      if (!go->live()) break;
    }
  }
}
}  // namespace

void Engine::AddSystem(EngineSystem* system) {
  if (std::find(e.systems.begin(), e.systems.end(), system) != e.systems.end()) return;
  e.systems.push_back(system);
  std::stable_sort(e.systems.begin(), e.systems.end(),
                   [](EngineSystem* a, EngineSystem* b) { return a->order() < b->order(); });
}
void Engine::RemoveSystem(EngineSystem* system) {
  e.systems.erase(std::remove(e.systems.begin(), e.systems.end(), system), e.systems.end());
}
const std::vector<EngineSystem*>& Engine::systems() { return e.systems; }

void Engine::QueueStart(Component* c) {
  if (c->startQueued()) return;
  c->SetStartQueued(true);
  e.starts.push_back({c, c->lifeToken()});
}
void Engine::ForgetComponent(Component*) {}

void Engine::RunFrame(float unscaledSeconds) {
  SceneManager::ProcessPendingLoad();
  auto systems = e.systems;  // a system may add or remove systems while the frame runs
  for (EngineSystem* s : systems) s->BeginFrame();
  Time::BeginFrame(unscaledSeconds);
  RunStarts();

  const double step = Time::FixedDelta();
  int steps = 0;
  while (Time::PhysicsNow() + step <= Time::Now() + 1e-7 && steps < kMaxStepsPerFrame) {
    Time::BeginPhysicsStep();
    Time::AdvanceStep();
    for (EngineSystem* s : systems) s->StepBegin();
    ForEachWanting(Component::kWantsFixed, [](Component* c) { c->FixedUpdate(); });
    for (EngineSystem* s : systems) s->Simulate(static_cast<float>(step));
    Time::EndPhysicsStep();
    ++steps;
  }
  if (steps == kMaxStepsPerFrame && Time::PhysicsNow() + step <= Time::Now())
    Time::SkipPhysicsTo(Time::Now());

  RunStarts();
  ForEachWanting(Component::kWantsUpdate, [](Component* c) { c->Update(); });

  {
    Scene& scene = Scene::Current();
    double game = Time::Now(), real = Time::RealSinceStart();
    size_t n = scene.objectCount();
    for (size_t i = 0; i < n && i < scene.objectCount(); ++i) {
      GameObject* go = scene.objectAt(i);
      if (!go->live()) continue;
      for (size_t j = 0; j < go->components().size(); ++j) {
        Component* c = go->components()[j].get();
        if (c->RoutineCount() > 0) c->TickRoutines(game, real);
      }
    }
  }

  ForEachWanting(Component::kWantsLate, [](Component* c) { c->LateUpdate(); });
  for (EngineSystem* s : systems) s->Render();
  for (EngineSystem* s : systems) s->GuiBegin();
  ForEachWanting(Component::kWantsGui, [](Component* c) { c->OnGUI(); });
  for (EngineSystem* s : systems) s->GuiEnd();
  Scene::Current().DestroyMarked();
  for (EngineSystem* s : systems) s->EndFrame();
  Time::EndFrame();
}

void Engine::Quit() { gQuit = true; }
bool Engine::QuitRequested() { return gQuit; }

void Engine::Shutdown() {
  ForEachLiveComponent([](Component* c) { c->OnApplicationQuit(); });
  auto systems = e.systems;
  for (EngineSystem* s : systems) s->ApplicationQuit();
  Log::Flush();
}

void Engine::ResetForTests() {
  Scene::Current().UnloadAll(true);
  Templates::Clear();
  SceneManager::ClearBuilders();
  Time::Reset();
  e = EngineState{};
  gQuit = false;
}

void Engine::ForEachLiveComponent(const std::function<void(Component*)>& fn) {
  Scene& scene = Scene::Current();
  for (size_t i = 0; i < scene.objectCount(); ++i) {
    GameObject* go = scene.objectAt(i);
    if (!go->live()) continue;
    for (size_t j = 0; j < go->components().size(); ++j) {
      Component* c = go->components()[j].get();
      if (c->started() && c->enabled()) fn(c);
    }
  }
}

}  // namespace rh
