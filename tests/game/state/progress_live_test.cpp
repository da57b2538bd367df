// Saving the live game: the car, the money, the order, the automatic save in the town, and the
// money display.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/state/money.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/state/state_fixture.h"
#include "game/state/text_lines.h"
#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/scene.h"
#include "runtime/core/time.h"

namespace rh::game::testing {
namespace {

using S = save_progress;

// Stand-ins for the chase camera, the powertrain and the damage component.
class FakeCamera : public Behaviour<FakeCamera>, public progress_camera {
 public:
  GameObject* ProgressCar() const override { return car.get(); }
  Ref<GameObject> car;
};
class FakeEngine : public Behaviour<FakeEngine>, public progress_fuel {
 public:
  float ProgressFuel() const override { return kolvobnz; }
  float kolvobnz = 0;
};
class FakeDamage : public Behaviour<FakeDamage>, public progress_health {
 public:
  float ProgressHealth() const override { return hp; }
  float hp = 0;
};

struct PlayedScene {
  GameObject* camera;
  GameObject* car;
};

// A camera with the progress component following a car whose damage sits on a child object.
PlayedScene BuildPlayedScene(float fuel, float health) {
  GameObject* car = GameObject::Create("Car");
  car->AddComponent<FakeEngine>()->kolvobnz = fuel;
  GameObject* body = GameObject::Create("body");
  // The damage component hangs below the car's root, so a save has to look through the child
  // objects to find the health.
  body->transform().SetParent(&car->transform());
  body->AddComponent<FakeDamage>()->hp = health;
  GameObject* camera = GameObject::Create("Main Camera");
  camera->AddComponent<FakeCamera>()->car = car;
  camera->AddComponent<save_progress>();
  return {camera, car};
}

class ProgressLiveTest : public StateTest {
 protected:
  // Index 0 is the version line, so the tests read the money at index 7, the order flag at 8 and
  // the car number at 19.
  std::vector<std::string> SavedLines() const { return SplitLines(Read("saveplayer.kvz")); }
};

TEST_F(ProgressLiveTest, SaveCopiesTheCarTheMoneyAndTheOrder) {
  auto scene = BuildPlayedScene(33.5f, 87.25f);
  scene.car->transform().SetPosition({12.5f, 1.0f, -700.25f});
  // A yaw of -90 is expected as 270 in the file, because saved angles are brought into the range
  // from 0 up to 360: -90 + 360 = 270.
  scene.car->transform().SetEulerAngles({0, -90, 0});
  Money::klvmoney = -250.5f;
  selected_car::numbcar = 0;
  // Save takes the order through this hook. The nine numbers all differ, so two swapped fields
  // would change the expected text.
  S::ReadOrder = [] {
    saved_order o;
    o.EstZakaz = true;
    o.zakaz_st_punkt = 3;
    o.zakaz_st_okno = 1;
    o.zakaz_fn_punkt = 7;
    o.zakaz_fn_okno = 2;
    o.zakaz_distan = 1234.5f;
    o.zakaz_type = 9;
    o.zakaz_damage = 15;
    o.zakaz_ves = 640;
    o.zakaz_cost = 2500;
    return o;
  };
  // A nonzero start value lets the check for 0 show that Save itself restarts the timer.
  S::time_auto_save = 9;
  S::Save();
  EXPECT_EQ(S::time_auto_save, 0);
  // After the car number come pairs of fuel and health, one pair per car. Car 0 is selected, so
  // 33.5 and 87.25 fill the first pair, while cars 1 and 2 keep 40 and 100, then 100 and 100.
  EXPECT_EQ(Read("saveplayer.kvz"),
            "saveplayer ver 2.0\n12.5\n1\n-700.25\n0\n270\n0\n-250.5\nTrue\n3\n1\n7\n2\n1234.5\n"
            "9\n15\n640\n2500\n3\n0\n33.5\n87.25\n40\n100\n100\n100\n");
}

TEST_F(ProgressLiveTest, SavingWithoutAnOrderKeepsTheLastOrdersValues) {
  BuildPlayedScene(10, 100);
  S::zakaz_st_punkt = 4;
  S::zakaz_distan = 99.5f;
  S::zakaz_cost = 700;
  // Set to true beforehand, so the "False" in the file must come from the order that the hook
  // returns.
  S::EstZakaz = true;
  S::ReadOrder = [] { return saved_order{}; };  // no order; its fields hold nothing useful
  S::Save();
  auto lines = SavedLines();
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[8], "False");
  EXPECT_EQ(lines[9], "4");
  EXPECT_EQ(lines[13], "99.5");
  EXPECT_EQ(lines[17], "700");
  EXPECT_EQ(lines[19], "2");  // the process-start car
  // The fuel of car n is at index 20 + 2n, which gives 24 for car 2.
  EXPECT_EQ(lines[24], "10");
}

TEST_F(ProgressLiveTest, SaveWithoutACarKeepsThePoseFuelAndHealth) {
  GameObject::Create("Main Camera")->AddComponent<save_progress>();  // a fresh installation
  Money::klvmoney = 5;
  S::Save();
  // Clearing the statics first means that the values checked below come from the file: money 5
  // differs from the 30000 of a new progress.
  S::ResetStatics();
  S::LoadSave();
  EXPECT_EQ(S::posx, -404.5f);
  EXPECT_EQ(S::money, 5);
  EXPECT_EQ(S::currentCarID, 2);
  EXPECT_EQ(S::bnz, (S::PerCar{70, 40, 100}));
}

TEST_F(ProgressLiveTest, SavedPoseComesBackAsTheSameOrientation) {
  auto scene = BuildPlayedScene(1, 1);
  // Angles of -10 and 370 lie outside the saved range and come back as other numbers for the same
  // rotation, so the test compares orientations instead of the three angles.
  const Quat rotation = EulerToQuat({-10, 370, 5});
  scene.car->transform().SetRotation(rotation);
  S::Save();
  S::ResetStatics();
  S::LoadSave();
  for (float a : {S::rotx, S::roty, S::rotz}) {
    EXPECT_GE(a, 0);
    EXPECT_LT(a, 360);
  }
  EXPECT_LT(AngleBetween(EulerToQuat({S::rotx, S::roty, S::rotz}), rotation), 0.01f);
}

// Frames of 0.25 s until `seconds` of game time have passed.
void RunSeconds(float seconds) {
  // A step of 0.25 is exact in binary, so 60 frames add up to exactly 15 s and the bound checked
  // below does not hang on rounding.
  for (int i = 0; i < static_cast<int>(std::lround(seconds / 0.25f)); ++i) Engine::RunFrame(0.25f);
}

TEST_F(ProgressLiveTest, AutomaticSaveEveryFifteenSecondsInTheTownOnly) {
  for (int sceneIndex : {1, 2}) {
    SCOPED_TRACE("scene " + std::to_string(sceneIndex));
    // Without this the second round would load the first round's file instead of starting as a new
    // installation.
    files::Remove(Path("saveplayer.kvz"));
    SceneManager::SetBuilder(sceneIndex, [] { BuildPlayedScene(50, 100); });
    ASSERT_TRUE(SceneManager::LoadNow(sceneIndex));
    const std::string loaded = Read("saveplayer.kvz");
    // The changed money makes a save visible: until one happens, the file still equals the text
    // read after loading.
    Money::klvmoney = 31337;
    RunSeconds(15);
    // Exactly 15 s is not yet enough; the save needs the timer to pass the bound.
    EXPECT_EQ(Read("saveplayer.kvz"), loaded);
    RunSeconds(0.5f);
    if (sceneIndex == 2) {
      EXPECT_EQ(SavedLines()[7], "31337");
      // The save falls within the last two frames, so at most one frame of 0.25 s has been counted
      // since the restart.
      EXPECT_LT(S::time_auto_save, 0.5f);
    } else {
      RunSeconds(60);
      EXPECT_EQ(Read("saveplayer.kvz"), loaded);
    }
  }
}

TEST_F(ProgressLiveTest, PausedTownDoesNotCountTowardsTheAutomaticSave) {
  SceneManager::SetBuilder(2, [] { BuildPlayedScene(50, 100); });
  ASSERT_TRUE(SceneManager::LoadNow(2));
  const std::string loaded = Read("saveplayer.kvz");
  Money::klvmoney = 1;
  // Frames still run at scale 0 but game time stands still, so these 120 frames add nothing to the
  // timer.
  Time::SetScale(0);
  RunSeconds(30);
  EXPECT_EQ(Read("saveplayer.kvz"), loaded);
}

TEST_F(ProgressLiveTest, MoneyDisplayShowsWholeDollarsTowardZero) {
  struct Case {
    float money;
    const char* text;
  };
  // The fraction is cut off, so -0.7 gives 0 without a minus sign. 1e12f is really 999999995904 as
  // a float, amounts beyond 64 bits stop at the integer limits, and NaN shows as 0.
  const std::vector<Case> cases = {
      {30000, "30000$"},
      {149.9f, "149$"},
      {-20.5f, "-20$"},
      {-0.7f, "0$"},
      {0, "0$"},
      {1e12f, "999999995904$"},
      {1e30f, "9223372036854775807$"},
      {-1e30f, "-9223372036854775808$"},
      {NAN, "0$"},
  };
  for (const auto& c : cases) EXPECT_EQ(Money::MoneyText(c.money), c.text) << c.money;
}

TEST_F(ProgressLiveTest, MoneyDisplayTakesTheSavedMoneyWhenItStarts) {
  GameObject::Create("Main Camera")->AddComponent<save_progress>();
  EXPECT_EQ(Money::klvmoney, 100000);  // before any display has started
  GameObject* canvas = GameObject::Create("Canvas");
  auto* money = canvas->AddComponent<Money>();
  auto* text = GameObject::Create("TextMoney")->AddComponent<Text>();
  money->TextMoney = text;
  // The first frame starts the display, which replaces the initial 100000 with the 30000 held by
  // the progress.
  Engine::RunFrame(0.02f);
  EXPECT_EQ(Money::klvmoney, 30000);
  EXPECT_EQ(text->text, "30000$");
  Money::klvmoney -= 150.5f;
  Engine::RunFrame(0.02f);
  EXPECT_EQ(text->text, "29849$");
}

TEST_F(ProgressLiveTest, StartCarAcceptsOnlyExistingCars) {
  LogCapture log;
  EXPECT_TRUE(SetStartCar(0));
  EXPECT_EQ(selected_car::numbcar, 0);
  // A refused number leaves the earlier choice in place, which is why the message names car 0.
  for (int bad : {-1, 3, 100}) EXPECT_FALSE(SetStartCar(bad));
  EXPECT_EQ(selected_car::numbcar, 0);
  EXPECT_TRUE(log.Contains("There is no car 3 (cars are 0 to 2); starting with car 0"));
}

}  // namespace
}  // namespace rh::game::testing
