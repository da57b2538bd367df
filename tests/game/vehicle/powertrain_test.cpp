// The powertrain's rules: torque curve, both gearboxes, shift pause, engine speed, steering,
// brakes and lamps, fuel, refuelling, mirrors and the cab texts.
#include <gtest/gtest.h>

#include "game/vehicle/powertrain.h"

namespace rh::game {
namespace {

// A car with the default tuning, five forward gears, engine running in neutral.
powertrain Running() {
  // The gear number is the index into gearRatio: 0 is reverse, 1 is neutral with ratio 0, and 2 is
  // first gear. Gear numbers in these tests are therefore one above what the cab shows. EngStart
  // takes the car's health and refuses at 0, hence the 100.
  powertrain p;
  p.gearRatio = {3, 0, 3, 2, 1.4f, 1.1f, 0.9f};
  p.ResetForStart();
  p.EngStart(100);
  return p;
}

TEST(TorqueCurve, DefaultCurveWithoutGearFactor) {
  powertrain p;
  p.gearRatio = {3, 0, 3};
  p.gear = 1;  // neutral: ratio 0, so the factor (0 * 1 + 1) leaves the curve alone
  struct row {
    float rpm, multiplier;
  };
  // Between curve points the value is interpolated: from 0.3 at 0 rpm to 1 at 4000, so 1000 rpm
  // gives 0.3 + 0.7 * 0.25 = 0.475. It crosses zero at 5500 and is negative above that. Below 0
  // rpm and from 10000 up no stretch of the curve applies and the result is 0.
  for (row r : {row{-1, 0}, {0, 0.3f}, {1000, 0.475f}, {4000, 1}, {4250, 1}, {4499, 1},
                {5000, 0.5f}, {5500, 0}, {6000, -0.5f}, {6500, -1}, {9999, -1}, {10000, 0},
                {20000, 0}})
    EXPECT_NEAR(p.GetMomentFromRPM(r.rpm), r.multiplier, 1e-4) << "rpm " << r.rpm;
}

TEST(TorqueCurve, GearFactorAndShortCurves) {
  powertrain p;
  p.gearRatio = {3, 0, 3};
  p.mainPairValue = 2;
  p.gear = 2;
  // The curve gives 1 at 4000 rpm, and the gear factor is ratio 3 times main pair 2 plus 1, so the
  // result is 7.
  EXPECT_NEAR(p.GetMomentFromRPM(4000), 1 * (3 * 2 + 1), 1e-4);
  EXPECT_NEAR(p.ratioRPM, 0, 1e-6);
  // A single point leaves nothing to interpolate between, so even its own rpm gives 0, the same as
  // an empty curve.
  p.engineTorqueMultiplierOnRPM = {{1000, 1}};
  EXPECT_EQ(p.GetMomentFromRPM(1000), 0);
  p.engineTorqueMultiplierOnRPM.clear();
  EXPECT_EQ(p.GetMomentFromRPM(1000), 0);
}

TEST(AutomaticGearbox, ChoosesGearByPedalAndSpeed) {
  struct row {
    const char* what;
    int32_t gear;
    float Ver;
    bool Sp;
    float srspd;
    int32_t realsp;
    float obor1;
    int32_t expect;
  };
  // gearRatio {3, 0, 3, 2, 1.4, 1.1, 0.9}: upshift from 1st needs v > 3500*0.9/(3*45) = 23.3.
  const row rows[] = {
      {"throttle at rest selects first", 1, 1, false, 0, 0, 1000, 2},
      {"handbrake keeps neutral", 1, 1, true, 0, 0, 1000, 1},
      {"brake at rest selects reverse", 1, -1, false, 0, 0, 1000, 0},
      {"brake while wheels still roll forward", 1, -1, false, 1.2f, 0, 1000, 1},
      {"reverse, standing, no input", 0, 0, false, 0, 0, 1000, 1},
      {"reverse, rolling forward and standing", 0, 0, false, 1.5f, 0, 1000, 2},
      {"reverse held", 0, -1, false, -3, -3, 1500, 0},
      {"first, stopped, throttle released", 2, 0, false, 0, 0, 1000, 1},
      {"first, stopped, braking", 2, -1, false, 0, 0, 1000, 1},
      {"first, stopped, throttle", 2, 1, false, 0, 0, 1000, 2},
      {"upshift", 2, 1, false, 25, 25, 3600, 3},
      {"spinning wheels do not shift up", 2, 1, false, 40, 10, 3600, 2},
      {"rpm not yet high enough", 2, 1, false, 25, 25, 3400, 2},
      {"top gear stays", 6, 1, false, 130, 130, 5000, 6},
      {"downshift", 4, 0, false, 25, 25, 1700, 3},
      {"no downshift below first", 2, 0, false, 5, 5, 1100, 2},
  };
  // An upshift needs three things at once: enough shown rpm (3600 shifts, 3400 does not), enough
  // wheel speed srspd, and a realsp that keeps up with it (25 and 25 shift, 40 and 10 do not). The
  // car is built anew for each row, so no gear or shift pause carries over.
  for (const row& r : rows) {
    powertrain p = Running();
    p.gear = r.gear;
    p.Ver = r.Ver;
    p.Sp = r.Sp;
    p.srspd = r.srspd;
    p.realsp = r.realsp;
    p.obor1 = r.obor1;
    p.ChooseGear(false, false);
    EXPECT_EQ(p.gear, r.expect) << r.what;
  }
}

TEST(ManualGearbox, KeysStepWithinTheBox) {
  powertrain p = Running();
  p.autogear = false;
  p.gear = 6;
  p.ChooseGear(true, false);
  EXPECT_EQ(p.gear, 6);
  // With both keys down in top gear, the step up has no room and the step down still happens,
  // giving 5.
  p.ChooseGear(true, true);
  EXPECT_EQ(p.gear, 5);
  p.gear = 0;
  p.ChooseGear(false, true);
  EXPECT_EQ(p.gear, 0);
  p.ChooseGear(true, false);
  EXPECT_EQ(p.gear, 1);
  p.Ver = 1;  // the pedal never shifts a manual box
  p.ChooseGear(false, false);
  EXPECT_EQ(p.gear, 1);
}

TEST(ShiftPause, ForwardShiftCutsTorqueForHalfASecond) {
  powertrain p = Running();
  powertrain_frame in;
  in.V = 1;
  in.spe = 10;
  p.srspd = 10;
  p.nbsprivwhs = 0;
  const float dt = 0.02f;
  p.Frame(in, dt, nullptr);  // out of neutral: no pause
  EXPECT_EQ(p.gear, 2);
  EXPECT_FALSE(p.perekl);
  EXPECT_GT(p.mottorq, 0);
  // This shift between forward gears starts the pause. The automatic box is switched off right
  // after it, as another shift inside the loop would disturb the count.
  p.GearUp();
  p.autogear = false;  // hold the gear still
  int withoutTorque = 0;
  float quietVolume = 0;
  // 40 frames are 0.8 s, long enough to see the torque come back after the 0.5 s pause and the
  // volume rise from about 0.3 to 0.5 of zvukaccel.
  for (int i = 0; i < 40; ++i) {
    p.Frame(in, dt, nullptr);
    if (p.mottorq == 0) ++withoutTorque;
    if (i == 0) quietVolume = p.volume;
  }
  EXPECT_NEAR(withoutTorque, 25, 1);  // 0.5 s of 0.02 s frames
  EXPECT_NEAR(quietVolume, p.zvukaccel * 0.3f, 0.05f);
  EXPECT_NEAR(p.volume, p.zvukaccel * 0.5f, 1e-4);
}

TEST(EngineSpeed, NeutralRevsUpAndFallsBackToIdle) {
  powertrain p = Running();
  p.autogear = false;
  powertrain_frame in;
  in.V = 1;
  in.spe = 1;  // rolling: no standstill brake
  const float dt = 0.02f;
  p.Frame(in, dt, nullptr);
  EXPECT_NEAR(p.obor, 1000 + 110, 1e-3);  // 5500 rpm per second
  // Climbing from 1000 to 5500 at 110 a frame takes about 41 frames, so 60 reach the limit. The
  // speed may overshoot by less than one step, which is the upper bound checked below.
  for (int i = 0; i < 60; ++i) p.Frame(in, dt, nullptr);
  EXPECT_GE(p.obor, 5500);
  EXPECT_LT(p.obor, 5500 + 110);
  in.V = 0;
  float before = p.obor;
  p.Frame(in, dt, nullptr);
  EXPECT_NEAR(p.obor, before - 80, 1e-3);  // 4000 rpm per second
  // Falling about 4500 rpm at 80 a frame takes under 60 frames. The rest show that it hovers at
  // idle, at most one 110 rpm step above 1000.
  for (int i = 0; i < 100; ++i) p.Frame(in, dt, nullptr);
  EXPECT_GE(p.obor, 1000);
  EXPECT_LT(p.obor, 1000 + 110);
}

TEST(EngineSpeed, ShownRpmFollowsAtLimitedRateAndDropsWhenStopped) {
  powertrain p = Running();
  p.gear = 2;
  // Matching lastgear to gear keeps this step from being taken for a gear change.
  p.lastgear = 2;
  p.srspd = 40;  // obor = 40 * 3 * 45 = 5400
  p.Ver = 1;
  p.RunEngine(0.1f);
  EXPECT_NEAR(p.obor, 5400, 1e-2);
  // The engine speed jumps to 5400 at once, but the shown one moves at most 4000 rpm per second,
  // 400 in this step. After the engine stops it falls back by the same 400.
  EXPECT_NEAR(p.obor1, 1000 + 400, 1e-3);
  p.engwork = false;
  p.RunEngine(0.1f);
  EXPECT_EQ(p.obor, 0);
  EXPECT_EQ(p.mottorq, 0);
  EXPECT_NEAR(p.obor1, 1000, 1e-3);
}

TEST(EngineSpeed, ReverseTorqueSignByGearbox) {
  for (bool automatic : {true, false}) {
    powertrain p = Running();
    p.autogear = automatic;
    p.gear = p.lastgear = 0;
    // An automatic car is driven backwards with the brake pedal and a manual one with the
    // throttle. Both must give negative torque, while the engine speed stays positive at 10 * 3 *
    // 45 = 1350.
    p.Ver = automatic ? -1 : 1;
    p.srspd = -10;
    p.RunEngine(0.02f);
    EXPECT_LT(p.mottorq, 0) << automatic;
    EXPECT_NEAR(p.obor, 10 * 3 * 45, 1e-2);
  }
}

TEST(Steering, RatesReturnAndClamp) {
  struct row {
    const char* what;
    float start, Hor, speed;
    int32_t rulen;
    float expect;
  };
  const float dt = 0.1f;
  const row rows[] = {
      {"hands at standstill", 0, 1, 0, 0, 2},                  // 20 deg/s
      {"least rate against the return", 30, 1, 20, 0, 30.75f},  // f = 20 - 30 < 7.5
      {"least rate to the left", -30, -1, 20, 0, -30.75f},
      {"return toward straight", 20, 0, 10, 0, 19},            // f = -0.05 * 20 * 10
      {"no return at standstill", 20, 0, 0, 0, 20},
      {"clamped at the lock", 44.5f, 1, 0, 0, 45},
      {"tilt steers directly", 0, 0.5f, 30, 1, 22.5f},
  };
  // The steering rate is 20 degrees per second at full input, less a pull to the centre that grows
  // with angle and speed. At 30 degrees and speed 20 the pull is 0.05 * 30 * 20 = 30, which would
  // leave -10, so the least rate of 7.5 applies and 0.1 s adds 0.75. With rulen 1 the angle is set
  // directly, 0.5 * 45 = 22.5.
  for (const row& r : rows) {
    powertrain p;
    p.strangl = r.start;
    p.Hor = r.Hor;
    p.Steer(r.speed, r.rulen, dt);
    EXPECT_NEAR(p.strangl, r.expect, 1e-4) << r.what;
  }
}

TEST(BrakesAndLamps, AutomaticPedalWorksLikeAnAutomaticCar) {
  struct row {
    const char* what;
    bool automatic;
    int32_t gear;
    float Ver, srspd;
    int32_t realsp;
    bool stop, zad;
    int32_t brake;
  };
  const row rows[] = {
      {"standing, no input: held", true, 1, 0, 0, 0, true, false, 1},
      {"braking while moving forward", true, 2, -1, 10, 10, true, false, 1},
      {"driving forward", true, 2, 1, 10, 10, false, false, 0},
      {"throttle while rolling back in reverse (reverse lamps kept)", true, 0, 1, -3, -3, true, false, 1},
      {"reversing", true, 0, -1, -3, -3, false, true, 0},
      {"reverse, pressing forward while moving", true, 0, 1, 0, -1, true, true, 1},
      {"manual: brake pedal", false, 3, -1, 10, 10, true, false, 1},
      {"manual: reverse gear lamps", false, 0, 1, -3, -3, false, true, 0},
      {"manual: standing, no input", false, 2, 0, 0, 0, true, false, 1},
  };
  for (const row& r : rows) {
    // A new powertrain has its reverse lamps off. This matters for the row where they are kept:
    // Light leaves zadsign as it was, so false there is the starting value.
    powertrain p;
    p.autogear = r.automatic;
    p.gear = r.gear;
    p.Ver = r.Ver;
    p.srspd = r.srspd;
    p.realsp = r.realsp;
    p.Light();
    EXPECT_EQ(p.stopsign, r.stop) << r.what;
    EXPECT_EQ(p.zadsign, r.zad) << r.what;
    EXPECT_EQ(p.Brakeonoff, r.brake) << r.what;
  }
}

TEST(BrakesAndLamps, ServiceBrakeStartsAtHalfAndGrowsToFull) {
  powertrain p;
  p.brk = 40;
  p.Brakeonoff = 1;
  // A non-zero torque beforehand shows that braking cuts the drive.
  p.mottorq = 99;
  p.ServiceBrake(0.1f);
  EXPECT_NEAR(p.brktorq, 25, 1e-4);  // 20, then + 50 * 0.1
  EXPECT_EQ(p.mottorq, 0);
  for (int i = 0; i < 10; ++i) {
    p.ServiceBrake(0.1f);
    EXPECT_LE(p.brktorq, 40 + 5) << "held at the full torque, one step of growth at most";
  }
  EXPECT_GE(p.brktorq, 40);
  p.Brakeonoff = 0;
  // Release drops the torque to 0 in one step, with no fade.
  p.ServiceBrake(0.1f);
  EXPECT_EQ(p.brktorq, 0);
}

TEST(Fuel, BurnsWithShownRpmAndStopsTheEngineWhenDry) {
  powertrain p = Running();
  p.kolvobnz = 10;
  p.obor1 = 1000;
  p.BurnFuel(1);
  EXPECT_NEAR(p.kolvobnz, 10 - 0.017f, 1e-5);
  // Less fuel than one second of idling uses (0.017), so the tank must stop at exactly 0 and not
  // go negative.
  p.kolvobnz = 0.001f;
  p.BurnFuel(1);
  EXPECT_EQ(p.kolvobnz, 0);
  EXPECT_FALSE(p.engwork);
  p.EngStart(100);
  EXPECT_FALSE(p.engwork);
  p.kolvobnz = 5;
  p.EngStart(0);
  EXPECT_FALSE(p.engwork) << "no start without health";
  p.EngStart(100);
  EXPECT_TRUE(p.engwork);
}

TEST(Fuel, RefuelsStandingUntilFullAndStopsForGoodWhenMoving) {
  powertrain p;
  p.maxbnz = 70;
  p.kolvobnz = 68;
  p.zapravl = true;
  float money = 1000;
  // The pump gives 3 litres a second at 50 each: half a second adds 1.5 litres for 75.
  p.Refuel(0.5f, &money, 3, 50);
  EXPECT_NEAR(p.kolvobnz, 69.5f, 1e-4);
  EXPECT_NEAR(money, 1000 - 75, 1e-3);
  // The frame that reaches the full tank adds only the half litre left, is charged for that
  // alone and stops refuelling at once.
  p.Refuel(0.5f, &money, 3, 50);
  EXPECT_EQ(p.kolvobnz, 70);
  EXPECT_NEAR(money, 1000 - 75 - 25, 1e-3);
  EXPECT_FALSE(p.zapravl);
  p.Refuel(0.5f, &money, 3, 50);
  EXPECT_NEAR(money, 900, 1e-3);
  p.kolvobnz = 20;
  p.zapravl = true;
  // Any movement clears zapravl, so standing still again does not resume the filling; it has to be
  // set anew.
  p.realsp = 1;
  p.Refuel(0.5f, &money, 3, 50);
  p.realsp = 0;
  p.Refuel(0.5f, &money, 3, 50);
  EXPECT_EQ(p.kolvobnz, 20);
  EXPECT_FALSE(p.zapravl);
}

TEST(Mirrors, ByViewLookAndMode) {
  struct row {
    bool gazon;
    int32_t view, look;
    mirror_choice expect;
  };
  const row rows[] = {
      {false, 0, 2, {false, false, true}}, {true, 3, 1, {false, false, true}},
      {false, 2, 2, {false, true, false}}, {false, 2, 0, {true, false, false}},
      {false, 2, 1, {true, false, false}}, {true, 2, 1, {true, false, false}},
      {true, 2, 2, {false, true, false}},  {true, 2, 0, {false, false, true}},
  };
  // Exactly one flag is set in each row. Outside view 2 it is the third, whatever the look. In
  // view 2, look 2 picks the second and the others the first, except that gazon with look 0 goes
  // back to the third.
  for (const row& r : rows)
    EXPECT_EQ(powertrain::MirrorsFor(r.gazon, r.view, r.look), r.expect)
        << r.gazon << " " << r.view << " " << r.look;
}

TEST(CabTexts, GearSpeedRpmFuel) {
  EXPECT_EQ(powertrain::GearText(0), "R");
  EXPECT_EQ(powertrain::GearText(-1), "R");
  EXPECT_EQ(powertrain::GearText(1), "N");
  EXPECT_EQ(powertrain::GearText(2), "1");
  EXPECT_EQ(powertrain::GearText(6), "5");
  EXPECT_EQ(powertrain::SpeedText(-12), "-12 km/h");
  // Rpm is cut to a whole number, while fuel is rounded, so 9.5 shows as 10.
  EXPECT_EQ(powertrain::RpmText(3999.9f), "3999 rpm");
  EXPECT_EQ(powertrain::FuelText(9.4f), "9 liter");
  EXPECT_EQ(powertrain::FuelText(9.5f), "10 liter");
}

TEST(CabView, LookTurnsByItsShareEachFrame) {
  powertrain p;
  p.last_povor_head = 0;
  p.last_povor_head_mnozh = 0.5f;
  // Each call covers the share 0.5 of the way to the target angle, -60 for look 1, 60 for look 2
  // and 0 for straight: 0 to -30, then -30 + 0.5 * 90 = 15, then 7.5.
  p.LookAround(1);
  EXPECT_NEAR(p.last_povor_head, -30, 1e-4);
  p.LookAround(2);
  EXPECT_NEAR(p.last_povor_head, 15, 1e-4);
  p.LookAround(0);
  EXPECT_NEAR(p.last_povor_head, 7.5f, 1e-4);
}

TEST(Frame, IdlingHoldsTheCarAndBurnsIdleFuel) {
  powertrain p = Running();
  p.kolvobnz = 70;
  powertrain_frame in;
  for (int i = 0; i < 3000; ++i) p.Frame(in, 0.02f, nullptr);  // 60 s
  EXPECT_EQ(p.gear, 1);
  EXPECT_TRUE(p.stopsign);
  EXPECT_GT(p.brktorq, 0);
  // Idling burns 0.017 a second, so 60 s use 1.02; the tolerance is 2 percent of that.
  EXPECT_NEAR(70 - p.kolvobnz, 1.02f, 0.0204f);
}

}  // namespace
}  // namespace rh::game
