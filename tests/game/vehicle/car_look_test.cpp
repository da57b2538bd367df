// The three trucks as a player sees them at night, in a real window (Xvfb in CI): each car from
// the front and rear three-quarters, the side and the top with its head lamps and hazard lights
// on, and from the driver's seat while steering. The pictures land in the build folder
// (car_look/carN_<view>.png) to be looked at; the checks are the ones a player would notice: the
// lit lamps are big enough to read from the chase distance.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/vehicle/car_links.h"
#include "game/vehicle/driver_input.h"
#include "game/vehicle/lights.h"
#include "game/vehicle/vehicle_module.h"
#include "runtime/app/app.h"
#include "runtime/app/screenshot.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/paths.h"
#include "runtime/core/scene.h"
#include "runtime/physics/box_collider.h"
#include "runtime/physics/physics_module.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/camera.h"
#include "runtime/render/light.h"
#include "runtime/render/mesh_filter.h"
#include "runtime/render/mesh_renderer.h"
#include "runtime/render/render_settings.h"
#include "runtime/render/screen.h"

namespace rh::game {
namespace {

namespace fs = std::filesystem;

struct View {
  const char* name;
  float yaw, pitch, distance;  // degrees round the car (0 from the front), metres
};
constexpr View kViews[] = {{"front34", 35, 12, 8}, {"rear34", 215, 12, 8}, {"side", 90, 4, 8.5f}, {"top", 180, 89, 10}};

struct Counts {
  int amber = 0, white = 0, red = 0;
};

Counts CountLamps(const std::string& png) {
  int w = 0, h = 0, n = 0;
  unsigned char* d = stbi_load(png.c_str(), &w, &h, &n, 3);
  Counts c;
  if (!d) return c;
  for (int i = 0; i < w * h; ++i) {
    int r = d[i * 3], g = d[i * 3 + 1], b = d[i * 3 + 2];
    c.amber += r > 200 && g > 90 && g < 200 && b < 90;
    c.white += r > 230 && g > 225 && b > 190;
    c.red += r > 200 && g < 70 && b < 70;
  }
  stbi_image_free(d);
  return c;
}

struct Shot {
  int car;
  std::string view;
  Vec3 camPos, camLook;  // car frame; the cab view sits at the driver's eye looking ahead
  bool cab;
  int frames;
  std::string png;
  bool wheelDrawn = false;  // the steering wheel was drawn (it has a cull distance)
};

// Takes the shots one after the other in one window: each gets a fresh car (lamps as the lights
// component sets them) and is read back after the camera has drawn it, before the interface.
class gallery : public Behaviour<gallery> {
 public:
  const char* TypeName() const override { return "gallery"; }
  std::shared_ptr<std::vector<Shot>> shots;  // filled in as they are taken

  void Update() override {
    if (index_ >= shots->size()) return;
    const Shot& s = (*shots)[index_];
    if (frame_++ > 0) return;
    if (car_) GameObject::Destroy(car_);
    const car_settings& cs = CarSettings(s.car);
    const wheel_settings& w = cs.wheels[0];
    const float lift = w.radius + w.suspensionDistance * 0.5f - w.position.y;
    car_ = GameObject::Instantiate(Templates::Get("car" + std::to_string(s.car)), Vec3(0, lift, 0), IdentityQuat());
    if (auto* rb = car_->GetComponent<Rigidbody>()) rb->isKinematic = true;
    if (Transform* canvas = car_->transform().Find("Canvas")) canvas->gameObject()->SetActive(false);
    if (auto* l = car_->GetComponent<lights>()) l->migtime1 = 1000;  // the indicators stay in their lit phase
    driver_inputs::svet = 2;  // dipped beam
    driver_inputs::povor = s.cab ? 2 : 3;
    driver_inputs::H = s.cab ? 1.0f : 0.0f;
    auto* cam = gameObject()->GetComponent<Camera>();
    cam->fieldOfView = s.cab ? 60.0f : 45.0f;
    if (s.cab) {
      transform().SetPosition(car_->transform().TransformPoint(cs.camcar4));
      transform().SetRotation(IdentityQuat());
    } else {
      transform().SetPosition(s.camPos);
      transform().SetRotation(LookRotation(Normalized(s.camLook - s.camPos)));
    }
  }
  void OnPostRender() override {
    if (index_ >= shots->size() || frame_ < (*shots)[index_].frames) return;
    Shot& shot = (*shots)[index_];
    WritePng(shot.png, CaptureFramebuffer(Screen::width(), Screen::height()));
    if (Transform* rul = car_->transform().Find("cab/rul"))
      if (auto* r = rul->gameObject()->GetComponent<MeshRenderer>()) shot.wheelDrawn = r->isVisible();
    ++index_;
    frame_ = 0;
    if (index_ >= shots->size()) Engine::Quit();
  }

 private:
  size_t index_ = 0;
  int frame_ = 0;
  GameObject* car_ = nullptr;
};

// A night scene: dark sky, a little moonlight and a grey ground.
void Night(std::shared_ptr<std::vector<Shot>> shots) {
  RenderSettings::ambientLight = Color(0.09f, 0.1f, 0.14f, 1);
  RenderSettings::fog = false;
  RenderSettings::skybox = nullptr;
  GameObject* moon = GameObject::Create("Moon");
  moon->transform().SetRotation(EulerToQuat(Vec3(40, -30, 0)));
  auto* l = moon->AddComponent<Light>();
  l->type = LightType::Directional;
  l->color = Color(0.55f, 0.6f, 0.8f, 1);
  l->intensity = 0.5f;
  auto ground = std::make_shared<Material>("standard");
  ground->SetColor(Color(0.32f, 0.32f, 0.33f, 1));
  GameObject* g = GameObject::Create("Ground");
  g->transform().SetLocalScale(Vec3(8, 1, 8));
  g->AddComponent<MeshFilter>()->SetMesh(Mesh::Primitive("plane"));
  g->AddComponent<MeshRenderer>()->SetSharedMaterial(ground);
  auto* floor = g->AddComponent<BoxCollider>();
  floor->center = Vec3(0, -0.5f, 0);
  floor->size = Vec3(10, 1, 10);
  GameObject* cam = GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  auto* camera = cam->AddComponent<Camera>();
  camera->nearClipPlane = 0.05f;
  camera->clearFlags = CameraClear::SolidColor;
  camera->backgroundColor = Color(0.02f, 0.03f, 0.07f, 1);
  cam->AddComponent<gallery>()->shots = shots;
}

TEST(CarLook, AtNightTheLitLampsReadFromTheChaseDistance) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (scripts/test starts Xvfb)";
  Paths::SetContent(RH_TEST_CONTENT_DIR);
  InstallPhysics();
  AppOptions installed;
  ASSERT_TRUE(InstallVehicle(installed));
  const fs::path out = fs::path(RH_TEST_CONTENT_DIR).parent_path() / "car_look";
  fs::create_directories(out);

  std::vector<Shot> shots;
  for (int car = 0; car < kCarCount; ++car) {
    const car_settings& s = CarSettings(car);
    const float front = std::max(s.bodyCenter.z + s.bodySize.z * 0.5f, s.cabCenter.z + s.cabSize.z * 0.5f);
    const float rear = std::min(s.bodyCenter.z - s.bodySize.z * 0.5f, s.cabCenter.z - s.cabSize.z * 0.5f);
    const Vec3 centre(0, s.bodyCenter.y + 0.4f, (front + rear) * 0.5f);
    const float scale = (front - rear) / 4.8f;  // the views frame a long car as they frame the pickup
    for (const View& v : kViews) {
      const float yaw = v.yaw * kDeg2Rad, pitch = v.pitch * kDeg2Rad;
      const Vec3 dir(std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
      shots.push_back({car, v.name, centre + dir * (v.distance * scale), centre, false, 3, ""});
    }
    shots.push_back({car, "cab", Vec3(0), Vec3(0), true, 30, ""});
  }
  for (Shot& s : shots) {
    s.png = (out / ("car" + std::to_string(s.car) + "_" + s.view + ".png")).string();
    fs::remove(s.png);
  }
  auto taken = std::make_shared<std::vector<Shot>>(shots);
  SceneManager::SetBuilder(0, [taken] { Night(taken); });
  SceneManager::LoadScene(0);
  AppOptions o;
  o.width = 1280;
  o.height = 720;
  o.frames = 2000;
  ASSERT_EQ(RunWindow(o), 0);
  driver_inputs::ResetInputs();
  driver_inputs::svet = 0;
  driver_inputs::povor = 0;

  shots = *taken;
  for (const Shot& s : shots) {
    SCOPED_TRACE(s.png);
    EXPECT_EQ(s.wheelDrawn, s.cab) << "the steering wheel is drawn in the cab and skipped from outside";
    ASSERT_TRUE(fs::exists(s.png));
    const Counts n = CountLamps(s.png);
    if (s.view == "front34") {
      EXPECT_GT(n.white, 150) << "head lamps";
      EXPECT_GT(n.amber, 60) << "front indicators";
    }
    if (s.view == "rear34") {
      EXPECT_GT(n.amber, 60) << "rear indicators";
      EXPECT_GT(n.red, 100) << "tail lamps";
    }
  }
}

}  // namespace
}  // namespace rh::game
