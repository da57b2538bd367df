#pragma once
// Installs the physics: registers the component types for scene files and adds the physics
// world to the frame loop. Safe to call again, also after Engine::ResetForTests().
//
// Registered types: Rigidbody, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider,
// TerrainCollider, FixedJoint, WheelCollider (fields by the names of their headers).
namespace rh {

void InstallPhysics();
void RegisterPhysicsComponents();

}  // namespace rh
