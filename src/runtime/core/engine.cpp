#include "runtime/core/engine.h"

#include <algorithm>
#include <atomic>

#include "runtime/core/component_lists.h"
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

// The components each pass may call, in the frame's order (creation order of the objects, then
// the order the components were added): every component starts in the four callback lists and
// leaves one for good once its default body has run (it does not need that callback); the
// routine list holds components that started a routine. Kept here so that a frame visits only
// what it may call instead of every object of the scene.
enum { kFixedList, kUpdateList, kLateList, kGuiList, kRoutineList, kCallLists };
struct CallList {
  std::vector<Component*> items;
  uint64_t sortedOrder = ~uint64_t(0);
  bool passing = false;  // a pass runs: leaving components become holes, not erasures
  bool dirty = true;     // may hold holes, templates or components that no longer want the call
};
CallList* CallLists() {
  static auto* lists = new CallList[kCallLists];  // never destroyed: see ComponentLists
  return lists;
}

void SortCallList(CallList& l) {
  if (l.sortedOrder == ComponentLists::order()) return;
  auto before = [](const Component* a, const Component* b) {
    const GameObject* ga = a->gameObject();
    const GameObject* gb = b->gameObject();
    if (ga != gb) return ga->creationIndex() < gb->creationIndex();
    return ga->IndexOf(a) < ga->IndexOf(b);
  };
  if (!std::is_sorted(l.items.begin(), l.items.end(), before))
    std::stable_sort(l.items.begin(), l.items.end(), before);
  l.sortedOrder = ComponentLists::order();
}

// Drops holes, templates (never in the frame) and, for callback lists, components that no
// longer want the callback.
void CompactCallList(CallList& l, int index) {
  if (!l.dirty) return;
  l.dirty = false;
  uint8_t bit = static_cast<uint8_t>(1u << index);
  std::erase_if(l.items, [&](Component* c) {
    if (!c) return true;
    bool drop = c->gameObject()->isTemplate() ||
                (index == kRoutineList ? c->RoutineCount() == 0 : !c->wants(bit));
    if (drop) c->SetCallLists(c->callLists() & static_cast<uint8_t>(~bit));
    return drop;
  });
}

// Calls `call` for each component of list `index` that may run now: started, enabled (unless
// `any`), not being removed, on a live object that existed when the pass began. Objects made
// during the pass wait for their Start; a scene unloaded from inside a callback ends the pass.
template <class F>
void RunCallList(int index, bool any, F call) {
  CallList& l = CallLists()[index];
  SortCallList(l);
  Scene& scene = Scene::Current();
  const uint64_t limit = scene.nextCreationIndex();
  const uint64_t releases = scene.releases();
  const uint8_t bit = static_cast<uint8_t>(1u << index);
  l.passing = true;
  for (size_t k = 0; k < l.items.size(); ++k) {
    Component* c = l.items[k];
    if (!c) continue;
    GameObject* go = c->gameObject();
    uint64_t created = go->creationIndex();
    if (created == 0 || created >= limit || !go->live()) continue;
    if (!any && (!c->wants(bit) || !c->started() || !c->enabled() || c->removeMarked())) continue;
    call(c);
    if (scene.releases() != releases) {
      l.dirty = true;
      break;
    }
    // A component that went in its call left a hole; one whose default body ran (or whose
    // routines ended) no longer needs the list.
    if (l.items[k] != c || (index == kRoutineList ? c->RoutineCount() == 0 : !c->wants(bit))) l.dirty = true;
  }
  l.passing = false;
  CompactCallList(l, index);
}

template <class F>
void ForEachWanting(uint8_t flag, F call) {
  int index = flag == Component::kWantsFixed    ? kFixedList
              : flag == Component::kWantsUpdate ? kUpdateList
              : flag == Component::kWantsLate   ? kLateList
                                                : kGuiList;
  RunCallList(index, false, call);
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

void Engine::ComponentAttached(Component* c) {
  c->KeepWants(c->DeclaredCallbacks());
  CallList* lists = CallLists();
  for (int i = kFixedList; i <= kGuiList; ++i) {
    uint8_t bit = static_cast<uint8_t>(1u << i);
    if (!c->wants(bit) || (c->callLists() & bit)) continue;
    lists[i].items.push_back(c);
    c->SetCallLists(c->callLists() | bit);
    if (c->gameObject()->isTemplate()) lists[i].dirty = true;
  }
}

void Engine::TemplatesMade() {
  CallList* lists = CallLists();
  for (int i = 0; i < kCallLists; ++i) lists[i].dirty = true;
}

void Engine::RoutineStarted(Component* c) {
  constexpr uint8_t bit = 1u << kRoutineList;
  if (c->callLists() & bit) return;
  CallList& l = CallLists()[kRoutineList];
  l.items.push_back(c);
  l.sortedOrder = ~uint64_t(0);
  c->SetCallLists(c->callLists() | bit);
}

void Engine::ComponentGone(Component* c) {
  CallList* lists = CallLists();
  for (int i = 0; i < kCallLists; ++i) {
    if (!(c->callLists() & (1u << i))) continue;
    CallList& l = lists[i];
    // Objects mostly go newest first, so look from the back.
    auto it = std::find(l.items.rbegin(), l.items.rend(), c);
    if (it == l.items.rend()) continue;
    if (l.passing) {
      *it = nullptr;
      l.dirty = true;
    } else {
      l.items.erase(std::next(it).base());
    }
  }
  c->SetCallLists(0);
}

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
    double game = Time::Now(), real = Time::RealSinceStart();
    RunCallList(kRoutineList, true, [&](Component* c) {
      if (c->RoutineCount() > 0) c->TickRoutines(game, real);
    });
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
