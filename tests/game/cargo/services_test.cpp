// Fuel station and repair shop panels, refuelling and repairing for money, the glowing markers.
#include <gtest/gtest.h>

#include "cargo_fixture.h"
#include "game/cargo/sto.h"
#include "game/cargo/sto_button.h"
#include "game/cargo/trigger_light.h"
#include "game/cargo/zapravka.h"
#include "game/cargo/zapravka_button.h"
#include "game/vehicle/crush.h"
#include "game/vehicle/engine.h"
#include "runtime/render/material.h"

namespace rh::game::testing {
namespace {

// Runs the same checks for both kinds of zone, which share the members `Buttons` and `PlayerCar`.
// The panel starts hidden, and each row sets its state before the stay. The two traffic rows start
// from opposite states to show that other cars neither open nor close it.
template <class Zone, class Button>
void PanelFollowsTheStandingPlayer(CargoTest& t, BoxCollider* player, BoxCollider* traffic) {
  GameObject* zone = GameObject::Create("zone");
  auto* z = zone->AddComponent<Zone>();
  GameObject* panel = GameObject::Create("panel");
  auto* button = panel->AddComponent<Button>();
  panel->SetActive(false);
  z->Buttons = panel;
  struct row {
    bool player;
    int32_t spe;
    bool shownBefore, shownAfter;
  };
  for (row r : {row{true, 0, false, true}, row{true, 3, true, false}, row{true, -1, true, false},
                row{false, 0, false, false}, row{false, 4, true, true}}) {
    panel->SetActive(r.shownBefore);
    BoxCollider* c = r.player ? player : traffic;
    t.Speed(c, r.spe);
    z->OnTriggerStay(c);
    EXPECT_EQ(panel->activeSelf(), r.shownAfter) << r.player << " " << r.spe;
  }
  // A standing stay also hands the player's car to the button, which needs it to know which car to
  // serve.
  t.Speed(player, 0);
  z->OnTriggerStay(player);
  EXPECT_EQ(button->PlayerCar.get(), player->gameObject());
  z->OnTriggerExit(traffic);
  EXPECT_TRUE(panel->activeSelf()) << "only the player's car leaving hides it";
  z->OnTriggerExit(player);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(CargoTest, PanelsShowWhileThePlayersCarStandsInTheZone) {
  Build();
  BoxCollider* ai = Car("traffic", "AI");
  PanelFollowsTheStandingPlayer<Zapravka, ZapravkaButton>(*this, car, ai);
  PanelFollowsTheStandingPlayer<STO, STOButton>(*this, car, ai);
}

// The same button call switches refuelling on and off by turning the flag of the car it was given.
TEST_F(CargoTest, TheFuelButtonStartsAndStopsRefuelling) {
  GameObject* body = GameObject::Create("car");
  auto* e = body->AddComponent<engine>();
  e->SetEnabled(false);  // only its refuelling flag is used here
  ZapravkaButton b;
  b.ZapravlBenz();  // no car yet: nothing
  b.PlayerCar = body;
  b.ZapravlBenz();
  EXPECT_TRUE(e->zapravl);
  b.ZapravlBenz();
  EXPECT_FALSE(e->zapravl);
}

// The cost is (100 - hp) x 100, fractions included: 37 points leave 63 to repair, so 10000 - 6300
// = 3700, and 99.5 points cost 50. The balance is not checked first, so it may fall below zero.
TEST_F(CargoTest, RepairsCostAHundredDollarsAPointEvenIntoDebt) {
  struct row {
    float hp, money, after;
  };
  for (row r : {row{37, 10000, 3700}, row{0, 5000, -5000}, row{100, 20, 20}, row{99.5f, 0, -50}}) {
    GameObject* body = GameObject::Create("car");
    auto* c = body->AddComponent<crush>();
    c->hp = r.hp;
    STOButton b;
    b.PlayerCar = body;
    Money::klvmoney = r.money;
    b.STOwork();
    EXPECT_EQ(c->hp, 100);
    EXPECT_FLOAT_EQ(Money::klvmoney, r.after) << r.hp;
  }
}

// Brightness moves by the time step in the direction of `updown`, is held between 0 and 1, and
// turns round at either end. From 0.75 a step of 0.5 would reach 1.25, so it stops at 1 and the
// direction becomes -1.
TEST(TriggerLight, FadesUpAndDownAndSetsTheMaterial) {
  trigger_light l;
  struct row {
    float dt, bright;
    int32_t updown;
  };
  for (row r : {row{0.25f, 0.25f, 1}, row{0.5f, 0.75f, 1}, row{0.5f, 1, -1}, row{0.3f, 0.7f, -1}, row{1, 0, 1}, row{0.1f, 0.1f, 1}}) {
    l.Step(r.dt);
    EXPECT_NEAR(l.bright, r.bright, 1e-5);
    EXPECT_EQ(l.updown, r.updown);
  }
  auto m = std::make_shared<Material>();
  l.Mat = m;
  l.Col = Color(1, 0.85f, 0.1f, 0.35f);
  l.Speed = 2;
  l.bright = 0.2f;
  l.updown = 1;
  // A frame of zero length makes the time step 0, so Update writes the brightness unchanged. The
  // alpha must then be 0.2 from `bright` and not the 0.35 of `Col`.
  Engine::RunFrame(0);
  l.Update();
  EXPECT_NEAR(m->color().a, 0.2f, 1e-5) << "no time passed";
  EXPECT_NEAR(m->color().g, 0.85f, 1e-5);
}

}  // namespace
}  // namespace rh::game::testing
