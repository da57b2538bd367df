#pragma once
// Position, rotation and scale of a scene object, relative to its parent, with world-space
// conversions. Part of every GameObject.
#include <string_view>
#include <vector>

#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {

class GameObject;

class Transform : public Object {
 public:
  explicit Transform(GameObject* go);
  GameObject* owner() const override { return object_; }
  GameObject* gameObject() const { return object_; }

  // --- local pose (relative to the parent) ---
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(EulerToQuat(e)); }

  // --- world pose ---
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& e) { SetRotation(EulerToQuat(e)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;  // rotation only
  Vec3 InverseTransformDirection(const Vec3& world) const;

  void Translate(const Vec3& delta, bool worldSpace = false);
  void Rotate(const Vec3& eulerDegrees, bool worldSpace = false);
  // Turns forward towards target, up towards worldUp.
  void LookAt(const Vec3& target, const Vec3& worldUp = kUp);

  // --- hierarchy ---
  Transform* parent() const { return parent_; }
  // Keeps the world pose when worldPositionStays.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  // Direct child by name, or a path "a/b/c" below this transform.
  Transform* Find(const std::string& path) const;
  // The same walk with the step from a parent to its child of a name given (a lookup that keeps
  // crowded objects' children by name, say): child(parent, name) returns the child or null.
  template <class Child>
  static Transform* FollowPath(Transform& from, std::string_view path, Child child) {
    Transform* cur = &from;
    size_t start = 0;
    while (cur && start <= path.size()) {
      const size_t slash = path.find('/', start);
      cur = child(*cur, path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
      if (slash == std::string_view::npos) break;
      start = slash + 1;
    }
    return cur;
  }
  // The first direct child of that name.
  Transform* FindChild(std::string_view name) const;
  // Depth-first search of the whole subtree by name (not this transform itself).
  Transform* FindDeep(const std::string& name) const;
  Transform* root() const;
  bool IsChildOf(const Transform* other) const;  // true for itself too

  // Bumped on every change of this transform or any parent; caches compare it.
  uint64_t version() const;
  // Bumped on every change of any transform: while it stays, nothing moved.
  static uint64_t changes();

 private:
  friend class GameObject;
  void MarkChanged();
  // The cached world matrix, brought up to date for version `v` (this transform's version).
  const Mat4& World(uint64_t v) const;
  GameObject* object_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 worldCache_{1};
  mutable uint64_t cacheVersion_ = ~0ull;
  // The local matrix, made again only after the local pose changed (a part of a moving car
  // keeps its own).
  mutable Mat4 localCache_{1};
  mutable uint64_t localVersion_ = 0;
  uint64_t selfVersion_ = 1;
};

}  // namespace rh
