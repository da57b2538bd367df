// The pause menu: what opening and closing it does, its pages, and the emergency call.
#include <gtest/gtest.h>

#include "game/state/money.h"
#include "game/ui/menu_links.h"
#include "game/ui/menupause.h"
#include "game/vehicle/crush.h"
#include "game/vehicle/engine.h"
#include "runtime/audio/audio_listener.h"
#include "runtime/core/game_object.h"
#include "runtime/physics/rigidbody.h"
#include "ui_fixture.h"

namespace rh::game::testing {
namespace {

// The chase camera as the pause menu sees it.
class follower : public Behaviour<follower>, public car_follower {
 public:
  Ref<GameObject> car;
  void FollowCar(GameObject* c) override { car = c; }
  GameObject* FollowedCar() const override { return car.get(); }
};

class PauseTest : public UiTest {
 protected:
  void SetUp() override {
    // Must come first: it resets the shared game and menu state and installs input and GUI before
    // any component is created.
    UiTest::SetUp();
    camera = GameObject::Create("MainCamera");
    follow = camera->AddComponent<follower>();
    pause = camera->AddComponent<menupause>();
    panel = GameObject::Create("PausePanel");
    // Starts hidden, so finding it active later proves that opening the menu showed it.
    panel->SetActive(false);
    pause->pausepanel = panel;
  }
  GameObject* Station(Vec3 p, float yaw) {
    GameObject* s = GameObject::Create("station");
    s->transform().SetPosition(p);
    s->transform().SetEulerAngles(Vec3(0, yaw, 0));
    // The order of calls sets the station's index, which the expected results refer to.
    pause->RepairStations.push_back(&s->transform());
    return s;
  }
  GameObject* camera = nullptr;
  GameObject* panel = nullptr;
  follower* follow = nullptr;
  menupause* pause = nullptr;
};

// Only Escape changes the running state. The first press stops time and sound, shows the panel and
// toggles the map; Garage, No and Exit merely move between pages 1, 2 and 10; the second press
// closes the menu straight from page 10 and undoes everything.
TEST_F(PauseTest, OpeningAndClosingStopAndResumeTheGame) {
  ScriptedAds* ads = UseScriptedAds();
  Frames(1);
  struct Step {
    const char* what;
    int onoff;
    float scale;
    bool audioPaused, panelShown;
    int mapToggles;
  } steps[] = {{"Escape", 1, 0, true, true, 1}, {"Garage", 2, 0, true, true, 1}, {"No", 1, 0, true, true, 1},
               {"Exit", 10, 0, true, true, 1},  {"Escape", 0, 1, false, false, 2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (std::string(s.what) == "Escape") {
      // Press and release fall in separate frames, so the next Escape counts as a new press.
      InputFeed::KeyDown(Key::Escape);
      Frames(1);
      InputFeed::KeyUp(Key::Escape);
      Frames(1);
    } else {
      ASSERT_TRUE(TapButton(s.what));
    }
    EXPECT_EQ(pause_state::onoff, s.onoff);
    EXPECT_EQ(Time::Scale(), s.scale);
    EXPECT_EQ(AudioListener::pause(), s.audioPaused);
    EXPECT_EQ(panel->activeSelf(), s.panelShown);
    EXPECT_EQ(map_standin::toggles, s.mapToggles);
  }
  // Five steps give just two requests, so changing pages while paused must not ask for the banner
  // again.
  EXPECT_EQ(ads->calls, (std::vector<std::string>{"show banner", "hide banner"}));
  EXPECT_FALSE(map_standin::openmap) << "toggled open and closed again";
}

// The paused state is static and outlives the menu that set it. No frame runs before the checks,
// so the reset has to happen while the component is being added.
TEST_F(PauseTest, ANewPauseMenuStartsRunning) {
  pause_state::onoff = 1;
  AudioListener::SetPause(true);
  GameObject::Create("Camera2")->AddComponent<menupause>();
  EXPECT_EQ(pause_state::onoff, 0);
  EXPECT_FALSE(AudioListener::pause());
}

// The fee is a flat 5000 and may push money below zero: 1200 becomes -3800. Fuel and health are
// raised to 10 only when they are lower, so fuel 4 becomes 10 while health 80 stays.
TEST_F(PauseTest, TheEmergencyCall) {
  struct Case {
    const char* name;
    Vec3 car;
    float fuel, health, money;
    int station;  // expected
    float fuelAfter, healthAfter, moneyAfter;
  } cases[] = {
      {"nearest", Vec3(90, 0, 0), 50, 3, 1200, 1, 50, 10, -3800},
      {"tie goes to the first", Vec3(50, 0, 0), 4, 80, 30000, 0, 10, 80, 25000},
      {"negative money", Vec3(-5, 0, 0), 70, 100, -100, 0, 70, 100, -5100},
  };
  // With stations at x = 0 and x = 100, a car at 90 is 10 from the second one, and a car at 50 is
  // equally far from both.
  Station(Vec3(0, 0, 0), 30);
  Station(Vec3(100, 0, 0), 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* car = GameObject::Create("car");
    car->transform().SetPosition(c.car);
    car->AddComponent<Rigidbody>();
    auto* e = car->AddComponent<engine>();
    auto* damage = car->AddComponent<crush>();
    e->kolvobnz = c.fuel;
    damage->hp = c.health;
    Money::klvmoney = c.money;
    follow->car = car;
    pause->Call911();
    Transform& st = pause->RepairStations[static_cast<size_t>(c.station)]->gameObject()->transform();
    EXPECT_LT(glm::distance(car->transform().position(), st.position()), 1e-4f);
    EXPECT_NEAR(car->transform().eulerAngles().y, st.eulerAngles().y, 1e-3f);
    EXPECT_EQ(e->kolvobnz, c.fuelAfter);
    EXPECT_EQ(damage->hp, c.healthAfter);
    EXPECT_EQ(Money::klvmoney, c.moneyAfter);
    GameObject::Destroy(car);
    // Lets the destroyed car leave the scene before the next case creates its own.
    Frames(1);
  }
  // With no stations the result is -1, which must not be used as an index.
  EXPECT_EQ(menupause::NearestStation({}, Vec3(0)), -1);
}

}  // namespace
}  // namespace rh::game::testing
