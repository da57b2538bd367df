#pragma once
// A flat test ground with a car template made on it, driven by writing the driver inputs each
// frame, as the controls would. Frames are 1/60 s (three physics steps every three frames).
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/state/state_module.h"
#include "game/vehicle/car_links.h"
#include "game/vehicle/control.h"
#include "game/vehicle/crush.h"
#include "game/vehicle/engine.h"
#include "game/vehicle/realspeed.h"
#include "game/vehicle/vehicle_module.h"
#if __has_include("game/visuals/visuals_module.h")
#include "game/visuals/visuals_module.h"
#endif
#include "runtime/app/app.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/input/input_module.h"
#include "runtime/core/mesh_data.h"
#include "runtime/core/paths.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/mesh_collider.h"
#include "runtime/physics/physics_module.h"
#include "runtime/render/render_module.h"

namespace rh::game::testing {

class DriveTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60;

  void SetUp() override {
    Paths::SetContent(RH_TEST_CONTENT_DIR);
    ResetStateForTests();
    driver_inputs::ResetInputs();
    camera_view::zadcam = 2;
    InstallInput(true);
    InstallPhysics();
    InstallRender(true);
    AppOptions o;
    o.headless = true;
#ifdef RH_VISUALS_SKID
    ASSERT_TRUE(InstallVisuals(o));
#endif
    ASSERT_TRUE(InstallVehicle(o));
    save_progress::bnz = {70, 40, 100};
    save_progress::hp = {100, 100, 100};
  }
  void TearDown() override { ResetStateForTests(); }

  // A flat road 1 km wide and 4 km long (z from -2000 to 2000) at y = 0: a triangle grid, as
  // ray casts against big boxes are not exact in Bullet.
  static void Ground() {
    const std::string name = "meshes/vehicle_test_road.mesh";
    if (!std::filesystem::exists(Paths::ContentFile(name))) {
      MeshData m;
      m.submeshes.resize(1);
      const int nx = 10, nz = 40;
      for (int z = 0; z <= nz; ++z)
        for (int x = 0; x <= nx; ++x)
          m.positions.push_back({-500.0f + 100.0f * x, 0, -2000.0f + 100.0f * z});
      for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) {
          uint32_t a = static_cast<uint32_t>(z * (nx + 1) + x), b = a + 1, c = a + nx + 1, d = c + 1;
          m.submeshes[0].insert(m.submeshes[0].end(), {a, c, d, a, d, b});
        }
      m.ComputeNormals();
      std::filesystem::create_directories(std::filesystem::path(Paths::ContentFile(name)).parent_path());
      std::ofstream(Paths::ContentFile(name), std::ios::binary) << m.Serialize();
    }
    GameObject* g = GameObject::Create("Ground");
    g->AddComponent<MeshCollider>()->mesh = name;
  }
  static GameObject* Wall(const Vec3& at, const Vec3& size, const std::string& tag = "Untagged") {
    GameObject* w = GameObject::Create("Wall");
    w->SetTag(tag);
    w->transform().SetPosition(at);
    w->AddComponent<BoxCollider>()->size = size;
    return w;
  }
  // Car `n` made from its template at `pos`, heading `yaw` degrees, settled on its wheels.
  GameObject* Car(int n, const Vec3& pos = {0, 0.2f, 0}, float yaw = 0) {
    selected_car::numbcar = n;
    car = GameObject::Instantiate(Templates::Get("car" + std::to_string(n)), pos, EulerToQuat({0, yaw, 0}));
    eng = car->GetComponent<engine>();
    speed = car->GetComponent<realspeed>();
    damage = car->GetComponent<crush>();
    Run(1.0f);
    return car;
  }
  // Runs frames for `seconds`; `each` sets the inputs before every frame and may end early by
  // returning false.
  void Run(float seconds, const std::function<bool()>& each = {}) {
    int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
      if (each && !each()) return;
      Engine::RunFrame(kFrame);
    }
  }
  static void Pedals(float h, float v) {
    driver_inputs::H = h;
    driver_inputs::V = v;
  }
  Vec3 Position() const { return car->transform().position(); }

  GameObject* car = nullptr;
  engine* eng = nullptr;
  realspeed* speed = nullptr;
  crush* damage = nullptr;
};

}  // namespace rh::game::testing
