// The chase camera in a small scene: a car root with the three anchors and a camera that
// follows it, run through the real frame loop with fed input.
#include "game/visuals/cam_car.h"

#include <gtest/gtest.h>

#include "game/state/selected_car.h"
#include "game/vehicle/vehicle_module.h"
#include "game/visuals/visuals_module.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/render/camera.h"

namespace rh::game {
namespace {

// Every test gets a car with three anchors as children and a camera already told to follow it. The
// view, car number and steering mode are statics that outlive a test, so SetUp resets them before
// anything is built and each test can assume the same start.
class CamCarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallInput(true);
    InputFeed::Reset();
    InstallVisuals({});
    selected_car::numbcar = 1;
    steering_option::rulen = 0;
    CamCar::zadcam = 0;

    car = GameObject::Create("car");
    car->transform().SetPosition(Vec3(10, 0, 20));
    const char* names[] = {"camcar4", "camcar5", "camcar6"};
    for (int i = 0; i < 3; ++i) {
      anchors[i] = GameObject::Create(names[i]);
      anchors[i]->transform().SetParent(&car->transform(), false);
      // Each anchor gets its own place and heading, so a camera on the wrong one cannot pass. The
      // third, for example, sits 3 up and 1 forward, turned by 60 degrees.
      anchors[i]->transform().SetLocalPosition(Vec3(0, 1 + i, 0.5f * i));
      anchors[i]->transform().SetLocalEulerAngles(Vec3(0, 30.0f * i, 0));
    }
    GameObject* camObject = GameObject::Create("Main Camera");
    camObject->SetTag("MainCamera");
    camera = camObject->AddComponent<Camera>();
    camera->fieldOfView = 40;
    cam = camObject->AddComponent<CamCar>();
    // The lists are indexed by the car number. With numbcar at 1 the manual chase distance is 6,
    // and the neighbours 5 and 7 would expose a wrong index.
    cam->distanceByCarManual = {5, 6, 7};
    cam->distanceByCarAuto = {8, 9, 10};
    cam->FollowCar(car);
  }
  void TearDown() override { InputFeed::Reset(); }

  // Frames of one physics step each.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) Engine::RunFrame(Time::FixedDelta());
  }
  Vec3 CamPos() const { return cam->transform().position(); }

  GameObject* car = nullptr;
  GameObject* anchors[3] = {};
  Camera* camera = nullptr;
  CamCar* cam = nullptr;
};

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CamCarTest, StartsInTheCabAndStepsThroughTheRing) {
  Run(1);
  // SetUp left the view at 0, so the 2 comes from the component's own start. Views 2 to 4 sit on
  // anchors[view - 2].
  EXPECT_EQ(CamCar::zadcam, 2);
  EXPECT_EQ(CamCar::Instance.get(), cam);
  EXPECT_EQ(cam->FollowedCar(), car);
  ExpectNear(CamPos(), anchors[0]->transform().position());

  for (int view : {3, 4}) {
    ++CamCar::zadcam;
    Run(1);
    ExpectNear(CamPos(), anchors[view - 2]->transform().position());
    EXPECT_LT(AngleBetween(cam->transform().rotation(), anchors[view - 2]->transform().rotation()),
              0.01f);
  }

  // Past the last anchor: the frame that pressed the button leaves the camera alone...
  const Vec3 before = CamPos();
  ++CamCar::zadcam;
  // LateUpdate is called directly so that no physics step runs. The view is now 5, which has no
  // anchor, and the camera has to hold its pose until the step wraps it.
  cam->LateUpdate();
  ExpectNear(CamPos(), before);
  // ... and the next physics step wraps to the chase view behind the car.
  Run(1);
  EXPECT_EQ(CamCar::zadcam, 0);
  EXPECT_EQ(cam->lastzadcam, 0);
  EXPECT_GT(Magnitude(CamPos() - before), 0.01f);
  ++CamCar::zadcam;
  Run(1);
  EXPECT_EQ(CamCar::zadcam, 1);
  ++CamCar::zadcam;
  Run(1);
  ExpectNear(CamPos(), anchors[0]->transform().position());
}

TEST_F(CamCarTest, ChaseSitsBehindTheCarAndTheWheelZooms) {
  Run(1);
  CamCar::zadcam = 0;
  car->transform().SetEulerAngles(Vec3(0, 90, 0));
  Run(800);  // past the first second, and the angles have caught up
  EXPECT_NEAR(cam->x2, 90, 0.01f);
  EXPECT_NEAR(cam->y2, 16, 0.01f);
  // The fixture gave the camera 40, so 60 can only have been set while the chase view ran.
  EXPECT_FLOAT_EQ(camera->fieldOfView, 60);
  const Quat view = EulerToQuat(Vec3(16, 90, 0));
  // The offset turns with the view, and then half a unit comes off the height. At pitch 16 and yaw
  // 90 the camera ends near (4.37, 1.63, 20), behind a car that faces +x.
  ExpectNear(CamPos(), Vec3(10, 0, 20) + view * Vec3(0, 0.5f, -6) + Vec3(0, -0.5f, 0));

  InputFeed::Scroll(Vec2(0, 2));  // two notches in: 1 m closer (per physics step of that frame)
  Run(1);
  EXPECT_NEAR(cam->distanceByCarManual[1], 5, 1e-4f);
  EXPECT_FLOAT_EQ(cam->distanceByCarManual[0], 5);  // other cars keep theirs
  ExpectNear(CamPos(), Vec3(10, 0, 20) + view * Vec3(0, 0.5f, -5) + Vec3(0, -0.5f, 0));
}

TEST_F(CamCarTest, OrbitFollowsOneFingerAndStopsAtTheVertical) {
  Run(1);
  CamCar::zadcam = 1;
  InputFeed::TouchBegin(0, Vec2(100, 100));
  Run(1);
  InputFeed::TouchMove(0, Vec2(140, 90));
  Run(1);
  // The finger moved by (40, -10). Yaw gains 40 * 0.5 = 20 and pitch gains -10 * -0.2 = 2, so
  // dragging down raises the pitch.
  EXPECT_NEAR(cam->x, 20, 1e-4f);
  EXPECT_NEAR(cam->y, 2, 1e-4f);
  InputFeed::TouchMove(0, Vec2(140, -2000));
  Run(1);
  // This drag of -2090 px would add 418 degrees, and the pitch stops at 90.
  EXPECT_FLOAT_EQ(cam->y, 90);
  InputFeed::TouchEnd(0, Vec2(140, -2000));
  Run(2);
  EXPECT_FLOAT_EQ(cam->y, 90);
  // Two fingers do not turn it.
  InputFeed::TouchBegin(0, Vec2(100, 100));
  InputFeed::TouchBegin(1, Vec2(300, 100));
  Run(1);
  InputFeed::TouchMove(0, Vec2(200, 500));
  Run(1);
  EXPECT_NEAR(cam->x, 20, 1e-4f);
}

TEST_F(CamCarTest, TiltSteeringRollsTheChaseView) {
  steering_option::rulen = 1;
  // A factor of 1 passes each reading through unsmoothed, which is why two frames are enough for
  // the second reading below.
  cam->LowPassFilterFactor = 1;
  InputFeed::Acceleration(Vec3(0.25f, 0, 0));
  Run(1);
  CamCar::zadcam = 0;
  Run(100);
  EXPECT_NEAR(cam->lowPassValue.x, 0.25f, 1e-5f);
  // The roll is -40 degrees per unit of tilt, so 0.25 gives -10. Euler angles read back in the 0
  // to 360 range, hence 350.
  EXPECT_NEAR(cam->transform().eulerAngles().z, 350, 0.05f);  // rolled by -10
  InputFeed::Acceleration(Vec3(0.7f, 0, 0));
  Run(2);
  EXPECT_NEAR(cam->transform().eulerAngles().z, 340, 0.05f);  // -20 at most
}

TEST_F(CamCarTest, DistancesTheSceneLeavesOutComeFromTheCarFiles) {
  // One list is too short and the other empty. Only the absent entries are filled in, so the 4
  // given here must survive.
  cam->distanceByCarManual = {4};
  cam->distanceByCarAuto.clear();
  Run(1);
  ASSERT_EQ(cam->distanceByCarManual.size(), 3u);
  EXPECT_FLOAT_EQ(cam->distanceByCarManual[0], 4);
  EXPECT_FLOAT_EQ(cam->distanceByCarManual[2], CarSettings(2).distanceManual);
  ASSERT_EQ(cam->distanceByCarAuto.size(), 3u);
  EXPECT_FLOAT_EQ(cam->distanceByCarAuto[1], CarSettings(1).distanceAuto);
}

TEST_F(CamCarTest, ACarWithoutADistanceOrAnAnchorGetsALogLineNotACrash) {
  LogCapture log;
  selected_car::numbcar = 7;
  // Renaming the anchor hides it from a lookup by name. The camera starts in view 2, so the first
  // frames already need it, while the missing distance matters only once the chase view is chosen
  // below.
  anchors[0]->SetName("elsewhere");
  Run(3);
  CamCar::zadcam = 0;
  Run(60);
  EXPECT_TRUE(log.Contains("CamCar: no distanceByCarManual for car 7; using 6 m"));
  EXPECT_TRUE(log.Contains("CamCar: the car \"car\" has no child \"camcar4\""));
}

}  // namespace
}  // namespace rh::game
