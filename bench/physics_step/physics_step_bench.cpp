// One physics step with N cars (1, 17: the player and 16 traffic cars, 64, 128), four wheels each,
// driving in three lanes on a 2 km curved and rolling triangle-mesh road and steering to keep
// their lane. Bullet's own btRaycastVehicle with the same cars on the same road gives the
// yardstick, in the same process: BM_Ratio interleaves the two and reports the mean CPU per step
// of every iteration for each and their ratio.
//
// Every benchmark runs a fixed number of steps after a warm-up, so a car never runs out of road;
// a car that leaves its road anyway (wrong physics is cheap: a falling car costs nothing) fails
// the run: the benchmark reports an error and the program exits with status 1.
#include <benchmark/benchmark.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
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

// The mesh gets 2000 / 2.5 = 800 segments along the road and three strips of 4 m across it, so the
// lanes at -4, 0 and 4 run down the middle of the strips.
constexpr double kRoadLength = 2000, kRoadWidth = 12, kSegment = 2.5;
constexpr int kAcross = 3;
constexpr float kStep = 0.02f, kMass = 1000, kRadius = 0.35f, kTrack = 0.8f, kHalfBase = 1.4f;
constexpr float kDriveForce = 400;  // N per car, on the rear wheels
// 250 + 3000 steps of 0.02 s are 65 s. On the flat 400 N gives 1000 kg at most 0.4 m/s², so about
// 845 m from rest; the front car of 128 starts at 408 m and still ends well short of 2000 m.
// Recheck this when changing force, mass or step counts.
constexpr int kWarm = 250, kSteps = 3000;
const double kLanes[3] = {-4.0, 0.0, 4.0};
bool gFailed = false;

// The road's centreline at distance s along it: gentle curves (radius 300 m and more) and hills.
double CentreX(double s) { return 60.0 * std::sin(2.0 * M_PI * s / 1000.0); }
double CentreY(double s) { return 3.0 * std::sin(2.0 * M_PI * s / 700.0); }
// The slope is taken over 1 m around s, and atan2 turns it into an angle from +z towards +x. It
// peaks near 0.36 rad, so a car following the road stays far from the jump at pi.
double RoadYaw(double s) { return std::atan2(CentreX(s + 0.5) - CentreX(s - 0.5), 1.0); }

rh::MeshData Road() {
  rh::MeshData m;
  // The extra row closes the last segment: 800 segments need 801 rows of vertices.
  const int rows = static_cast<int>(kRoadLength / kSegment) + 1;
  for (int i = 0; i < rows; ++i) {
    const double s = i * kSegment;
    for (int j = 0; j <= kAcross; ++j) {
      const double u = -kRoadWidth / 2 + kRoadWidth * j / kAcross;
      m.positions.push_back({static_cast<float>(CentreX(s) + u), static_cast<float>(CentreY(s)),
                             static_cast<float>(s)});
    }
  }
  m.submeshes.resize(1);
  const uint32_t w = kAcross + 1;
  for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(rows); ++i)
    for (uint32_t j = 0; j < kAcross; ++j) {
      // With w = 4 the first quad is a=0, b=1, c=4, d=5 and gives triangles 0,4,1 and 1,4,5. In
      // this order (c - a) x (b - a) points to +y, so the faces look up; swapping two indices
      // would turn them over.
      uint32_t a = i * w + j, b = a + 1, c = a + w, d = c + 1;
      m.submeshes[0].insert(m.submeshes[0].end(), {a, c, b, b, c, d});
    }
  return m;
}

// Where car i of n starts: a grid of three lanes, rows 9 m apart, the first row furthest ahead.
struct Start {
  double lane, s, yaw;
  rh::Vec3 position;
};
Start StartOf(int i, int n) {
  Start st;
  st.lane = kLanes[i % 3];
  // Integer division makes the rows: for n = 17, car 0 starts at 30 + 9 * 5 = 75 m and car 16 at
  // 30 m.
  st.s = 30.0 + 9.0 * (n / 3 - i / 3);
  st.yaw = RoadYaw(st.s);
  // The lane offset goes along (cos yaw, -sin yaw), at right angles to the road's heading. The car
  // starts 1 m above the centreline's height and drops onto its suspension during the warm-up.
  st.position = {static_cast<float>(CentreX(st.s) + st.lane * std::cos(st.yaw)),
                 static_cast<float>(CentreY(st.s) + 1.0),
                 static_cast<float>(st.s - st.lane * std::sin(st.yaw))};
  return st;
}

// Steering (radians, positive towards +x) that brings a car back to its lane's line.
double LaneSteer(const rh::Vec3& p, const rh::Vec3& forward, double lane) {
  const double yawRoad = RoadYaw(p.z);
  const double yawCar = std::atan2(forward.x, forward.z);
  // The gap in x at the same z, times the cosine of the road's yaw, is roughly the distance at
  // right angles to the road; subtracting the lane leaves the error.
  const double lateral = (p.x - CentreX(p.z)) * std::cos(yawRoad) - lane;
  // A car 2 m to the +x side of its lane and parallel to the road steers -0.1 rad; at 3 m the
  // -0.15 is held at -0.12.
  return std::clamp(0.6 * (yawRoad - yawCar) - 0.05 * lateral, -0.12, 0.12);
}

// Tests the body's origin, with 6 m to either side and 3 m up or down allowed. A NaN coordinate
// fails the comparisons, so a simulation that blows up also counts as off the road.
bool OnRoad(const rh::Vec3& p) {
  return p.z > 0 && p.z < kRoadLength && std::abs(p.x - CentreX(p.z)) < kRoadWidth / 2 &&
         std::abs(p.y - CentreY(p.z)) < 3.0;
}

// CPU time of the calling thread alone: time spent preempted is left out, and so is work done on
// other threads. Both readings of a pair must come from the same thread.
double ThreadCpu() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The pointers refer to components created through the engine and are not freed here. Wheels lie
// four to a car in mount order, so car i owns wheels[4 * i] to wheels[4 * i + 3].
struct OurScene {
  std::vector<rh::WheelCollider*> wheels;
  std::vector<rh::Rigidbody*> bodies;
  std::vector<double> lanes;

  explicit OurScene(int n) {
    rh::Log::SetQuiet(true);
    rh::Engine::ResetForTests();
    rh::InstallPhysics();
    auto dir = std::filesystem::temp_directory_path() / "rh_bench_physics";
    std::filesystem::create_directories(dir / "meshes");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the collider is given its path.
    std::ofstream(dir / "meshes/road.mesh", std::ios::binary) << Road().Serialize();
    rh::Paths::SetContent(dir.string());
    rh::GameObject::Create("Road")->AddComponent<rh::MeshCollider>()->mesh = "meshes/road.mesh";
    for (int i = 0; i < n; ++i) {
      const Start st = StartOf(i, n);
      rh::GameObject* car = rh::GameObject::Create("Car");
      car->transform().SetPosition(st.position);
      car->transform().SetRotation(rh::EulerToQuat({0, static_cast<float>(st.yaw * 180 / M_PI), 0}));
      auto* box = car->AddComponent<rh::BoxCollider>();
      box->size = {1.8f, 1.0f, 4.4f};
      box->center = {0, 0.4f, 0};
      auto* rb = car->AddComponent<rh::Rigidbody>();
      rb->mass = kMass;
      // The box is centred 0.4 m up, but the centre of mass is put at the car's origin, level with
      // the wheel mounts.
      rb->SetCenterOfMass({0, 0, 0});
      bodies.push_back(rb);
      lanes.push_back(st.lane);
      // Front pair first, then the rear pair: Step steers the first two and drives the last two by
      // index. kTrack and kHalfBase are half distances, so the wheels stand 1.6 m apart and the
      // axles 2.8 m.
      const rh::Vec3 mounts[4] = {{-kTrack, 0, kHalfBase}, {kTrack, 0, kHalfBase},
                                  {-kTrack, 0, -kHalfBase}, {kTrack, 0, -kHalfBase}};
      for (const rh::Vec3& m : mounts) {
        rh::GameObject* w = rh::GameObject::Create("Wheel");
        w->transform().SetParent(&car->transform(), false);
        w->transform().SetLocalPosition(m);
        auto* wc = w->AddComponent<rh::WheelCollider>();
        wc->radius = kRadius;
        wc->suspensionDistance = 0.35f;
        wheels.push_back(wc);
      }
    }
  }
  ~OurScene() { rh::Engine::ResetForTests(); }
  void Step() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      rh::Transform& t = bodies[i]->transform();
      // LaneSteer answers in radians; this wheel takes its angle in degrees.
      const float steer = static_cast<float>(LaneSteer(t.position(), t.forward(), lanes[i]) * 180 / M_PI);
      wheels[i * 4]->steerAngle = wheels[i * 4 + 1]->steerAngle = steer;
      // Torque is force times radius: 200 N * 0.35 m = 70 Nm on each rear wheel, to match the 200
      // N per wheel given to Bullet.
      wheels[i * 4 + 2]->motorTorque = wheels[i * 4 + 3]->motorTorque = kDriveForce / 2 * kRadius;
    }
    rh::Engine::RunFrame(kStep);
  }
  int onRoad() const {
    int k = 0;
    for (auto* b : bodies) k += OnRoad(b->transform().position());
    return k;
  }
  double speed() const {
    double v = 0;
    for (auto* b : bodies) v += glm::length(b->velocity());
    return bodies.empty() ? 0 : v / static_cast<double>(bodies.size());
  }
};

// Member order matters, since members are destroyed in reverse. The world must outlive what refers
// to it, and Bullet keeps plain pointers: the array points into mesh and indices, the road shape
// to the array, and each vehicle to its body and the ray caster.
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
  // Bullet takes half extents, so this is the same 1.8 x 1.0 x 4.4 m box as in OurScene.
  btBoxShape chassis{btVector3(0.9f, 0.5f, 2.2f)};
  btDefaultVehicleRaycaster raycaster{&world};
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
  std::vector<double> lanes;

  explicit BulletScene(int n) {
    world.setGravity(btVector3(0, -9.81f, 0));
    for (uint32_t i : mesh.submeshes[0]) indices.push_back(static_cast<int>(i));
    // The vertices are read in place with a stride of sizeof(rh::Vec3), so neither vector may be
    // resized after this.
    array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(indices.size() / 3), indices.data(), 3 * static_cast<int>(sizeof(int)),
        static_cast<int>(mesh.positions.size()), &mesh.positions[0].x, static_cast<int>(sizeof(rh::Vec3)));
    roadShape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
    // Mass 0 makes the body static in Bullet.
    road = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, roadShape.get()));
    world.addRigidBody(road.get());
    tuning.m_suspensionStiffness = 20;
    tuning.m_suspensionDamping = 2.3f;
    tuning.m_suspensionCompression = 4.4f;
    tuning.m_frictionSlip = 1;
    tuning.m_maxSuspensionTravelCm = 50;
    btVector3 inertia;
    chassis.calculateLocalInertia(kMass, inertia);
    for (int i = 0; i < n; ++i) {
      const Start st = StartOf(i, n);
      btTransform t;
      t.setIdentity();
      t.setOrigin(btVector3(st.position.x, st.position.y, st.position.z));
      t.setRotation(btQuaternion(btVector3(0, 1, 0), static_cast<btScalar>(st.yaw)));
      btRigidBody::btRigidBodyConstructionInfo info(kMass, nullptr, &chassis, inertia);
      info.m_startWorldTransform = t;
      auto body = std::make_unique<btRigidBody>(info);
      // Bullet puts slow bodies to sleep, and a sleeping car would not answer to its engine force
      // and would make the step cheaper than it should be.
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      auto v = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
      // Right is x, up is y and forward is z, which is why Step reads the car's heading from
      // column 2 of the basis.
      v->setCoordinateSystem(0, 1, 2);
      for (int k = 0; k < 4; ++k) {
        // Wheels 0 and 1 are the front pair at z = 1.4, 2 and 3 the rear pair; Step relies on this
        // order.
        const btVector3 at(k % 2 ? -kTrack : kTrack, -0.3f, k < 2 ? kHalfBase : -kHalfBase);
        btWheelInfo& w = v->addWheel(at, btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.35f, kRadius, tuning, k < 2);
        w.m_rollInfluence = 0.1f;
      }
      world.addAction(v.get());
      bodies.push_back(std::move(body));
      vehicles.push_back(std::move(v));
      lanes.push_back(st.lane);
    }
  }
  // The world holds raw pointers to actions and bodies, so they are taken out before the members
  // that own them are destroyed.
  ~BulletScene() {
    for (auto& v : vehicles) world.removeAction(v.get());
    for (auto& b : bodies) world.removeRigidBody(b.get());
    world.removeRigidBody(road.get());
  }
  void Step() {
    for (size_t i = 0; i < bodies.size(); ++i) {
      const btTransform& t = bodies[i]->getWorldTransform();
      const btVector3 p = t.getOrigin(), f = t.getBasis().getColumn(2);
      const double steer = LaneSteer({p.x(), p.y(), p.z()}, {f.x(), f.y(), f.z()}, lanes[i]);
      for (int w = 0; w < 2; ++w) vehicles[i]->setSteeringValue(static_cast<btScalar>(steer), w);
      for (int w = 2; w < 4; ++w) vehicles[i]->applyEngineForce(kDriveForce / 2, w);
    }
    // Zero substeps makes Bullet take exactly one step of the given length. With its time
    // accumulator, rounding could make a call do no step or an extra one.
    world.stepSimulation(kStep, 0, kStep);
  }
  int onRoad() const {
    int k = 0;
    for (auto& b : bodies) {
      const btVector3 p = b->getWorldTransform().getOrigin();
      k += OnRoad({p.x(), p.y(), p.z()});
    }
    return k;
  }
  double speed() const {
    double v = 0;
    for (auto& b : bodies) v += b->getLinearVelocity().length();
    return bodies.empty() ? 0 : v / static_cast<double>(bodies.size());
  }
};

// Called after the timed loop, so the check is not measured. The counter is set before the error,
// and gFailed carries the result to main.
template <class S>
void CheckRoad(benchmark::State& state, const S& scene, int n, const char* who) {
  const int on = scene.onRoad();
  state.counters["on_road"] = on;
  if (on < n) {
    gFailed = true;
    state.SkipWithError((std::to_string(n - on) + " " + who + " cars left the road").c_str());
  }
}

// S needs a constructor taking the car count, Step, onRoad and speed. Construction and warm-up
// stay outside the timed loop, so the cars' drop and settling are not counted.
template <class S>
void Steps(benchmark::State& state, const char* who) {
  const int n = static_cast<int>(state.range(0));
  S s(n);
  for (int i = 0; i < kWarm; ++i) s.Step();
  double cpu = 0;
  for (auto _ : state) {
    double t0 = ThreadCpu();
    s.Step();
    cpu += ThreadCpu() - t0;
  }
  state.counters["cars"] = n;
  state.counters["step_cpu_us"] = cpu * 1e6 / static_cast<double>(state.iterations());
  state.counters["speed_mps"] = s.speed();
  CheckRoad(state, s, n, who);
}

void BM_WheelCollider(benchmark::State& state) { Steps<OurScene>(state, "wheel collider"); }
void BM_RaycastVehicle(benchmark::State& state) { Steps<BulletScene>(state, "raycast vehicle"); }

// Both in one run, 100 steps of each in turn per iteration; means over every iteration.
void BM_Ratio(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  OurScene ours(n);
  BulletScene bullet(n);
  for (int i = 0; i < kWarm; ++i) {
    ours.Step();
    bullet.Step();
  }
  double oursCpu = 0, bulletCpu = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    double t0 = ThreadCpu();
    // Batches of 100 make the cost of reading the clock negligible, while the frequent turns let
    // slow changes in the machine's speed fall on both sides alike.
    for (int i = 0; i < 100; ++i) ours.Step();
    double t1 = ThreadCpu();
    for (int i = 0; i < 100; ++i) bullet.Step();
    double t2 = ThreadCpu();
    oursCpu += t1 - t0;
    bulletCpu += t2 - t1;
    steps += 100;
  }
  state.counters["cars"] = n;
  state.counters["wheelcollider_us"] = oursCpu * 1e6 / static_cast<double>(steps);
  state.counters["raycastvehicle_us"] = bulletCpu * 1e6 / static_cast<double>(steps);
  // Both sides ran the same number of steps, so the ratio of the sums is the ratio of the means;
  // below 1 the wheel colliders are cheaper.
  state.counters["ratio"] = oursCpu / bulletCpu;
  CheckRoad(state, ours, n, "wheel collider");
  CheckRoad(state, bullet, n, "raycast vehicle");
}

BENCHMARK(BM_WheelCollider)->Arg(1)->Arg(17)->Arg(64)->Arg(128)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastVehicle)->Arg(1)->Arg(17)->Arg(64)->Arg(128)->Iterations(kSteps)->Unit(benchmark::kMicrosecond);
// 3000 / 100 = 30 iterations of 100 steps, so each car drives as far as in the two single
// benchmarks.
BENCHMARK(BM_Ratio)->Arg(1)->Arg(17)->Arg(64)->Arg(128)->Iterations(kSteps / 100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // An error reported to the benchmark library does not change the exit status by itself, so the
  // flag does it here.
  return gFailed ? 1 : 0;
}
