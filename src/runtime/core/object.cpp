/*
 * Deep-copies a tree of scene objects so that references inside the copy point at the copy. It
 * first builds the new objects and a map from source to copy, then clones the components while a
 * thread-local context is active. Refs copied in that time report themselves to the context, and a
 * last pass redirects those whose target belongs to the source tree.
 */
#include "runtime/core/object.h"

#include "runtime/core/clone.h"
#include "runtime/core/game_object.h"

namespace rh {

namespace {
thread_local CloneContext* tActive = nullptr;
}

RefBase::RefBase(const RefBase& o) : ptr_(o.ptr_), life_(o.life_) {
  // Outside a clone this is a plain copy; during one, a ref with a target is also noted for
  // redirection.
  if (auto* ctx = CloneContext::Active())
    if (Object* target = o.object()) ctx->NoteRef(this, target);
}

RefBase& RefBase::operator=(const RefBase& o) {
  ptr_ = o.ptr_;
  life_ = o.life_;
  if (auto* ctx = CloneContext::Active())
    if (Object* target = o.object()) ctx->NoteRef(this, target);
  return *this;
}

CloneContext* CloneContext::Active() { return tActive; }

// Stores the ref's address, so the ref must stay where it is until CloneTree's last pass.
void CloneContext::NoteRef(RefBase* ref, Object* originalTarget) {
  pending_.emplace_back(ref, originalTarget);
}

namespace {

std::unique_ptr<GameObject> CopyObjects(const GameObject* src,
                                        std::unordered_map<const GameObject*, GameObject*>& map,
                                        std::vector<GameObject*>* created,
                                        std::vector<std::unique_ptr<GameObject>>& children) {
  auto copy = std::make_unique<GameObject>(src->name());
  copy->SetTag(src->tag());
  copy->SetLayer(src->layer());
  copy->SetDormant(true);
  copy->transform().SetLocalPosition(src->transform().localPosition());
  copy->transform().SetLocalRotation(src->transform().localRotation());
  copy->transform().SetLocalScale(src->transform().localScale());
  if (!src->activeSelf()) copy->SetActive(false);
  map[src] = copy.get();
  // Added before the recursion, so a parent precedes its children in the list.
  if (created) created->push_back(copy.get());
  for (Transform* ct : src->transform().children()) {
    auto child = CopyObjects(ct->gameObject(), map, created, children);
    child->transform().SetParent(&copy->transform(), false);
    children.push_back(std::move(child));
  }
  return copy;
}

}  // namespace

std::unique_ptr<GameObject> CloneContext::CloneTree(const GameObject* original,
                                                    std::vector<GameObject*>* created) {
  CloneContext ctx;
  std::vector<std::unique_ptr<GameObject>> children;
  std::vector<GameObject*> order;
  // The whole tree must be in the map before refs are resolved, since a component may refer to any
  // object in it.
  auto root = CopyObjects(original, ctx.map_, &order, children);
  // Components next, with this context active so that Refs report themselves.
  CloneContext* prev = tActive;
  tActive = &ctx;
  for (auto& [src, dst] : ctx.map_) {
    // The map's order is arbitrary, but components of one object are cloned in their own order,
    // which the index lookup below relies on.
    for (auto& c : src->components()) dst->AttachComponent(c->Clone());
  }
  tActive = prev;
  for (auto& [ref, target] : ctx.pending_) {
    GameObject* srcObj = target->owner();
    auto it = ctx.map_.find(srcObj);
    if (it == ctx.map_.end()) continue;  // points outside the tree: keep as is
    GameObject* dstObj = it->second;
    if (target == srcObj) {
      ref->setObject(dstObj);
    } else if (target == &srcObj->transform()) {
      ref->setObject(&dstObj->transform());
    } else {
      // Components are matched by position: a ref to the source's component 2 becomes one to the
      // copy's component 2, or null if the copy has fewer.
      size_t idx = srcObj->IndexOf(static_cast<Component*>(target));
      ref->setObject(idx < dstObj->components().size() ? dstObj->components()[idx].get() : nullptr);
    }
  }
  // The children are owned by the scene once the root is added; hand them out in tree order.
  if (created) {
    for (auto* g : order) created->push_back(g);
  }
  for (auto& c : children) c.release();  // ownership moves to the scene via `created`
  return root;
}

}  // namespace rh
