// The player's car in a small town of one flat road: the spawner makes it, the chase camera
// follows it through the five views, and a handbrake turn lays skid marks that are gone five
// seconds after the last one.
#include <gtest/gtest.h>

#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/vehicle/control.h"
#include "game/vehicle/engine.h"
#include "game/vehicle/spawn.h"
#include "game/vehicle/vehicle_module.h"
#include "game/visuals/cam_car.h"
#include "game/visuals/skid.h"
#include "game/visuals/visuals_module.h"
#include "marks.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/physics_module.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_module.h"

namespace rh::game {
namespace {

using testing::MarkCount;

// Each test starts from the same small world. SetUp resets the static game state and loads the
// scene, and the tests then drive it through InputFeed and fixed frames instead of real time.
class TownDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    AppOptions options;
    options.headless = true;
    InstallInput(true);
    InputFeed::Reset();
    InstallPhysics();
    InstallRender(true);
    // In the game's order: the car templates exist before the skid type does.
    InstallVehicle(options);
    InstallVisuals(options);
    // These are statics that outlive a scene, so a value left by an earlier test would carry over
    // unless it is set here, before the scene loads and the spawner runs.
    selected_car::numbcar = 0;
    save_progress::posx = 0;
    save_progress::posy = 0.6f;
    save_progress::posz = 0;
    save_progress::roty = 0;
    save_progress::bnz = save_progress::bnz_default;
    save_progress::hp = save_progress::hp_default;
    driver_inputs::Spac = false;
    steering_option::rulen = 0;

    SceneManager::SetBuilder(2, [] {
      GameObject* road = GameObject::Create("road");
      // The box is 1 high and centred at -0.5, so its top lies at y = 0. The saved height of 0.6
      // starts the car just above it.
      road->transform().SetPosition(Vec3(0, -0.5f, 0));
      road->AddComponent<BoxCollider>()->size = Vec3(400, 1, 400);
      road->AddComponent<MeshRenderer>()->SetSharedMaterial(
          std::make_shared<Material>("standard", "asphalt"));
      GameObject* cam = GameObject::Create("Main Camera");
      cam->SetTag("MainCamera");
      cam->AddComponent<Camera>();
      cam->AddComponent<CamCar>();
      // The spawner takes a pointer to the camera object, so the camera has to be created first.
      GameObject::Create("spawn")->AddComponent<spawn>()->cam = cam;
      GameObject::Create("control")->AddComponent<control>();
    });
    // LoadNow runs the builder registered above under the same number, 2. A fatal failure here
    // makes gtest skip the test body.
    ASSERT_TRUE(SceneManager::LoadNow(2));
  }
  void TearDown() override {
    InputFeed::Reset();
    driver_inputs::Spac = false;
  }

  // Counts simulated time, so the result does not depend on how fast the machine is. A zero or
  // negative s runs no frame.
  void Seconds(double s) {
    const double until = Time::Now() + s;
    while (Time::Now() < until) Engine::RunFrame(1.0f / 60.0f);
  }
  // The key is down for one frame and up for the next, so two presses in a row reach the game as
  // separate ones.
  void Press(Key k) {
    InputFeed::KeyDown(k);
    Engine::RunFrame(1.0f / 60.0f);
    InputFeed::KeyUp(k);
    Engine::RunFrame(1.0f / 60.0f);
  }
};

TEST_F(TownDrive, TheCameraFollowsTheSpawnedCarThroughItsViews) {
  Seconds(1.5);
  CamCar* cam = CamCar::Instance.get();
  ASSERT_NE(cam, nullptr);
  GameObject* car = cam->car.get();
  ASSERT_NE(car, nullptr);
  // View 2 sits on the point camcar4. The first C goes to camcar5, and the next two go through 4
  // and wrap to 0.
  EXPECT_EQ(CamCar::zadcam, 2);
  const Vec3 camPos = cam->transform().position();
  Transform* eye = car->transform().Find("camcar4");
  ASSERT_NE(eye, nullptr);
  EXPECT_LT(glm::distance(camPos, eye->position()), 0.05f);

  Press(Key::C);
  EXPECT_LT(glm::distance(cam->transform().position(), car->transform().Find("camcar5")->position()),
            0.05f);
  Press(Key::C);
  Press(Key::C);  // 4 → 0: chase
  Seconds(3);
  EXPECT_EQ(CamCar::zadcam, 0);
  const float d = CarSettings(0).distanceManual;
  const Vec3 back = car->transform().position() - cam->transform().position();
  // The chase camera is expected d away along the ground and 0.5 in height, hence the root of the
  // two squares.
  EXPECT_NEAR(Magnitude(back), std::sqrt(d * d + 0.5f * 0.5f) , 0.6f);
  EXPECT_GT(glm::dot(back, car->transform().forward()), 0.8f * d);  // behind, looking ahead
}

TEST_F(TownDrive, AHandbrakeTurnLaysMarksThatAreGoneFiveSecondsLater) {
  Seconds(1);
  GameObject* car = CamCar::Instance->car.get();
  ASSERT_NE(car, nullptr);
  ASSERT_EQ(car->GetComponentsInChildren<skid>().size(), 4u);
  InputFeed::KeyDown(Key::W);
  Seconds(5);
  EXPECT_EQ(MarkCount(), 0) << "a run from rest on dry road does not skid";
  // Proves that the car really drove off, so the zero marks above mean something.
  EXPECT_GT(Magnitude(car->GetComponent<Rigidbody>()->velocity()), 8.0f);

  // Off the throttle, steer right and pull the handbrake: the locked rear wheels slide until
  // the car stands.
  InputFeed::KeyUp(Key::W);
  InputFeed::KeyDown(Key::D);
  // D stays held while Space is only tapped, and the car must still come to a stand.
  Press(Key::Space);
  double lastMark = Time::Now();
  // Runs at most 600 frames, which is 10 s, and ends early once a full second has brought no new
  // mark.
  for (int i = 0; i < 60 * 10; ++i) {
    const int before = MarkCount();
    Engine::RunFrame(1.0f / 60.0f);
    if (MarkCount() > before) lastMark = Time::Now();
    if (Time::Now() > lastMark + 1) break;
  }
  InputFeed::KeyUp(Key::D);
  const int laid = MarkCount();
  EXPECT_GT(laid, 30);
  EXPECT_LT(Magnitude(car->GetComponent<Rigidbody>()->velocity()), 0.5f);

  // The waits count from the last mark, not from the end of the loop, which has already used about
  // one second. Checking at 4.8 s and 5.2 s leaves 12 frames on either side of the five-second
  // limit.
  Seconds(lastMark + 4.8 - Time::Now());
  EXPECT_GT(MarkCount(), 0);
  Seconds(lastMark + 5.2 - Time::Now());
  EXPECT_EQ(MarkCount(), 0);
}

}  // namespace
}  // namespace rh::game
