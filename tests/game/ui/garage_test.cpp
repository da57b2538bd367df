// The garage: the layout at three screen sizes, the car arrows, the light buttons and lamps,
// and the departure behind an advertisement.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/net/multiplayer_values.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/ui/garage_menu.h"
#include "game/ui/loadskr.h"
#include "game/ui/menu_layout.h"
#include "game/ui/menupause.h"
#include "game/ui/options_page.h"
#include "runtime/core/game_object.h"
#include "ui_fixture.h"

namespace rh::game::testing {
namespace {

// At these sizes the unit equals the smaller of H / 4 and W / 7 without its fraction: 720 / 4 =
// 180, but 1024 / 7 = 146 where 768 / 4 would give 192. Font sizes are a share of the unit with
// ties going to the even number: 0.25 * 270 = 67.5 becomes 68, 0.25 * 146 = 36.5 becomes 36.
TEST(MenuLayout, RectanglesAndFontSizesAtThreeScreenSizes) {
  struct Case {
    int W, H;
    int unit, coarse, font, boxFont;
    Rect letsGo, left, settingsLeft, pauseExit, confirmNo;
  } cases[] = {
      {1280, 720, 180, 175, 45, 27, {0, 0, 270, 135}, {0, 272, 87.5f, 175}, {10, 180, 630, 90}, {0, 540, 360, 90}, {280, 360, 720, 90}},
      {1920, 1080, 270, 250, 68, 40, {0, 0, 405, 202.5f}, {0, 415, 125, 250}, {15, 270, 945, 135}, {0, 810, 540, 135}, {420, 540, 1080, 135}},
      {1024, 768, 146, 146, 36, 22, {0, 0, 219, 109.5f}, {0, 311, 73, 146}, {1, 238, 511, 73}, {0, 530, 292, 73}, {220, 384, 584, 73}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    EXPECT_EQ(menu_layout::Unit(c.W, c.H), c.unit);
    EXPECT_EQ(menu_layout::CoarseUnit(c.W, c.H), c.coarse);
    EXPECT_EQ(menu_layout::FontSize(c.unit, 0.25), c.font);
    EXPECT_EQ(menu_layout::FontSize(c.unit, 0.15), c.boxFont);
    EXPECT_EQ(menu::LetsGoRect(c.unit), c.letsGo);
    EXPECT_EQ(movenumbcar::LeftRect(c.W, c.H, c.coarse), c.left);
    // Worked out here from the unit: two columns of 3.5 units meet at the screen's centre, so 7
    // units must fit the width. At 1024 that is 7 * 146 = 1022, which leaves 1 pixel on each side.
    Rect settings(static_cast<float>(c.W / 2) - 3.5f * c.unit, static_cast<float>((c.H - 2 * c.unit) / 2), 3.5f * c.unit, 0.5f * c.unit);
    EXPECT_EQ(settings, c.settingsLeft);
    EXPECT_GE(settings.x, 0) << "the settings page's left column stays on the screen";
    EXPECT_LE(static_cast<float>(c.W / 2) + 3.5f * c.unit, c.W);
    EXPECT_EQ(menupause::MainRow(c.W, c.H, c.unit, 3), c.pauseExit);
    EXPECT_EQ(menupause::ConfirmRow(c.W, c.H, c.unit, 2), c.confirmNo);
  }
  EXPECT_EQ(menu_layout::RoundHalfEven(36.5), 36);
  EXPECT_EQ(menu_layout::RoundHalfEven(43.75), 44);
  EXPECT_EQ(menu_layout::RoundHalfEven(37.5), 38);
}

TEST(GarageButtons, ArrowsWrapAndSignalsToggle) {
  EXPECT_EQ(movenumbcar::Stepped(2, 1), 0);
  EXPECT_EQ(movenumbcar::Stepped(0, -1), 2);
  EXPECT_EQ(movenumbcar::Stepped(1, 1), 2);
  // Choosing the mode already set clears it to 0, and choosing another replaces it at once without
  // passing through 0.
  struct Case {
    int povor, mode, after;
  } cases[] = {{0, 1, 1}, {1, 1, 0}, {1, 2, 2}, {2, 3, 3}, {3, 3, 0}, {3, 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(controlGar::Toggled(c.povor, c.mode), c.after) << c.povor << " " << c.mode;
}

class GarageTest : public UiTest {};

TEST_F(GarageTest, TheLampsFollowTheSwitchesAndBlinkStartingLit) {
  GameObject* car = GameObject::Create("car");
  // Lamps start switched off, so a lit one later on must have been switched by lightsGar.
  auto lamp = [&](const char* name) {
    GameObject* g = GameObject::Create(name);
    g->transform().SetParent(&car->transform(), false);
    g->SetActive(false);
    return g;
  };
  auto* l = car->AddComponent<lightsGar>();
  l->light = lamp("svet_blizh");
  l->light2 = lamp("svet_gabarit");
  l->povoL = lamp("povorL");
  l->povoR = lamp("povorR");
  GameObject* host = GameObject::Create("Menu");
  host->AddComponent<controlGar>();
  Frames(1);
  EXPECT_FALSE(l->light->activeSelf());
  InputFeed::KeyDown(Key::L);
  InputFeed::KeyDown(Key::F);
  // The keys stay down for one whole frame before they are released, so the press is seen once and
  // each switch toggles once.
  Frames(1);
  InputFeed::KeyUp(Key::L);
  InputFeed::KeyUp(Key::F);
  EXPECT_TRUE(controlGar::svet);
  EXPECT_EQ(controlGar::povor, 3);
  // Lit for 0.5 s, dark for 0.5 s, both sides.
  std::string phases;
  // Every tenth of 70 frames is sampled. At 60 frames a second a half period is 30 frames, so
  // samples 0, 10 and 20 are lit, 30, 40 and 50 dark, and 60 lit again. B stands for both sides, L
  // for the left alone and a dash for a dark left lamp.
  for (int i = 0; i < 70; ++i) {
    Frames(1);
    if (i % 10 == 0) phases += l->povoL->activeSelf() ? (l->povoR->activeSelf() ? 'B' : 'L') : '-';
  }
  EXPECT_TRUE(l->light->activeSelf() && l->light2->activeSelf());
  EXPECT_EQ(phases, "BBB---B");
  controlGar::povor = 0;
  Frames(1);
  EXPECT_FALSE(l->povoL->activeSelf());
  controlGar::povor = 2;
  Frames(1);
  EXPECT_TRUE(l->povoR->activeSelf()) << "a new signal starts lit";
  EXPECT_FALSE(l->povoL->activeSelf());
  // The light buttons take touches that begin on them while the menu is closed.
  options_page::ind = 1;
  // With a menu page open the tap must change nothing. The same tap after ind returns to 0
  // switches the lights off, which proves that it does land on the button.
  Tap(Vec2(1280 - 40, 720 - 40));
  EXPECT_TRUE(controlGar::svet);
  options_page::ind = 0;
  Frames(1);
  Tap(Vec2(1280 - 40, 720 - 40));
  EXPECT_FALSE(controlGar::svet);
}

TEST_F(GarageTest, DepartureBehindAScriptedAdvertisement) {
  struct Case {
    const char* name;
    bool runOut, loadedAtStart, loadedAtOneSecond;
    float showFor;      // seconds the video stays on the screen
    double leavesAfter; // seconds until the town is asked for (-1: never within the run)
    bool wait;          // "WAIT..." was drawn
    int videos;
  } cases[] = {
      {"none due", false, true, true, 0, 0, false, 0},
      {"nothing loaded", true, false, false, 0, 0, false, 0},
      {"loaded", true, true, true, 1.5, 3.5, true, 1},
      {"gone at 1 s", true, true, false, 0, 3.0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh engine and UI, so calls and texts from one departure cannot
    // leak into the next.
    Engine::ResetForTests();
    InstallInput(true);
    InstallGui(true);
    ResetUiForTests();
    ScriptedAds* ads = UseScriptedAds();
    ads->runOut = c.runOut;
    ads->loaded = c.loadedAtStart;
    ads->videosStayOn = c.showFor > 0;
    // The chosen car must equal the saved one, or OnGoToTownButton would open the wrong-car window
    // instead of leaving.
    selected_car::numbcar = save_progress::currentCarID;
    GameObject* host = GameObject::Create("Menu");
    auto* m = host->AddComponent<menu>();
    Frames(1);
    loadskr::level = 1;
    m->OnGoToTownButton();
    double t = 0, left = -1, videoAt = -1;
    bool wait = false;
    int videos = 0;
    // Runs for at most 6 s and ends once the town is asked for. Level is read before the frame, so
    // a departure made inside the button call itself is recorded as exactly 0.
    for (int i = 0; i < 360 && left < 0; ++i) {
      if (loadskr::level == 2) left = t;
      // Readiness switches to its second value only from 1.9 s on, so in the last case the
      // advertisement is lost while the wait is already under way.
      if (t >= 1.9) ads->loaded = c.loadedAtOneSecond;
      Frames(1);
      t += 1.0 / 60;
      for (const std::string& s : GUI::DrawnTexts()) wait = wait || s == "WAIT...";
      size_t before = ads->calls.size();
      // Video calls are taken out of the log as they are found, so each is counted once; a shorter
      // list means one was started in this frame.
      ads->calls.erase(std::remove(ads->calls.begin(), ads->calls.end(), std::string("video")), ads->calls.end());
      if (ads->calls.size() != before) {
        ++videos;
        videoAt = t;
      }
      // The video stays up until the test ends it, showFor seconds after it was seen to start. The
      // 3.5 s of the loaded case include those 1.5 s.
      if (videoAt >= 0 && t - videoAt >= c.showFor) ads->showing = false;
    }
    // Catches a departure in the very last frame, after which the loop does not look at the level
    // again.
    if (loadskr::level == 2 && left < 0) left = t;
    EXPECT_EQ(options_page::ind, 999);
    EXPECT_EQ(wait, c.wait);
    EXPECT_EQ(videos, c.videos);
    if (c.leavesAfter == 0) {
      EXPECT_EQ(left, 0) << "the town is asked for in the same frame";
    } else {
      EXPECT_NEAR(left, c.leavesAfter, 0.05);
    }
  }
}

TEST_F(GarageTest, CancelOnTheWrongCarWindowForgetsTheNetworkMode) {
  GameObject* window = GameObject::Create("WindowWrongCar");
  window->SetActive(false);
  auto* m = GameObject::Create("Menu")->AddComponent<menu>();
  m->windowWrongCar = window;
  // A saved car that differs from the chosen one makes the button open the window instead of
  // leaving for the town.
  save_progress::currentCarID = 1;
  selected_car::numbcar = 0;
  Multiplayer::MultiplayerValues::Mode = Multiplayer::MultiplayerMode::Server;
  m->OnGoToTownButton();
  EXPECT_TRUE(window->activeSelf());
  EXPECT_EQ(options_page::ind, 999);
  m->DiscardChanges();
  EXPECT_FALSE(window->activeSelf());
  EXPECT_EQ(options_page::ind, 0);
  EXPECT_EQ(Multiplayer::MultiplayerValues::Mode, Multiplayer::MultiplayerMode::None);
  // Cancelling closes the window and drops the network mode, but the car on show stays chosen and
  // is not set back to the saved one.
  EXPECT_EQ(selected_car::numbcar, 0);
}

}  // namespace
}  // namespace rh::game::testing
