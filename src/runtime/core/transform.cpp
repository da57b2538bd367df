/*
 * Stores each object's pose relative to its parent and works out world values on demand by walking
 * up the parent chain. The world setters convert to local values and end in a local setter, which
 * stamps a fresh version number. Matrix reads compare versions and rebuild only what is stale, so
 * a moved parent has nothing to push to its children. Code that writes a local field directly must
 * call MarkChanged, or cached matrices stay out of date.
 */
#include "runtime/core/transform.h"

#include "runtime/core/component_lists.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "runtime/core/game_object.h"

namespace rh {

namespace {
// Every change anywhere bumps a global counter; a transform's version is the largest counter seen
// on its way to the root, so a cache compares one number.
uint64_t gChangeCounter = 1;
}  // namespace

Transform::Transform(GameObject* go) : object_(go) {}

void Transform::MarkChanged() { selfVersion_ = ++gChangeCounter; }
uint64_t Transform::changes() { return gChangeCounter; }

uint64_t Transform::version() const {
  uint64_t v = selfVersion_;
  for (const Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->selfVersion_);
  return v;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkChanged();
}
void Transform::SetLocalRotation(const Quat& q) {
  // Repeated products drift away from unit length, and the matrix conversion below expects a unit
  // quaternion.
  localRotation_ = glm::normalize(q);
  MarkChanged();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkChanged();
}

const Mat4& Transform::World(uint64_t v) const {
  // The cache starts at the largest 64-bit number, which the counter does not reach in practice,
  // so the first call builds the matrix.
  if (v != cacheVersion_) {
    if (localVersion_ != selfVersion_) {
      localCache_ = glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) *
                    glm::scale(Mat4(1), localScale_);
      localVersion_ = selfVersion_;
    }
    worldCache_ = parent_ ? parent_->World(parent_->version()) * localCache_ : localCache_;
    cacheVersion_ = v;
  }
  return worldCache_;
}
Mat4 Transform::localToWorldMatrix() const { return World(version()); }
Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  const uint64_t v = version();
  if (v == cacheVersion_) return Vec3(worldCache_[3]);
  // The last column of the world matrix without making the matrix (this transform's rotation
  // and scale do not move it): the parent's columns by the local position, summed in the order
  // of the matrix product, with the position as the local matrix holds it (-0 read as +0).
  const Mat4& p = parent_->World(parent_->version());
  const Vec3 at = localPosition_ + Vec3(0.0f);
  return Vec3(p[0] * at.x + p[1] * at.y + p[2] * at.z + p[3] * 1.0f);
}
Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}
// A product per axis that leaves rotations out, so under a rotated parent with uneven scale it
// only approximates the real shape.
Vec3 Transform::lossyScale() const {
  Vec3 s = localScale_;
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

void Transform::SetPosition(const Vec3& p) {
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}
void Transform::SetRotation(const Quat& q) {
  // Solves parentRotation * local = q for local.
  SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
  return Vec3(World(version()) * Vec4(local, 1));
}
Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  return Vec3(worldToLocalMatrix() * Vec4(world, 1));
}
Vec3 Transform::TransformDirection(const Vec3& local) const { return rotation() * local; }
Vec3 Transform::InverseTransformDirection(const Vec3& world) const {
  return glm::inverse(rotation()) * world;
}

void Transform::Translate(const Vec3& delta, bool worldSpace) {
  // A local delta is turned by the rotation but not scaled, so its length counts in world units.
  SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}
void Transform::Rotate(const Vec3& eulerDegrees, bool worldSpace) {
  Quat r = EulerToQuat(eulerDegrees);
  // A turn about world axes multiplies on the left, one about the object's own axes on the right.
  if (worldSpace)
    SetRotation(r * rotation());
  else
    SetLocalRotation(localRotation_ * r);
}
void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 d = target - position();
  // Closer than 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (glm::dot(d, d) < 1e-12f) return;
  SetRotation(LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a loop
  // These must be read while the old parent is still linked; after the switch they would describe
  // the pose under the new one.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  ComponentLists::Changed();  // what lies under which canvas or root moved
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    // World scale 6 under a parent scale of 2 becomes local 3. An axis where the parent's scale is
    // 0 cannot be divided out and takes the world value.
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
    SetLocalScale(Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                       ps.z != 0 ? ws.z / ps.z : ws.z));
  }
  // Needed even when the local pose is kept. With a matrix cached at version 5, moving under a
  // parent of version 4 would still give 5, and the matrix made with the old parent would be
  // returned.
  MarkChanged();
  if (object_) {
    // The object's own flag does not change here, but its effective state follows the new
    // ancestors; a root counts as having an active parent.
    bool parentActive = !parent_ || parent_->object_->activeInHierarchy();
    object_->HierarchyActiveChanged(parentActive && object_->activeSelf());
  }
}

Transform* Transform::FindChild(std::string_view name) const {
  for (Transform* c : children_)
    if (c->object_->name() == name) return c;
  return nullptr;
}

Transform* Transform::Find(const std::string& path) const {
  // Each step takes the first child of that name and does not go back to try a later namesake. An
  // empty path looks for a child with an empty name.
  return FollowPath(const_cast<Transform&>(*this), path,
                    [](const Transform& t, std::string_view name) { return t.FindChild(name); });
}

Transform* Transform::FindDeep(const std::string& name) const {
  // A child's whole subtree is searched before its next sibling, so a deep match under the first
  // child wins over a direct second child.
  for (Transform* c : children_) {
    if (c->object_->name() == name) return c;
    if (Transform* t = c->FindDeep(name)) return t;
  }
  return nullptr;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

}  // namespace rh
