#pragma once
// Per-type lists of components, kept by the engine so that per-frame code (cameras, canvases,
// lens flares, audio sources) reaches every component of a type without walking the scene.
//
//   for (Camera* c : ComponentLists::Live<Camera>()) ...
//
// Live<T>() holds exactly what GameObject::FindObjectsOfType<T>() returns: the components of type
// T (or derived) on the scene's live objects (active in the hierarchy, not marked for
// destruction), disabled components included, in creation order of the objects and then in the
// order the components were added. The engine keeps the lists through adding and removing
// components, activation, parenting, destruction and scene loads; a list is built the first time
// it is asked for and from then on follows every change.
//
// Also here: the type tag of a component (a small number per concrete class, given when it is
// attached) and As<T>(c), a cached dynamic_cast by tag, which GetComponent<T> and friends use.
// Main thread only, like the scene.
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "runtime/core/component.h"

namespace rh {

namespace detail {
// Dense tag of a concrete component class, from 1; thread-safe.
uint32_t TypeTagOf(const std::type_info& type);
constexpr uint32_t kCachedTags = 512;
// Per T and tag: 0 not known yet, 1 is a T, 2 is not.
template <class T>
inline std::atomic<uint8_t> gIsA[kCachedTags];
}  // namespace detail

// dynamic_cast<T*>(c), answered from a per-class cache once a class has been seen.
template <class T>
T* As(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>) {
    uint32_t tag = c->typeTag();
    if (tag == 0 || tag >= detail::kCachedTags) return dynamic_cast<T*>(c);
    auto& slot = detail::gIsA<std::remove_cv_t<T>>[tag];
    uint8_t known = slot.load(std::memory_order_relaxed);
    if (known == 0) {
      known = dynamic_cast<T*>(c) ? 1 : 2;
      slot.store(known, std::memory_order_relaxed);
    }
    return known == 1 ? static_cast<T*>(c) : nullptr;
  } else {
    return dynamic_cast<T*>(c);
  }
}

class ComponentLists {
 public:
  // The live components of type T (see above). The reference stays valid until the next call of
  // Live<T>(); copy it first when the loop runs code that may add, activate or destroy objects.
  template <class T>
  static const std::vector<T*>& Live();

  // Changes whenever any list may have changed (and on enabling or disabling a component), so
  // callers can keep what they derive from a list until it moves.
  static uint64_t epoch() { return epoch_; }
  // Changes whenever the order of components may have changed (objects or components added).
  static uint64_t order() { return order_; }

  // --- engine side ---
  static void Attached(Component* c);
  static void Detached(Component* c);
  static void Changed() { ++epoch_; }
  static void Reordered() {
    ++order_;
    ++epoch_;
  }

 private:
  struct ListBase {
    virtual ~ListBase() = default;
    virtual bool Matches(Component* c) const = 0;
    virtual void Rebuild() = 0;
    void Refresh();
    int id = 0;
    std::vector<Component*> members;  // every tracked component of the type, live or not
    uint64_t builtEpoch = ~uint64_t(0);
    uint64_t sortedOrder = ~uint64_t(0);
  };
  template <class T>
  struct List final : ListBase {
    bool Matches(Component* c) const override { return As<T>(c) != nullptr; }
    void Rebuild() override {
      live.clear();
      for (Component* c : members)
        if (IsLive(c)) live.push_back(static_cast<T*>(c));
    }
    std::vector<T*> live;
  };
  static bool IsLive(const Component* c);
  static void Register(ListBase* list);
  static std::vector<ListBase*>& AllLists();
  static inline uint64_t epoch_ = 1;
  static inline uint64_t order_ = 1;
};

template <class T>
const std::vector<T*>& ComponentLists::Live() {
  static_assert(std::is_base_of_v<Component, T>, "lists hold components");
  static List<T>* list = [] {
    auto* l = new List<T>();  // lives as long as the process: components point at it by id
    Register(l);
    return l;
  }();
  list->Refresh();
  return list->live;
}

}  // namespace rh
