// One physics step of the town's worst case: 17 cars (the player and 16 traffic cars), four
// wheels each, driving on a 2 km triangle-mesh road. The same cars as Bullet's own
// btRaycastVehicle give the yardstick; BM_Ratio reports both and their ratio.
#include <benchmark/benchmark.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/mesh_data.h"
#include "runtime/core/paths.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/mesh_collider.h"
#include "runtime/physics/physics_module.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/physics/wheel_collider.h"

namespace {

constexpr int kCars = 17;
constexpr float kRoadLength = 2000, kRoadWidth = 14, kStep = 0.02f;
constexpr float kMass = 1000, kRadius = 0.35f, kTrack = 0.8f, kHalfBase = 1.3f;

// A road 2 km long along +z, 14 m wide, quads of 2 m with a gentle wave.
rh::MeshData Road() {
  rh::MeshData m;
  const int rows = static_cast<int>(kRoadLength / 2) + 1, cols = 8;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      float z = static_cast<float>(r) * 2, x = -kRoadWidth / 2 + kRoadWidth * static_cast<float>(c) / (cols - 1);
      m.positions.push_back({x, 0.3f * std::sin(z * 0.05f), z});
    }
  m.submeshes.resize(1);
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c + 1 < cols; ++c) {
      uint32_t a = static_cast<uint32_t>(r * cols + c), b = a + 1, d = a + cols, e = d + 1;
      m.submeshes[0].insert(m.submeshes[0].end(), {a, d, b, b, d, e});
    }
  return m;
}

// Motor torque per driven wheel that holds the cruising speed.
float Cruise(float speed) { return std::clamp((15 - speed) * 300, -300.0f, 300.0f); }

float CarZ(int i) { return 20 + static_cast<float>(i) * 100; }
float CarX(int i) { return (i % 2 ? 3.0f : -3.0f); }

struct OurScene {
  std::vector<rh::WheelCollider*> wheels;
  std::vector<rh::Rigidbody*> bodies;

  OurScene() {
    rh::Log::SetQuiet(true);
    rh::Engine::ResetForTests();
    rh::InstallPhysics();
    auto dir = std::filesystem::temp_directory_path() / "rh_bench_physics";
    std::filesystem::create_directories(dir / "meshes");
    std::ofstream(dir / "meshes/road.mesh", std::ios::binary) << Road().Serialize();
    rh::Paths::SetContent(dir.string());
    rh::GameObject::Create("Road")->AddComponent<rh::MeshCollider>()->mesh = "meshes/road.mesh";
    for (int i = 0; i < kCars; ++i) {
      rh::GameObject* car = rh::GameObject::Create("Car");
      car->transform().SetPosition({CarX(i), 0.8f, CarZ(i)});
      auto* box = car->AddComponent<rh::BoxCollider>();
      box->size = {1.7f, 0.6f, 4.0f};
      box->center = {0, 0.4f, 0};
      auto* rb = car->AddComponent<rh::Rigidbody>();
      rb->mass = kMass;
      rb->SetCenterOfMass({0, 0, 0});
      bodies.push_back(rb);
      const rh::Vec3 mounts[4] = {{-kTrack, 0, kHalfBase}, {kTrack, 0, kHalfBase}, {-kTrack, 0, -kHalfBase}, {kTrack, 0, -kHalfBase}};
      for (const rh::Vec3& m : mounts) {
        rh::GameObject* w = rh::GameObject::Create("Wheel");
        w->transform().SetParent(&car->transform(), false);
        w->transform().SetLocalPosition(m);
        auto* wc = w->AddComponent<rh::WheelCollider>();
        wc->radius = kRadius;
        wheels.push_back(wc);
      }
    }
    for (int i = 0; i < 50; ++i) rh::Engine::RunFrame(kStep);  // settle
  }
  ~OurScene() { rh::Engine::ResetForTests(); }
  void Step() {
    // Endless road: a car near the end goes back to the start. Cruise at 15 m/s, rear drive.
    for (size_t i = 0; i < bodies.size(); ++i) {
      rh::Transform& t = bodies[i]->transform();
      if (t.position().z > kRoadLength - 100) t.SetPosition(t.position() - rh::Vec3(0, 0, kRoadLength - 200));
      float torque = Cruise(bodies[i]->velocity().z);
      wheels[i * 4 + 2]->motorTorque = wheels[i * 4 + 3]->motorTorque = torque;
    }
    rh::Engine::RunFrame(kStep);
  }
};

struct BulletScene {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  rh::MeshData mesh = Road();
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> roadShape;
  std::unique_ptr<btRigidBody> road;  // the vehicle ray caster only stands on rigid bodies
  btBoxShape chassisShape{btVector3(0.85f, 0.3f, 2.0f)};
  std::unique_ptr<btCompoundShape> compound;
  btDefaultVehicleRaycaster raycaster{&world};
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;

  BulletScene() {
    world.setGravity(btVector3(0, -9.81f, 0));
    for (uint32_t i : mesh.submeshes[0]) indices.push_back(static_cast<int>(i));
    array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), indices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(mesh.positions.size()), &mesh.positions[0].x, static_cast<int>(sizeof(rh::Vec3)));
    roadShape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
    road = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, roadShape.get()));
    world.addRigidBody(road.get());
    compound = std::make_unique<btCompoundShape>();
    btTransform up;
    up.setIdentity();
    up.setOrigin(btVector3(0, 0.4f, 0));
    compound->addChildShape(up, &chassisShape);
    btVector3 inertia;
    compound->calculateLocalInertia(kMass, inertia);
    btRaycastVehicle::btVehicleTuning tuning;
    for (int i = 0; i < kCars; ++i) {
      btTransform t;
      t.setIdentity();
      t.setOrigin(btVector3(CarX(i), 0.8f, CarZ(i)));
      btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, compound.get(), inertia);
      info.m_startWorldTransform = t;
      auto body = std::make_unique<btRigidBody>(info);
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      auto v = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
      v->setCoordinateSystem(0, 1, 2);
      const btVector3 mounts[4] = {{-kTrack, 0, kHalfBase}, {kTrack, 0, kHalfBase}, {-kTrack, 0, -kHalfBase}, {kTrack, 0, -kHalfBase}};
      for (int k = 0; k < 4; ++k) {
        btWheelInfo& w = v->addWheel(mounts[k], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, kRadius, tuning, k < 2);
        w.m_suspensionStiffness = 35;
        w.m_wheelsDampingRelaxation = 2.3f;
        w.m_wheelsDampingCompression = 4.4f;
        w.m_frictionSlip = 1;
      }
      world.addAction(v.get());
      bodies.push_back(std::move(body));
      vehicles.push_back(std::move(v));
    }
    for (int i = 0; i < 50; ++i) world.stepSimulation(kStep, 0, kStep);
  }
  ~BulletScene() {
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(road.get());
  }
  void Step() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      btRigidBody* b = bodies[i].get();
      float force = Cruise(b->getLinearVelocity().z()) / kRadius;
      vehicles[i]->applyEngineForce(force, 2);
      vehicles[i]->applyEngineForce(force, 3);
      btTransform t = b->getWorldTransform();
      if (t.getOrigin().z() > kRoadLength - 100) {
        t.getOrigin().setZ(t.getOrigin().z() - (kRoadLength - 200));
        b->setWorldTransform(t);
      }
    }
    world.stepSimulation(kStep, 0, kStep);
  }
};

void BM_WheelCollider(benchmark::State& state) {
  OurScene s;
  for (auto _ : state) s.Step();
  state.counters["cars"] = kCars;
  state.counters["speed_mps"] = glm::length(s.bodies[0]->velocity());
}
BENCHMARK(BM_WheelCollider)->Unit(benchmark::kMicrosecond);

void BM_RaycastVehicle(benchmark::State& state) {
  BulletScene s;
  for (auto _ : state) s.Step();
  state.counters["cars"] = kCars;
  state.counters["speed_mps"] = s.bodies[0]->getLinearVelocity().length();
}
BENCHMARK(BM_RaycastVehicle)->Unit(benchmark::kMicrosecond);

// Both in one run, 500 steps each, per step in microseconds.
void BM_Ratio(benchmark::State& state) {
  OurScene ours;
  BulletScene bullet;
  double oursUs = 0, bulletUs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 500; ++i) ours.Step();
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 500; ++i) bullet.Step();
    auto t2 = std::chrono::steady_clock::now();
    oursUs = std::chrono::duration<double, std::micro>(t1 - t0).count() / 500;
    bulletUs = std::chrono::duration<double, std::micro>(t2 - t1).count() / 500;
  }
  state.counters["wheelcollider_us"] = oursUs;
  state.counters["raycastvehicle_us"] = bulletUs;
  state.counters["ratio"] = oursUs / bulletUs;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
