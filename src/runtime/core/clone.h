#pragma once
// Deep copies of object trees (Instantiate). Refs copied into the new tree that point into the
// original tree are redirected to the matching copies once every copy exists.
#include <memory>
#include <unordered_map>
#include <vector>

namespace rh {

class GameObject;
class Object;
class RefBase;

class CloneContext {
 public:
  // The context of the copy running on this thread, if any.
  static CloneContext* Active();

  // Copies `original` and everything below it; the copies are dormant (no callbacks yet).
  static std::unique_ptr<GameObject> CloneTree(const GameObject* original,
                                               std::vector<GameObject*>* created);

  void NoteRef(RefBase* ref, Object* originalTarget);

 private:
  std::unordered_map<const GameObject*, GameObject*> map_;
  std::vector<std::pair<RefBase*, Object*>> pending_;
};

}  // namespace rh
