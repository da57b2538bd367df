/*
 * Makes the physics components known to the registry by field name and adds the physics world to
 * the engine's systems. InstallPhysics is the entry point: it registers the components first, then
 * adds the world if the engine does not hold it yet. The names given to Field are the keys scene
 * data uses, so renaming one breaks existing scenes, while the C++ member behind it may change
 * freely.
 */
#include "runtime/physics/physics_module.h"

#include <algorithm>

#include "runtime/core/engine.h"
#include "runtime/core/registry.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/capsule_collider.h"
#include "runtime/physics/fixed_joint.h"
#include "runtime/physics/mesh_collider.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/sphere_collider.h"
#include "runtime/physics/terrain_collider.h"
#include "runtime/physics/wheel_collider.h"

namespace rh {

// A scene that names the centre of mass sets it; otherwise the colliders decide.
template <>
struct FieldCodec<Rigidbody::CenterOfMass> {
  // The flag is raised only after the vector was read, so a malformed value does not count as a
  // chosen centre. Naming (0, 0, 0) still counts as set, which a plain Vec3 could not tell from an
  // absent field.
  static bool Read(const nlohmann::json& v, Rigidbody::CenterOfMass& out, FieldContext& ctx) {
    if (!FieldCodec<Vec3>::Read(v, out.value, ctx)) return false;
    out.set = true;
    return true;
  }
  // Only the vector is written, not the flag; reading the result back therefore marks the centre
  // as set.
  static nlohmann::json Write(const Rigidbody::CenterOfMass& c) {
    return FieldCodec<Vec3>::Write(c.value);
  }
};

namespace {
// Adds the fields shared through the Collider base to the builder of a concrete type. Passing
// false for `trigger` leaves isTrigger out, so scene data cannot set it for that type.
template <class T>
void ColliderFields(ComponentRegistry::Builder<T>& b, bool trigger = true) {
  // Inherited members need the derived type spelled out.
  if (trigger) b.Field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger));
  b.Field("friction", static_cast<float T::*>(&Collider::friction))
      .Field("bounciness", static_cast<float T::*>(&Collider::bounciness));
}
}  // namespace

void RegisterPhysicsComponents() {
  ComponentRegistry::Register<Rigidbody>("Rigidbody")
      .Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("centerOfMass", &Rigidbody::centerOfMassField)
      .Field("freezeRotation", &Rigidbody::freezeRotation);

  // The builder is kept in a variable because ColliderFields takes it by reference to append the
  // shared fields.
  auto box = ComponentRegistry::Register<BoxCollider>("BoxCollider")
                 .Field("center", &BoxCollider::center)
                 .Field("size", &BoxCollider::size);
  ColliderFields(box);
  auto sphere = ComponentRegistry::Register<SphereCollider>("SphereCollider")
                    .Field("center", &SphereCollider::center)
                    .Field("radius", &SphereCollider::radius);
  ColliderFields(sphere);
  auto capsule = ComponentRegistry::Register<CapsuleCollider>("CapsuleCollider")
                     .Field("center", &CapsuleCollider::center)
                     .Field("radius", &CapsuleCollider::radius)
                     .Field("height", &CapsuleCollider::height)
                     .Field("direction", &CapsuleCollider::direction);
  ColliderFields(capsule);
  auto mesh = ComponentRegistry::Register<MeshCollider>("MeshCollider")
                  .Field("mesh", &MeshCollider::mesh)
                  .Field("convex", &MeshCollider::convex);
  ColliderFields(mesh);
  auto terrain = ComponentRegistry::Register<TerrainCollider>("TerrainCollider")
                     .Field("heights", &TerrainCollider::heights)
                     .Field("size", &TerrainCollider::size);
  // Terrain is registered without isTrigger, so the member keeps its default of false unless code
  // changes it.
  ColliderFields(terrain, false);

  ComponentRegistry::Register<FixedJoint>("FixedJoint")
      .Field("connectedBody", &FixedJoint::connectedBody)
      .Field("breakForce", &FixedJoint::breakForce)
      .Field("breakTorque", &FixedJoint::breakTorque);

  // Does not go through ColliderFields: a wheel offers neither isTrigger nor the plain friction
  // and bounciness. Its grip is described by the forward and sideways curve values, the same
  // members that SetForwardFriction and SetSidewaysFriction fill.
  ComponentRegistry::Register<WheelCollider>("WheelCollider")
      .Field("mass", &WheelCollider::mass)
      .Field("radius", &WheelCollider::radius)
      .Field("suspensionDistance", &WheelCollider::suspensionDistance)
      .Field("spring", &WheelCollider::spring)
      .Field("damper", &WheelCollider::damper)
      .Field("targetPosition", &WheelCollider::targetPosition)
      .Field("wheelDampingRate", &WheelCollider::wheelDampingRate)
      .Field("forwardExtremumSlip", &WheelCollider::forwardExtremumSlip)
      .Field("forwardExtremumValue", &WheelCollider::forwardExtremumValue)
      .Field("forwardAsymptoteSlip", &WheelCollider::forwardAsymptoteSlip)
      .Field("forwardAsymptoteValue", &WheelCollider::forwardAsymptoteValue)
      .Field("forwardStiffness", &WheelCollider::forwardStiffness)
      .Field("sidewaysExtremumSlip", &WheelCollider::sidewaysExtremumSlip)
      .Field("sidewaysExtremumValue", &WheelCollider::sidewaysExtremumValue)
      .Field("sidewaysAsymptoteSlip", &WheelCollider::sidewaysAsymptoteSlip)
      .Field("sidewaysAsymptoteValue", &WheelCollider::sidewaysAsymptoteValue)
      .Field("sidewaysStiffness", &WheelCollider::sidewaysStiffness)
      .Field("center", &WheelCollider::center);
}

// May be called again: registration runs each time, but the world is added only when missing from
// the engine's systems.
void InstallPhysics() {
  RegisterPhysicsComponents();
  auto& world = physics_detail::PhysicsWorld::Get();
  const auto& systems = Engine::systems();
  // Without this test a second install would list the world twice and undo a gravity the game had
  // set: with gravity at (0, -5, 0) and the world already listed, the value stays.
  if (std::find(systems.begin(), systems.end(), &world) == systems.end()) {
    // A fresh start (first install, or after the engine was reset): default gravity again.
    Physics::gravity = Physics::kDefaultGravity;
    Engine::AddSystem(&world);
  }
}

}  // namespace rh
