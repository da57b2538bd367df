// Windows, offers, the two screens, accepting and delivering, restoring an order, the cargo's
// mass and the advertisement pause.
#include <gtest/gtest.h>

#include <set>

#include "cargo_fixture.h"
#include "game/cargo/gruz.h"
#include "runtime/audio/audio_listener.h"
#include "runtime/core/log.h"
#include "runtime/core/text_format.h"
#include "runtime/core/time.h"
#include "runtime/physics/rigidbody.h"

namespace rh::game::testing {
namespace {

// Lines of the capture that hold `part`.
int Mentions(const LogCapture& log, const std::string& part) {
  // A text counts once however often it holds `part`, so the result is a number of log messages,
  // not of occurrences.
  int n = 0;
  for (const std::string& t : log.Texts()) n += t.find(part) != std::string::npos ? 1 : 0;
  return n;
}

// Offers are drawn at random, so the test checks the bounds on each draw and gathers what turned
// up. The 400 draws for each car go round the windows in turn, so every window acts as the start
// many times. The upper weight limit is exclusive: a draw equal to the car's maximum fails.
TEST_F(CargoTest, OffersGoToOtherPointsWithTheCarsWeightsAndEveryCargo) {
  Build();
  std::set<int32_t> types;
  std::set<Sklad*> finishes;
  for (int32_t car : {0, 1, 2}) {
    selected_car::numbcar = car;
    for (int k = 0; k < 400; ++k) {
      Sklad& w = *windows[static_cast<size_t>(k) % windows.size()];
      w.GetNewZakaz();
      ASSERT_TRUE(w.myzakaz.finish);
      EXPECT_NE(w.myzakaz.finish->npunkt, w.npunkt);
      EXPECT_GE(w.myzakaz.ves, 100);
      EXPECT_LT(w.myzakaz.ves, consts::MaxWeightCar[static_cast<size_t>(car)]);
      types.insert(w.myzakaz.type);
      finishes.insert(w.myzakaz.finish.get());
    }
  }
  // Ten distinct values with a lowest of 0 and a highest of 9 can only be all the cargo types from
  // 0 to 9.
  EXPECT_EQ(types.size(), 10u);
  EXPECT_EQ(*types.begin(), 0);
  EXPECT_EQ(*types.rbegin(), 9);
  EXPECT_EQ(finishes.size(), windows.size()) << "the last window is a destination too";
}

// Both windows carry point number 1 and differ only in window number, so neither has anywhere to
// send cargo and `finish` stays null. Such an offer must never reach the screen, since there is no
// destination to show.
TEST_F(CargoTest, AWorldWithOnePointOffersNothingAndSaysSoOnce) {
  // The capture has to exist before Build, because the message is logged while the windows start
  // up. Two windows fail to find a destination, yet the count expected below is one.
  LogCapture log;
  Build({{0, 1, 1, {0, 0, 0}}, {0, 1, 2, {10, 0, 0}}});
  EXPECT_FALSE(windows[0]->myzakaz.finish);
  EXPECT_FALSE(windows[1]->myzakaz.finish);
  EXPECT_EQ(Mentions(log, "no window stands at another point"), 1) << ::testing::PrintToString(log.Texts());
  windows[0]->OnTriggerStay(car);
  EXPECT_FALSE(offer->gameObject()->activeSelf());
  EXPECT_FALSE(net->openmenu);
}

// `openmenu` works as a latch. Opening a screen sets it, a standing car opens nothing while it is
// set, and a stay at any speed other than 0 clears it. Whether an order is in force decides
// between the offer and the delivery screen.
TEST_F(CargoTest, TheWindowOpensItsScreenByTagSpeedFlagAndOrder) {
  Build();
  BoxCollider* ai = Car("traffic", "AI");
  struct row {
    bool player;
    int32_t spe;
    bool openmenu, order;
    bool offerShown, deliveryShown, openmenuAfter;
  };
  // The third row stands still with the latch already set, so nothing opens. The fourth moves at
  // speed 1 and only clears the latch. The fifth shows that reversing at -1 counts as moving, even
  // at the order's own destination. The last has the wrong tag, so a standing traffic car changes
  // nothing.
  for (row r : {row{true, 0, false, false, true, false, true},
                row{true, 0, false, true, false, true, true},
                row{true, 0, true, false, false, false, true},
                row{true, 1, true, false, false, false, false},
                row{true, -1, false, true, false, false, false},
                row{false, 0, false, false, false, false, false}}) {
    // The screens are closed first and the latch set afterwards, so each row starts from its own
    // value of `openmenu` whatever the row before left behind.
    net->CloseScreens();
    net->openmenu = r.openmenu;
    Sklads::EstZakaz = r.order;
    // The destination is the very window the car stands at, which is what the delivery rows need.
    Sklads::zakaz_fn = windows[2];
    Collider* c = r.player ? car : ai;
    Speed(c, r.spe);
    windows[2]->OnTriggerStay(c);
    EXPECT_EQ(offer->gameObject()->activeSelf(), r.offerShown) << r.player << r.spe << r.openmenu << r.order;
    EXPECT_EQ(delivery->gameObject()->activeSelf(), r.deliveryShown) << r.player << r.spe << r.openmenu << r.order;
    EXPECT_EQ(net->openmenu, r.openmenuAfter) << r.player << r.spe << r.openmenu << r.order;
  }
}

// Leaving does not check the tag, unlike standing: a traffic car driving off closes the screen and
// clears `openmenu` although the player's car has not moved. That cleared flag is what lets the
// next stay open the screen again. The equal price shows that the window kept its offer instead of
// drawing a new one.
TEST_F(CargoTest, AnyColliderLeavingClosesAndStandingAgainReopensTheSameOffer) {
  Build();
  Speed(car, 0);
  windows[0]->OnTriggerStay(car);
  ASSERT_TRUE(offer->gameObject()->activeSelf());
  const std::string price = Shown("OpenSkladMenu/textcost");
  BoxCollider* ai = Car("traffic", "AI");
  windows[0]->OnTriggerExit(ai);
  EXPECT_FALSE(offer->gameObject()->activeSelf());
  EXPECT_FALSE(net->openmenu);
  windows[0]->OnTriggerStay(car);
  EXPECT_TRUE(offer->gameObject()->activeSelf());
  EXPECT_EQ(Shown("OpenSkladMenu/textcost"), price);
}

TEST_F(CargoTest, TheOfferScreenShowsAndValuesTheOffer) {
  Build();
  Sklad& at = *windows[0];
  // The random offer is replaced by a fixed one, so that the texts and the price below can be
  // worked out by hand.
  at.myzakaz = {windows[2], 7, 3100};
  selected_car::numbcar = 2;
  Speed(car, 0);
  at.OnTriggerStay(car);
  // The two windows are 300 and 400 apart on the ground axes, so the distance is the square root
  // of 90000 + 160000, which is 500.
  float d = glm::distance(Vec3(0), Vec3(300, 0, 400));
  EXPECT_EQ(Shown("OpenSkladMenu/textopen"), "Maintown  Point №1  Window №1");
  EXPECT_EQ(Shown("OpenSkladMenu/textfinish"), "Intercity  Point №2  Window №1");
  EXPECT_EQ(Shown("OpenSkladMenu/textdistan"), "500 m");
  EXPECT_EQ(Shown("OpenSkladMenu/texttype"), "Glass");
  EXPECT_EQ(Shown("OpenSkladMenu/textdamage"), "100%");
  EXPECT_EQ(Shown("OpenSkladMenu/textves"), "3100kg");
  // The 51 comes from the damage, 100 / 2 + 1, and the 2 from the weight, 3100 / 3000 + 1, both in
  // whole numbers.
  EXPECT_EQ(Shown("OpenSkladMenu/textcost"), "10200$");  // 500 x 51 x 2 / 5
  EXPECT_FLOAT_EQ(offer->zakaz_distan, d);
  EXPECT_EQ(offer->zakaz_cost, 10200);
}

// Follows one order from offer to payment and repeats both button calls. Each repeat must leave
// the order and the money as they were, because the buttons act on shared static state that a
// second press could otherwise change again.
TEST_F(CargoTest, AcceptingAndDeliveringTwiceChangeThingsOnce) {
  Build();
  Money::klvmoney = 1000.5f;
  Sklad& start = *windows[0];
  start.myzakaz = {windows[3], 2, 800};
  Speed(car, 0);
  start.OnTriggerStay(car);
  offer->AccessZakaz();
  ASSERT_TRUE(Sklads::EstZakaz);
  EXPECT_EQ(Sklads::zakaz_fn.get(), windows[3]);
  EXPECT_FALSE(offer->gameObject()->activeSelf());
  EXPECT_TRUE(net->openmenu) << "stays set until the car moves";
  // Accepting switches off every window but the destination, so the player cannot pick up a second
  // order on the way.
  EXPECT_EQ(WindowsOn(), 1);
  EXPECT_TRUE(windows[3]->gameObject()->activeSelf());
  EXPECT_EQ(gps->targetrealpos, windows[3]->transform().position());
  EXPECT_EQ(gps->arrpointofway.size(), 4u);
  auto lines = FileLines();
  ASSERT_GE(lines.size(), 18u);
  EXPECT_EQ(lines[8], "True");
  // These four lines hold the start point, start window, destination point and destination window.
  // The order runs from point 1 window 1 to point 3 window 1.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 9, lines.begin() + 13), (std::vector<std::string>{"1", "1", "3", "1"}));
  const int32_t cost = Sklads::zakaz_cost;
  EXPECT_EQ(lines[17], std::to_string(cost));

  // A second accept (another shown offer) changes nothing.
  offer->zakaz_fn = windows[2];
  offer->AccessZakaz();
  EXPECT_EQ(Sklads::zakaz_fn.get(), windows[3]);

  // Deliver at the destination: paid once, saved, all windows on, no route left.
  net->openmenu = false;
  // With `openmenu` cleared, as a moving car would have done, this stay can open the delivery
  // screen. Still set from the accepted offer, it would block it.
  windows[3]->OnTriggerStay(car);
  ASSERT_TRUE(delivery->gameObject()->activeSelf());
  EXPECT_EQ(Shown("EndZakazMenu/textopen"), "Secondtown  Point №3  Window №1");
  EXPECT_EQ(Shown("EndZakazMenu/textstart"), "Secondtown  Point №3  Window №1");
  EXPECT_EQ(Shown("EndZakazMenu/texttype"), "Dishes");
  EXPECT_EQ(Shown("EndZakazMenu/textdamage"), "70%");
  delivery->EndZakaz();
  EXPECT_FALSE(Sklads::EstZakaz);
  EXPECT_FLOAT_EQ(Money::klvmoney, 1000.5f + static_cast<float>(cost));
  EXPECT_EQ(WindowsOn(), 4);
  // Without an order the target is parked at 1000000 on each axis and the drawn route is emptied,
  // so the map has nothing left to lead to.
  EXPECT_EQ(gps->targetrealpos, Vec3(1000000));
  EXPECT_TRUE(gps->arrgpsway.empty());
  EXPECT_FALSE(delivery->gameObject()->activeSelf());
  lines = FileLines();
  EXPECT_EQ(lines[8], "False");
  EXPECT_EQ(lines[11], "3") << "the last order's lines stay";
  EXPECT_EQ(lines[7], text::FormatFloat(1000.5f + static_cast<float>(cost)));

  // The screen is forced back on to press the button again. With no order in force the call pays
  // nothing, but it still has to hide the screen.
  delivery->gameObject()->SetActive(true);
  delivery->EndZakaz();
  EXPECT_FLOAT_EQ(Money::klvmoney, 1000.5f + static_cast<float>(cost));
  EXPECT_FALSE(delivery->gameObject()->activeSelf());
  // The screen stays closed while the car stands: the new offer waits for it to move.
  windows[3]->OnTriggerStay(car);
  EXPECT_FALSE(offer->gameObject()->activeSelf());
  // The stay at speed 2 clears `openmenu`, and only then does the stay at speed 0 open the new
  // offer.
  Speed(car, 2);
  windows[3]->OnTriggerStay(car);
  Speed(car, 0);
  windows[3]->OnTriggerStay(car);
  EXPECT_TRUE(offer->gameObject()->activeSelf());
}

// Opening the delivery screen also draws a new offer for the window the car stands at. The texts
// must come from the order's static values and not from that offer, so they stay the same over
// three openings while `myzakaz` changes.
TEST_F(CargoTest, TheDeliveryScreenShowsTheSameOrderButDrawsTheWindowsOfferAnew) {
  Build();
  Sklads::EstZakaz = true;
  Sklads::zakaz_st = windows[0], Sklads::zakaz_fn = windows[2];
  Sklads::zakaz_type = 4, Sklads::zakaz_ves = 321, Sklads::zakaz_distan = 999.9f, Sklads::zakaz_cost = 1598;
  Speed(car, 0);
  std::vector<int32_t> weights;
  for (int k = 0; k < 3; ++k) {
    windows[2]->OnTriggerStay(car);
    EXPECT_EQ(Shown("EndZakazMenu/textdistan"), "999 m");
    EXPECT_EQ(Shown("EndZakazMenu/textves"), "321kg");
    EXPECT_EQ(Shown("EndZakazMenu/textcost"), "1598$");
    weights.push_back(windows[2]->myzakaz.ves);
    // Leaving clears `openmenu`; without it the next round would open nothing and draw no new
    // offer.
    windows[2]->OnTriggerExit(car);
  }
  // Two random weights may happen to be equal, so a single change among the three draws is enough.
  EXPECT_TRUE(weights[0] != weights[1] || weights[1] != weights[2]);
}

// The saved values must be in place before Build, which restores the order as the world starts.
// The windows are found again by point and window number: point 2 window 1 is `windows[2]`, and
// point 1 window 2 is `windows[1]`. The cost of 777 is taken as saved and not worked out anew.
TEST_F(CargoTest, ASavedOrderIsRestoredWithOnlyItsDestinationOn) {
  save_progress::EstZakaz = true;
  save_progress::zakaz_st_punkt = 2, save_progress::zakaz_st_okno = 1;
  save_progress::zakaz_fn_punkt = 1, save_progress::zakaz_fn_okno = 2;
  save_progress::zakaz_type = 9, save_progress::zakaz_ves = 1200, save_progress::zakaz_cost = 777;
  save_progress::zakaz_distan = 500, save_progress::zakaz_damage = 35;
  Build();
  EXPECT_TRUE(Sklads::EstZakaz);
  EXPECT_EQ(Sklads::zakaz_st.get(), windows[2]);
  EXPECT_EQ(Sklads::zakaz_fn.get(), windows[1]);
  EXPECT_EQ(Sklads::zakaz_cost, 777);
  EXPECT_EQ(WindowsOn(), 1);
  EXPECT_EQ(gps->targetrealpos, windows[1]->transform().position());
  ASSERT_FALSE(gps->arrpointofway.empty());
  // The route is refreshed half a second after the start, then every 5 s.
  net->updatetimermimimap = 4.5f;
  // Emptying the points makes the next refresh visible, since only a new route search fills them
  // again.
  gps->arrpointofway.clear();
  // The timer starts at 4.5 s of its 5 s. After 29 frames of 1/60 s it has gained about 0.48 s and
  // is still short; three more bring it to about 0.53 s, past the limit.
  for (int k = 0; k < 29; ++k) Frame();
  EXPECT_TRUE(gps->arrpointofway.empty());
  for (int k = 0; k < 3; ++k) Frame();
  EXPECT_FALSE(gps->arrpointofway.empty());
}

TEST_F(CargoTest, ASavedOrderThatDoesNotFitStartsWithoutOne) {
  struct row {
    int32_t fnPunkt, type, ves;
  };
  // Each row breaks one thing: a destination point that does not exist, a type just above and just
  // below the range 0 to 9, and a negative weight.
  for (row r : {row{9, 1, 500}, row{1, 10, 500}, row{1, -1, 500}, row{1, 2, -40}}) {
    // The order and the saved progress are static and outlive a world, so each row clears the
    // engine, the fixture's lists and the order before it builds again.
    Engine::ResetForTests();
    windows.clear(), nodes.clear(), texts.clear();
    Sklads::ResetStatics();
    save_progress::EstZakaz = true;
    save_progress::zakaz_st_punkt = 2, save_progress::zakaz_st_okno = 1;
    save_progress::zakaz_fn_punkt = r.fnPunkt, save_progress::zakaz_fn_okno = 1;
    save_progress::zakaz_type = r.type, save_progress::zakaz_ves = r.ves;
    LogCapture log;
    Build();
    EXPECT_FALSE(Sklads::EstZakaz) << r.fnPunkt << " " << r.type << " " << r.ves;
    EXPECT_EQ(WindowsOn(), 4);
    ASSERT_EQ(Mentions(log, "does not fit this town"), 1);
    EXPECT_EQ(1, Mentions(log, "destination point " + std::to_string(r.fnPunkt) + " window 1, cargo " +
                             std::to_string(r.type) + ", weight " + std::to_string(r.ves)));
    // The next save writes no order and keeps the order's lines.
    save_progress::Save();
    auto file = FileLines();
    ASSERT_GE(file.size(), 17u);
    EXPECT_EQ(file[8], "False");
    EXPECT_EQ(file[11], std::to_string(r.fnPunkt));
    EXPECT_EQ(file[16], std::to_string(r.ves));
  }
}

// A tenth of the cargo's weight is added to the car's own mass: 210 + 149.9 = 359.9 for car 0, 120
// + 74.9 = 194.9 for car 1 and 350 + 449.9 = 799.9 for car 2. The last row drops the order and
// expects exactly 350 again, so the mass must be set from the base each frame and not added up.
TEST_F(CargoTest, TheCargoWeighsOnEveryCar) {
  Build();
  GameObject* body = car->gameObject();
  auto* rb = body->AddComponent<Rigidbody>();
  auto* g = body->AddComponent<Gruz>();
  Frame();
  ASSERT_EQ(g->carRigidbody.get(), rb);
  struct row {
    int32_t car;
    bool order;
    int32_t ves;
    float mass;
  };
  for (row r : {row{0, false, 1499, 210}, row{0, true, 1499, 359.9f}, row{1, true, 749, 194.9f}, row{2, true, 4499, 799.9f},
                row{2, false, 4499, 350}}) {
    selected_car::numbcar = r.car;
    Sklads::EstZakaz = r.order;
    Sklads::zakaz_ves = r.ves;
    Frame();
    EXPECT_FLOAT_EQ(rb->mass, r.mass) << "car " << r.car;
    EXPECT_FLOAT_EQ(g->massgruz, r.order ? static_cast<float>(r.ves) : 0.0f);
  }
}

// Ready or not as the test says, counting the advertisements shown.
class TestAds : public NullAdProvider {
 public:
  // Both pointers lead to variables of the test. It can change the readiness while the game runs
  // and read the count, although Ads owns the provider. The variables must outlive any use of it.
  TestAds(const bool* ready, int* shows) : ready_(ready), shows_(shows) {}
  bool IsReady(AdKind kind) const override { return *ready_ && kind == AdKind::Interstitial; }
  bool Show(AdKind) override { return ++*shows_, true; }

 private:
  const bool* ready_;
  int* shows_;
};

// Whether a pause starts is decided at delivery, and whether an advertisement is shown is decided
// later, when the wait is over. The second row loses its advertisement in between, so it sits out
// the full three seconds with nothing shown.
TEST_F(CargoTest, TheAdvertisementPauseFreezesTheGameOnlyWhenOneIsDue) {
  struct row {
    bool readyAtDelivery, readyLater;
    int frozenFrames, shows;
  };
  // Frames of 1/60 s: two seconds of "WAIT..." before the advertisement is shown, or the full
  // three when none is ready any more; none at all when none was due.
  for (row r : {row{true, true, 121, 1}, row{true, false, 180, 0}, row{false, false, 0, 0}}) {
    Engine::ResetForTests();
    windows.clear(), nodes.clear(), texts.clear();
    Time::SetScale(1);
    bool ready = r.readyAtDelivery;
    int shows = 0;
    Ads::SetProvider(std::make_unique<TestAds>(&ready, &shows));
    Build();
    Sklads::EstZakaz = true;
    Sklads::zakaz_st = windows[0], Sklads::zakaz_fn = windows[2];
    net->EndZakaz();
    EXPECT_EQ(net->loadAdInGame, r.readyAtDelivery);
    ready = r.readyLater;
    int frozen = 0;
    bool audioPaused = false;
    // 300 frames are five seconds, well past the longest pause of 180 frames, so the checks after
    // the loop see the game after it has resumed. The pause ends although the time scale is 0, so
    // its countdown cannot run on scaled time.
    for (int k = 0; k < 300; ++k) {
      Frame();
      frozen += Time::Scale() == 0 ? 1 : 0;
      audioPaused = audioPaused || AudioListener::pause();
    }
    EXPECT_NEAR(frozen, r.frozenFrames, 1) << r.readyAtDelivery << r.readyLater;
    EXPECT_EQ(shows, r.shows);
    EXPECT_EQ(audioPaused, r.readyAtDelivery);
    EXPECT_FALSE(net->loadAdInGame);
    EXPECT_EQ(Time::Scale(), 1);
    EXPECT_FALSE(AudioListener::pause());
  }
}

}  // namespace
}  // namespace rh::game::testing
