#pragma once
// A scene object: name, tag, layer, active flag, a transform and components.
//
// An inactive object (or one under an inactive parent) runs no callbacks, is not drawn and has no
// colliders in the physics world. Objects are owned by the scene; Destroy marks them and they go
// at the end of the frame, with their children.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/component_lists.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"
#include "runtime/core/transform.h"

namespace rh {

class GameObject : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  GameObject* owner() const override { return const_cast<GameObject*>(this); }

  // --- creation and destruction (in the current scene) ---
  // A new empty active object at the scene root.
  static GameObject* Create(const std::string& name = "GameObject");
  // Deep copy of a template (or any object) with its children and components, placed at a world
  // pose, optionally under a parent. Created callbacks run before this returns.
  static GameObject* Instantiate(const GameObject* original, const Vec3& position,
                                 const Quat& rotation, Transform* parent = nullptr);
  static GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
  // Marks for destruction at the end of this frame, or after `delaySeconds` of game time.
  static void Destroy(GameObject* obj, float delaySeconds = 0);
  // Removes a component at the end of this frame.
  static void Destroy(Component* c);
  // Keeps a root object (and its children) when another scene loads.
  static void KeepAcrossScenes(GameObject* obj);

  // --- finding (active objects of the scene unless said; hidden helpers are never found) ---
  // By name, or by a path "Root/child/grandchild" from a root object.
  static GameObject* Find(const std::string& nameOrPath);
  static GameObject* FindWithTag(const std::string& tag);
  // In creation order.
  static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);
  template <class T>
  static T* FindObjectOfType(bool includeInactive = false);
  template <class T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

  // --- identity ---
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l) { layer_ = l; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  uint64_t creationIndex() const { return creationIndex_; }

  // --- activation ---
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Built, active in the hierarchy and not marked for destruction, as the callbacks last saw it
  // (kept up to date by activation, parenting and scene loading): the frame loop's cheap test.
  bool live() const { return lastActive_ && !destroyMarked_; }
  void SetActive(bool active);
  bool markedForDestroy() const { return destroyMarked_; }
  bool keptAcrossScenes() const { return kept_; }
  // Is a template or part of one (never in the frame).
  bool isTemplate() const { return template_; }
  // An engine-made helper (a reflection camera's holder): it runs and draws like any object but
  // scene searches (Find, FindWithTag, FindObjectsOfType ...) pass it by, and nothing saves it.
  bool hideAndDontSave() const { return hidden_; }
  void SetHideAndDontSave(bool hidden) { hidden_ = hidden; }

  // --- components ---
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  Component* AttachComponent(std::unique_ptr<Component> c);
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    AppendComponents(out);
    return out;
  }
  // Adds this object's components of type T to `out` (no allocation when it has room).
  template <class T>
  void AppendComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = As<T>(c.get())) out.push_back(t);
  }
  // This object and its children, depth first (inactive ones too when asked).
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  size_t IndexOf(const Component* c) const;

  // --- engine side ---
  void SetTemplateFlag(bool on);
  // Runs created/enabled callbacks for a freshly built (still dormant) tree.
  void Activate();
  bool dormant() const { return dormant_; }
  void SetDormant(bool d) { dormant_ = d; }
  void MarkDestroyed();
  void RemoveMarkedComponents();
  void RunDestroyCallbacks();
  // Runs enabled/disabled callbacks where the active state in the hierarchy changed, down the tree.
  void RefreshActive();
  void HierarchyActiveChanged(bool) { RefreshActive(); }
  bool hasMarkedComponents() const { return hasMarkedComponents_; }
  void SetCreationIndex(uint64_t i) { creationIndex_ = i; }
  void SetKept(bool k) { kept_ = k; }

 private:
  static void CollectInChildren(const GameObject* go, bool includeInactive,
                                const std::function<bool(Component*)>& visit);
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroyMarked_ = false;
  bool kept_ = false;
  bool template_ = false;
  bool hidden_ = false;
  bool dormant_ = false;  // built but its created callbacks have not run yet
  bool lastActive_ = false;  // active in the hierarchy as the callbacks last saw it
  bool hasMarkedComponents_ = false;
  uint64_t creationIndex_ = 0;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  friend class Component;
  friend class Scene;
};

}  // namespace rh

#include "runtime/core/scene.h"

namespace rh {

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  Scene::Current().ForEachObject(includeInactive, [&](GameObject* go) {
    if (!found && !go->hideAndDontSave()) found = go->GetComponent<T>();
    return found == nullptr;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  Scene::Current().ForEachObject(includeInactive, [&](GameObject* go) {
    if (go->hideAndDontSave()) return true;
    go->AppendComponents(out);
    return true;
  });
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  CollectInChildren(this, includeInactive, [&](Component* c) {
    if (auto* t = As<T>(c)) {
      found = t;
      return false;
    }
    return true;
  });
  return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren(this, includeInactive, [&](Component* c) {
    if (auto* t = As<T>(c)) out.push_back(t);
    return true;
  });
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const Transform* t = &transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace rh
