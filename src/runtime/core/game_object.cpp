/*
 * Builds, clones, finds, switches and destroys scene objects, and decides when their components
 * get Awake, OnEnable, OnDisable and OnDestroy. New objects are handed to the current Scene; while
 * it is batching, their activation is left for later, otherwise it follows at once. RefreshActive
 * compares the state an object should have with lastActive_, the state its components were last
 * told about, and runs callbacks on a difference. Destroying only sets marks here;
 * RemoveMarkedComponents and RunDestroyCallbacks do the later work.
 */
#include "runtime/core/game_object.h"

#include <algorithm>

#include "runtime/core/clone.h"
#include "runtime/core/component_lists.h"
#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"

namespace rh {

GameObject::GameObject(std::string name) : name_(std::move(name)), transform_(this) {
  transform_.life_ = life_;
}

GameObject::~GameObject() {
  // Children are owned by the scene; just unhook them so none points back here.
  for (Transform* c : transform_.children_) c->parent_ = nullptr;
  transform_.children_.clear();
  // The parent lists its children by raw pointer, so this entry has to go before the transform
  // does.
  if (transform_.parent_) {
    auto& sib = transform_.parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), &transform_), sib.end());
    transform_.parent_ = nullptr;
  }
}

GameObject* GameObject::Create(const std::string& name) {
  Scene& scene = Scene::Current();
  auto obj = std::make_unique<GameObject>(name);
  // Set before any component can be attached: a dormant object gets no callbacks from
  // AttachComponent or RefreshActive.
  obj->dormant_ = scene.batching();
  GameObject* raw = scene.Add(std::move(obj));
  if (!raw->dormant_) raw->RefreshActive();
  return raw;
}

GameObject* GameObject::Instantiate(const GameObject* original, Transform* parent) {
  if (!original) return nullptr;
  const Transform& t = original->transform();
  return Instantiate(original, t.localPosition(), t.localRotation(), parent);
}

GameObject* GameObject::Instantiate(const GameObject* original, const Vec3& position,
                                    const Quat& rotation, Transform* parent) {
  if (!original) {
    Log::Error("Instantiate: the original is missing");
    return nullptr;
  }
  std::vector<GameObject*> created;
  auto root = CloneContext::CloneTree(original, &created);
  Scene& scene = Scene::Current();
  // The root is also the first entry of `created`; without this release two unique_ptrs would
  // delete it.
  root.release();  // owned through `created` (root first)
  for (GameObject* g : created) scene.Add(std::unique_ptr<GameObject>(g));
  GameObject* copy = created.front();
  if (parent) copy->transform().SetParent(parent, false);
  copy->transform().SetPosition(position);
  copy->transform().SetRotation(rotation);
  // Runs after the copy has its parent, position and rotation, so callbacks on activation find it
  // in place.
  if (!scene.batching()) Scene::ActivateObjects(created);
  return copy;
}

// A delay of zero or less marks the object and its children at once. Null and templates are
// ignored.
void GameObject::Destroy(GameObject* obj, float delaySeconds) {
  if (!obj || obj->isTemplate()) return;
  if (delaySeconds > 0)
    Scene::Current().ScheduleDestroy(obj, Time::Now() + delaySeconds);
  else
    obj->MarkDestroyed();
}

// Leaves the component attached and only marks it; RemoveMarkedComponents erases it later. A
// second call for the same component does nothing.
void GameObject::Destroy(Component* c) {
  if (!c || !c->gameObject() || c->removeMarked_) return;
  c->removeMarked_ = true;
  c->gameObject()->hasMarkedComponents_ = true;
  Scene::Current().NoteMarkedComponents();
}

// Marks the whole tree from its root, even when called on a child, so no kept object is left under
// a parent that is not.
void GameObject::KeepAcrossScenes(GameObject* obj) {
  if (!obj) return;
  GameObject* root = obj->transform().root()->gameObject();
  std::function<void(GameObject*)> mark = [&](GameObject* g) {
    g->kept_ = true;
    for (Transform* c : g->transform().children()) mark(c->gameObject());
  };
  mark(root);
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
  GameObject* found = nullptr;
  if (nameOrPath.find('/') != std::string::npos) {
    // "/Town/House/Door" becomes "Town/House/Door", split into the root name "Town" and the rest
    // "House/Door". For "/Town" the rest is empty and the root itself is the result.
    std::string path = nameOrPath[0] == '/' ? nameOrPath.substr(1) : nameOrPath;
    size_t slash = path.find('/');
    std::string rootName = path.substr(0, slash);
    std::string rest = slash == std::string::npos ? "" : path.substr(slash + 1);
    Scene::Current().ForEachObject(false, [&](GameObject* go) {
      if (go->transform().parent() || go->name() != rootName || go->hidden_) return true;
      Transform* t = rest.empty() ? &go->transform() : go->transform().Find(rest);
      // A child on the path can be inactive under an active root. The search then goes on, as
      // another root may have the same name.
      if (t && t->gameObject()->activeInHierarchy()) found = t->gameObject();
      return found == nullptr;
    });
    return found;
  }
  Scene::Current().ForEachObject(false, [&](GameObject* go) {
    if (go->name() == nameOrPath && !go->hidden_) found = go;
    return found == nullptr;
  });
  return found;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
  GameObject* found = nullptr;
  Scene::Current().ForEachObject(false, [&](GameObject* go) {
    if (go->tag_ == tag && !go->hidden_) found = go;
    return found == nullptr;
  });
  return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  Scene::Current().ForEachObject(false, [&](GameObject* go) {
    if (go->tag_ == tag && !go->hidden_) out.push_back(go);
    return true;
  });
  return out;
}

bool GameObject::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (!t->gameObject()->activeSelf_) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  activeSelf_ = active;
  RefreshActive();
}

void GameObject::RefreshActive() {
  // lastActive_ stays as it was, so a later refresh without these flags still sees the change and
  // runs the callbacks.
  if (dormant_ || template_) return;
  bool now = activeInHierarchy() && !destroyMarked_;
  if (now != lastActive_) {
    // Stored before the callbacks, so a nested call from one of them compares against the new
    // state and does not repeat this change.
    lastActive_ = now;
    ComponentLists::Changed();
    // Index loop: a callback may add components.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (now) {
        // Awake runs once per component, on the first activation, even if the component is
        // disabled.
        if (!c->awake_) {
          c->awake_ = true;
          c->Awake();
        }
        // Checked after Awake, which may have disabled the component or deactivated this object.
        if (c->enabled_ && lastActive_) {
          c->OnEnable();
          if (!c->started_) Engine::QueueStart(c);
        }
      } else {
        if (c->awake_ && c->enabled_) c->OnDisable();
        c->StopAllRoutines();
      }
    }
  }
  // Children are visited even if nothing changed here, since each compares its own state. By
  // index, as callbacks may change the list.
  for (size_t i = 0; i < transform_.children().size(); ++i)
    transform_.children()[i]->gameObject()->RefreshActive();
}

// Lists the tree parents first and completes the list before activation begins, so callbacks
// cannot disturb the walk.
void GameObject::Activate() {
  std::vector<GameObject*> tree;
  std::function<void(GameObject*)> walk = [&](GameObject* g) {
    tree.push_back(g);
    for (Transform* c : g->transform().children()) walk(c->gameObject());
  };
  walk(this);
  Scene::ActivateObjects(tree);
}

// The object takes ownership, and the returned pointer is valid until the component is removed. On
// an inactive or dormant object Awake waits for RefreshActive.
Component* GameObject::AttachComponent(std::unique_ptr<Component> c) {
  if (!c) return nullptr;
  Component* raw = c.get();
  raw->object_ = this;
  components_.push_back(std::move(c));
  ComponentLists::Attached(raw);
  Engine::ComponentAttached(raw);
  if (!dormant_ && !template_ && lastActive_) {
    raw->awake_ = true;
    raw->Awake();
    if (raw->enabled_ && lastActive_ && raw->object_) {
      raw->OnEnable();
      Engine::QueueStart(raw);
    }
  }
  return raw;
}

// Gives the number of components when `c` is not among them.
size_t GameObject::IndexOf(const Component* c) const {
  for (size_t i = 0; i < components_.size(); ++i)
    if (components_[i].get() == c) return i;
  return components_.size();
}

void GameObject::SetTemplateFlag(bool on) {
  if (on && !template_) Engine::TemplatesMade();
  template_ = on;
  for (Transform* c : transform_.children()) c->gameObject()->SetTemplateFlag(on);
}

void GameObject::MarkDestroyed() {
  if (!destroyMarked_) {
    ComponentLists::Changed();
    Scene::Current().NoteMarkedObject(this);
  }
  destroyMarked_ = true;
  // Goes down even if this object was already marked, which catches children added since then.
  for (Transform* c : transform_.children()) c->gameObject()->MarkDestroyed();
}

void GameObject::RemoveMarkedComponents() {
  if (!hasMarkedComponents_) return;
  hasMarkedComponents_ = false;
  // The index stays put after an erase, because the next component has moved into that slot.
  for (size_t i = 0; i < components_.size();) {
    Component* c = components_[i].get();
    if (!c->removeMarked_) {
      ++i;
      continue;
    }
    // A component that never woke is dropped without callbacks.
    if (c->awake_) {
      if (lastActive_ && c->enabled_) c->OnDisable();
      c->OnDestroy();
    }
    components_.erase(components_.begin() + static_cast<long>(i));
  }
}

void GameObject::RunDestroyCallbacks() {
  // Children first, as their parent still exists while they go.
  for (size_t i = 0; i < transform_.children().size(); ++i)
    transform_.children()[i]->gameObject()->RunDestroyCallbacks();
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (!c->awake_) continue;
    if (lastActive_ && c->enabled_) c->OnDisable();
    c->StopAllRoutines();
    c->OnDestroy();
  }
  if (lastActive_) ComponentLists::Changed();
  // Cleared last: the loop above needs the old value to decide whether OnDisable is due.
  lastActive_ = false;
}

void GameObject::CollectInChildren(const GameObject* go, bool includeInactive,
                                   const std::function<bool(Component*)>& visit) {
  std::function<bool(const GameObject*)> walk = [&](const GameObject* g) {
    // Skips this object and everything below it, but the walk goes on with its siblings. A false
    // from `visit`, in contrast, ends the whole walk.
    if (!includeInactive && !g->activeInHierarchy()) return true;
    for (auto& c : g->components_)
      if (!visit(c.get())) return false;
    for (Transform* t : g->transform_.children())
      if (!walk(t->gameObject())) return false;
    return true;
  };
  walk(go);
}

}  // namespace rh
