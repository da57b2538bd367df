#include "runtime/core/scene.h"

#include <algorithm>
#include <functional>
#include <map>

#include "runtime/core/component_lists.h"
#include "runtime/core/engine.h"
#include "runtime/core/files.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene_file.h"
#include "runtime/core/time.h"

namespace rh {

Scene& Scene::Current() {
  static Scene scene;
  return scene;
}

GameObject* Scene::Add(std::unique_ptr<GameObject> obj) {
  obj->SetCreationIndex(nextIndex_++);
  ComponentLists::Reordered();
  objects_.push_back(std::move(obj));
  return objects_.back().get();
}

void Scene::ForEachObject(bool includeInactive,
                          const std::function<bool(GameObject*)>& visit) const {
  // Index loop: visitors may create objects (they are visited too, being later in creation order).
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* go = objects_[i].get();
    if (go->markedForDestroy()) continue;
    if (!includeInactive && !go->live()) continue;
    if (!visit(go)) return;
  }
}

void Scene::ScheduleDestroy(GameObject* obj, double atGameTime) {
  delayed_.push_back({obj, obj->lifeToken(), atGameTime});
}

void Scene::EndBatch() {
  if (batch_ == 0 || --batch_ > 0) return;
  std::vector<GameObject*> dormant;
  for (auto& o : objects_)
    if (o->dormant()) dormant.push_back(o.get());
  ActivateObjects(dormant);
}

void Scene::ActivateObjects(const std::vector<GameObject*>& objs) {
  for (GameObject* g : objs) g->SetDormant(false);
  // Roots of the batch (objects whose parent is not in it) carry the callbacks down their trees.
  // A scene's batch holds thousands of objects: look parents up in a sorted copy.
  std::vector<GameObject*> sorted;
  if (objs.size() > 32) {
    sorted = objs;
    std::sort(sorted.begin(), sorted.end(), std::less<GameObject*>());
  }
  auto inBatch = [&](GameObject* g) {
    if (sorted.empty()) return std::find(objs.begin(), objs.end(), g) != objs.end();
    return std::binary_search(sorted.begin(), sorted.end(), g, std::less<GameObject*>());
  };
  for (GameObject* g : objs) {
    Transform* p = g->transform().parent();
    if (!p || !inBatch(p->gameObject())) g->RefreshActive();
  }
}

void Scene::DestroyMarked() {
  double now = Time::Now();
  for (size_t i = 0; i < delayed_.size();) {
    if (delayed_[i].life.expired()) {
      delayed_.erase(delayed_.begin() + static_cast<long>(i));
    } else if (delayed_[i].at <= now) {
      GameObject* g = delayed_[i].obj;
      delayed_.erase(delayed_.begin() + static_cast<long>(i));
      g->MarkDestroyed();
    } else {
      ++i;
    }
  }
  if (markedComponents_ > 0) {
    markedComponents_ = 0;
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->RemoveMarkedComponents();
  }
  if (marked_.empty()) return;
  // The destroy callbacks in creation order, as a walk over the scene makes them: an object a
  // callback marks comes in its turn when it lies after the one being destroyed, and goes without
  // its callbacks when it lies before. Objects outside the scene (templates) have none here.
  auto later = [](const Marked& a, const Marked& b) { return a.index > b.index; };
  std::make_heap(marked_.begin(), marked_.end(), later);
  bool any = false;
  size_t from = objects_.size();  // the first position of a marked object in the scene
  uint64_t cursor = 0;            // the creation index the walk has come to
  bool started = false;
  while (!marked_.empty()) {
    std::pop_heap(marked_.begin(), marked_.end(), later);
    const Marked m = std::move(marked_.back());
    marked_.pop_back();
    if (m.life.expired() || !m.obj->markedForDestroy()) continue;
    auto at = std::lower_bound(
        objects_.begin(), objects_.end(), m.index,
        [](const std::unique_ptr<GameObject>& o, uint64_t i) { return o->creationIndex() < i; });
    if (at == objects_.end() || at->get() != m.obj) continue;
    any = true;
    from = std::min(from, static_cast<size_t>(at - objects_.begin()));
    if (started && m.index <= cursor) continue;  // passed already (or a second note)
    started = true;
    cursor = m.index;
    Transform* p = m.obj->transform().parent();
    if (p && p->gameObject()->markedForDestroy()) continue;
    const size_t before = marked_.size();
    m.obj->RunDestroyCallbacks();
    for (size_t k = before + 1; k <= marked_.size(); ++k)
      std::push_heap(marked_.begin(), marked_.begin() + static_cast<long>(k), later);
  }
  if (any) ReleaseMarked(from);
}

void Scene::NoteMarkedObject(GameObject* obj) {
  marked_.push_back({obj, obj->lifeToken(), obj->creationIndex()});
}

void Scene::ReleaseMarked(size_t from) {
  // Objects marked by a destroy callback go too (their callbacks are skipped); children are
  // released before their parents.
  ++releases_;
  marked_.clear();  // all of them go now; any marked from here on are noted again
  std::vector<std::unique_ptr<GameObject>> dead;
  auto it = std::stable_partition(objects_.begin() + static_cast<long>(from), objects_.end(),
                                  [](const std::unique_ptr<GameObject>& o) {
                                    return !o->markedForDestroy();
                                  });
  for (auto j = it; j != objects_.end(); ++j) dead.push_back(std::move(*j));
  objects_.erase(it, objects_.end());
  for (auto j = dead.rbegin(); j != dead.rend(); ++j) j->reset();
}

void Scene::UnloadAll(bool includeKept) {
  for (auto& o : objects_) {
    if (o->keptAcrossScenes() && !includeKept) continue;
    o->MarkDestroyed();
  }
  // Kept trees are whole roots, so marking never reaches into them.
  for (size_t i = 0; i < objects_.size(); ++i) {
    GameObject* g = objects_[i].get();
    if (!g->markedForDestroy() || g->dormant()) continue;
    Transform* p = g->transform().parent();
    if (!p || !p->gameObject()->markedForDestroy()) g->RunDestroyCallbacks();
  }
  ReleaseMarked();
  delayed_.clear();
  markedComponents_ = 0;
  if (includeKept) nextIndex_ = 1;
}

// ---------------------------------------------------------------------------------------------

namespace {
struct TemplateStore {
  std::map<std::string, std::vector<std::unique_ptr<GameObject>>> entries;
};
TemplateStore& Store() {
  static TemplateStore s;
  return s;
}
}  // namespace

GameObject* Templates::Get(const std::string& name) {
  auto& e = Store().entries;
  auto it = e.find(name);
  if (it != e.end()) return it->second.empty() ? nullptr : it->second.front().get();
  std::string path = Paths::ContentFile("templates/" + name + ".json");
  std::vector<std::unique_ptr<GameObject>> tree;
  if (!files::Exists(path)) {
    Log::Error("Template \"" + name + "\" not found (" + path + ")");
    e[name];  // remember the miss so the error shows once
    return nullptr;
  }
  if (!SceneFile::LoadTemplate(path, &tree) || tree.empty()) {
    e[name];
    return nullptr;
  }
  return Register(name, std::move(tree));
}

GameObject* Templates::Register(const std::string& name,
                                std::vector<std::unique_ptr<GameObject>> tree) {
  if (tree.empty()) return nullptr;
  for (auto& g : tree) g->SetDormant(false);
  tree.front()->SetTemplateFlag(true);
  auto& slot = Store().entries[name];
  slot = std::move(tree);
  return slot.front().get();
}

GameObject* Templates::Begin(const std::string& name) {
  auto root = std::make_unique<GameObject>(name);
  root->SetTemplateFlag(true);
  std::vector<std::unique_ptr<GameObject>> tree;
  tree.push_back(std::move(root));
  return Register(name, std::move(tree));
}

GameObject* Templates::AddChild(GameObject* parent, const std::string& name) {
  GameObject* root = parent->transform().root()->gameObject();
  for (auto& [n, tree] : Store().entries) {
    if (tree.empty() || tree.front().get() != root) continue;
    auto child = std::make_unique<GameObject>(name);
    child->SetTemplateFlag(true);
    child->transform().SetParent(&parent->transform(), false);
    tree.push_back(std::move(child));
    return tree.back().get();
  }
  Log::Error("Templates::AddChild: \"" + parent->name() + "\" is not part of a template");
  return nullptr;
}

bool Templates::Has(const std::string& name) {
  auto& e = Store().entries;
  auto it = e.find(name);
  return it != e.end() && !it->second.empty();
}

void Templates::Clear() { Store().entries.clear(); }

// ---------------------------------------------------------------------------------------------

namespace {
struct ManagerState {
  int pending = -1;
  int active = -1;
  std::map<int, SceneManager::Builder> builders;
  std::vector<std::function<void(int)>> listeners;
};
ManagerState& M() {
  static ManagerState m;
  return m;
}
std::string SceneFilePath(int index) {
  return Paths::ContentFile("scenes/scene" + std::to_string(index) + ".json");
}
}  // namespace

void SceneManager::LoadScene(int index) {
  M().pending = index;
  // A scene from its file: read and parsed meanwhile, ready when the load comes.
  if (!M().builders.count(index)) SceneFile::PrefetchScene(SceneFilePath(index));
}
bool SceneManager::LoadPending() { return M().pending >= 0; }
int SceneManager::PendingIndex() { return M().pending; }
int SceneManager::ActiveSceneIndex() { return M().active; }
void SceneManager::SetBuilder(int index, Builder builder) { M().builders[index] = std::move(builder); }
void SceneManager::ClearBuilders() {
  M() = ManagerState{};
}
void SceneManager::AddLoadedListener(std::function<void(int)> listener) {
  M().listeners.push_back(std::move(listener));
}

bool SceneManager::ProcessPendingLoad() {
  if (M().pending < 0) return false;
  int index = M().pending;
  M().pending = -1;
  return LoadNow(index);
}

bool SceneManager::LoadNow(int index) {
  auto& m = M();
  for (EngineSystem* s : Engine::systems()) s->SceneUnloading();
  Scene& scene = Scene::Current();
  scene.UnloadAll(false);
  scene.SetIdentity(index, "scene" + std::to_string(index));
  bool ok = true;
  scene.BeginBatch();
  auto b = m.builders.find(index);
  if (b != m.builders.end()) {
    b->second();
  } else {
    ok = SceneFile::LoadScene(SceneFilePath(index));
  }
  m.active = index;
  Time::SceneLoaded();
  Log::Info("Scene " + std::to_string(index) + " loaded (" + std::to_string(scene.objectCount()) +
            " objects)");
  scene.EndBatch();
  auto listeners = m.listeners;
  for (auto& l : listeners) l(index);
  return ok;
}

}  // namespace rh
