#pragma once
// Base of everything that lives in a scene (objects, transforms, components) and the weak
// reference Ref<T>, which reads as null once its target is destroyed. Fields that point at other
// objects or components are Refs, so a link kept across frames or scenes never dangles.
#include <memory>
#include <string>
#include <vector>

namespace rh {

class GameObject;

class Object {
 public:
  Object() : life_(std::make_shared<char>(0)) {}
  Object(const Object&) : life_(std::make_shared<char>(0)) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() = default;

  // The scene object this belongs to (itself for a GameObject).
  virtual GameObject* owner() const = 0;
  std::weak_ptr<void> lifeToken() const { return life_; }

 protected:
  // Shared with a Transform so that both die together with their GameObject.
  std::shared_ptr<char> life_;
  friend class Transform;
};

// While a deep copy of an object tree runs, Refs copied into the new tree that point inside the
// original tree are redirected to the matching copies.
class CloneContext;

class RefBase {
 public:
  RefBase() = default;
  RefBase(const RefBase& o);
  RefBase& operator=(const RefBase& o);
  Object* object() const { return life_.expired() ? nullptr : ptr_; }
  void reset() { ptr_ = nullptr; life_.reset(); }
  void setObject(Object* o) {
    ptr_ = o;
    life_ = o ? o->lifeToken() : std::weak_ptr<void>();
  }

 private:
  Object* ptr_ = nullptr;
  std::weak_ptr<void> life_;
};

template <class T>
class Ref : public RefBase {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { setObject(p); }
  Ref& operator=(T* p) {
    setObject(p);
    return *this;
  }
  T* get() const { return static_cast<T*>(object()); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
};

}  // namespace rh
