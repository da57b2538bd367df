#pragma once
// A behaviour attached to a scene object. The engine calls it at fixed moments of the frame:
//
//   Awake          when created (the first time its object is active)
//   OnEnable       each time it becomes active and enabled;  OnDisable on the way back
//   Start          once, before its first FixedUpdate or Update
//   FixedUpdate    each physics step of 0.02 s of game time
//   Update         each frame
//   LateUpdate     each frame, after every Update and the routines
//   OnPreRender / OnPostRender   before and after a camera on the same object renders
//   OnGUI          in the immediate-mode GUI pass
//   OnTriggerEnter / Stay / Exit, OnCollisionEnter, OnJointBreak   from the physics
//   OnDestroy      when destroyed (if it was ever awake)
//   OnApplicationQuit            once when the application ends
//
// Callbacks run in creation order of the objects, components in the order they were added.
// Subclass Behaviour<T> (below) so that the component can be deep-copied with its object.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/core/routine.h"

namespace rh {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Camera;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  GameObject* gameObject() const { return object_; }
  GameObject* owner() const override { return object_; }
  Transform& transform() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // Deep copy for templates; Behaviour<T> provides it.
  virtual std::unique_ptr<Component> Clone() const = 0;
  // The registered type name ("" when the type is not registered).
  virtual const char* TypeName() const { return ""; }

  // Runs until its first wait; returns false if it finished at once.
  bool StartRoutine(Routine routine);
  void StopAllRoutines();
  size_t RoutineCount() const { return routines_.size(); }

  // --- callbacks ---
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  // The default bodies clear their flag so the frame loop skips components that don't need them.
  virtual void FixedUpdate() { wants_ &= ~kWantsFixed; }
  virtual void Update() { wants_ &= ~kWantsUpdate; }
  virtual void LateUpdate() { wants_ &= ~kWantsLate; }
  virtual void OnGUI() { wants_ &= ~kWantsGui; }
  virtual void OnPreRender() {}
  virtual void OnPostRender() {}
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerStay(Collider* other) {}
  virtual void OnTriggerExit(Collider* other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  virtual void OnJointBreak(float breakForce) {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

  // --- engine side ---
  enum : uint8_t { kWantsFixed = 1, kWantsUpdate = 2, kWantsLate = 4, kWantsGui = 8 };
  bool wants(uint8_t flag) const { return (wants_ & flag) != 0; }
  // The frame callbacks the concrete class has bodies for (all of them when that is not known);
  // the engine asks once, on attach, and never queues a component for the others.
  virtual uint8_t DeclaredCallbacks() const { return 0xff; }
  void KeepWants(uint8_t mask) { wants_ &= mask; }
  bool awake() const { return awake_; }
  bool started() const { return started_; }
  void RunStart();
  void TickRoutines(double gameTime, double realTime);
  bool removeMarked() const { return removeMarked_; }
  void SetStartQueued(bool q) { startQueued_ = q; }
  bool startQueued() const { return startQueued_; }
  // The concrete class's tag, given when the component is attached (0 before).
  uint32_t typeTag() const { return typeTag_; }
  // Which of the frame loop's call lists hold it (a bit per list; the frame loop's business).
  uint8_t callLists() const { return callLists_; }
  void SetCallLists(uint8_t bits) { callLists_ = bits; }

 private:
  friend class GameObject;
  friend class ComponentLists;
  GameObject* object_ = nullptr;
  uint32_t typeTag_ = 0;
  uint64_t listMask_ = 0;  // the component lists that hold it
  uint8_t callLists_ = 0;  // the frame's call lists that hold it
  bool enabled_ = true;
  bool awake_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool removeMarked_ = false;
  uint8_t wants_ = 0xff;
  std::vector<std::unique_ptr<Routine>> routines_;
};

// Base for concrete components: gives the deep copy through T's copy constructor.
template <class T>
class Behaviour : public Component {
 public:
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<T>(static_cast<const T&>(*this));
  }
  uint8_t DeclaredCallbacks() const override {
    if (typeid(*this) != typeid(T)) return 0xff;  // a class derived from T may add bodies
    using Default = void (Component::*)();
    uint8_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), Default>) m |= kWantsFixed;
    if constexpr (!std::is_same_v<decltype(&T::Update), Default>) m |= kWantsUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), Default>) m |= kWantsLate;
    if constexpr (!std::is_same_v<decltype(&T::OnGUI), Default>) m |= kWantsGui;
    return m;
  }
};

}  // namespace rh
