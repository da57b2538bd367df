#include "runtime/core/component_lists.h"

#include <algorithm>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"

namespace rh {

namespace detail {
uint32_t TypeTagOf(const std::type_info& type) {
  static std::mutex m;
  static auto& tags = *new std::unordered_map<std::type_index, uint32_t>();
  std::lock_guard<std::mutex> lock(m);
  auto [it, added] = tags.try_emplace(std::type_index(type), static_cast<uint32_t>(tags.size() + 1));
  return it->second;
}
}  // namespace detail

namespace {
// Bit i of a component's list mask is list i.
constexpr size_t kMaxLists = 64;
}  // namespace

std::vector<ComponentLists::ListBase*>& ComponentLists::AllLists() {
  // Never destroyed: components of static scenes still leave their lists at exit.
  static auto* lists = new std::vector<ListBase*>();
  return *lists;
}

bool ComponentLists::IsLive(const Component* c) {
  const GameObject* go = c->gameObject();
  return go && go->creationIndex() != 0 && go->live();
}

void ComponentLists::Register(ListBase* list) {
  auto& all = AllLists();
  if (all.size() >= kMaxLists) {
    // The list still answers (by a scan per change), it just is not kept incrementally.
    Log::Error("ComponentLists: more than 64 component lists");
    list->id = -1;
    all.push_back(list);
    return;
  }
  list->id = static_cast<int>(all.size());
  all.push_back(list);
  // Components already in the scene join now; later ones join as they are attached.
  Scene& scene = Scene::Current();
  for (size_t i = 0; i < scene.objectCount(); ++i)
    for (auto& c : scene.objectAt(i)->components())
      if (list->Matches(c.get())) {
        list->members.push_back(c.get());
        c->listMask_ |= uint64_t(1) << list->id;
      }
}

void ComponentLists::ListBase::Refresh() {
  if (id < 0) {
    // Past the incremental lists: rebuilt from the scene whenever anything moved.
    if (builtEpoch == epoch_) return;
    members.clear();
    Scene& scene = Scene::Current();
    for (size_t i = 0; i < scene.objectCount(); ++i)
      for (auto& c : scene.objectAt(i)->components())
        if (Matches(c.get())) members.push_back(c.get());
    sortedOrder = order_;
  }
  if (builtEpoch == epoch_) return;
  if (sortedOrder != order_) {
    auto key = [](const Component* c) {
      const GameObject* go = c->gameObject();
      return std::make_pair(go->creationIndex(), go->IndexOf(c));
    };
    if (!std::is_sorted(members.begin(), members.end(),
                        [&](Component* a, Component* b) { return key(a) < key(b); }))
      std::stable_sort(members.begin(), members.end(),
                       [&](Component* a, Component* b) { return key(a) < key(b); });
    sortedOrder = order_;
  }
  Rebuild();
  builtEpoch = epoch_;
}

void ComponentLists::Attached(Component* c) {
  c->typeTag_ = detail::TypeTagOf(typeid(*c));
  Reordered();
  auto& all = AllLists();
  for (ListBase* list : all) {
    if (list->id < 0 || !list->Matches(c)) continue;
    list->members.push_back(c);
    c->listMask_ |= uint64_t(1) << list->id;
  }
}

void ComponentLists::Detached(Component* c) {
  Changed();
  if (c->listMask_ == 0) return;
  auto& all = AllLists();
  for (size_t i = 0; i < all.size() && i < kMaxLists; ++i) {
    if (!(c->listMask_ & (uint64_t(1) << i))) continue;
    auto& m = all[i]->members;
    // Objects mostly go newest first, so look from the back.
    auto it = std::find(m.rbegin(), m.rend(), c);
    if (it != m.rend()) m.erase(std::next(it).base());
  }
  c->listMask_ = 0;
}

}  // namespace rh
