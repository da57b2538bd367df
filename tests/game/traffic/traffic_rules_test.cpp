// The traffic rules as tables: ring and removal bounds, spawn blocking, target speed, command,
// engine torques and brake lamps, steering, the choice of link, wheels, junction rules, the
// player trigger and the light phases.
#include <gtest/gtest.h>

#include <cmath>

#include "game/traffic/traffic_rules.h"

namespace rh::game::traffic_rules {
namespace {

TEST(TrafficDensity, PoolsAndRingByOptionAndNetworkPlay) {
  struct Row { int bots; bool net; density want; };
  // Network play sets the pool to 0 cars but keeps the ring of 200 to 400. The options 3 and -1
  // share one fallback: no cars and a ring of 50 to 100.
  const Row rows[] = {
      {0, false, {3, 150, 300}}, {1, false, {5, 200, 400}}, {2, false, {8, 200, 400}},
      {3, false, {0, 50, 100}},  {-1, false, {0, 50, 100}}, {1, true, {0, 200, 400}},
      {2, true, {0, 200, 400}},
  };
  for (const Row& r : rows) {
    density d = DensityFor(r.bots, r.net);
    EXPECT_EQ(d.numb, r.want.numb) << r.bots << " net " << r.net;
    EXPECT_EQ(d.distmin, r.want.distmin) << r.bots;
    EXPECT_EQ(d.distmax, r.want.distmax) << r.bots;
  }
}

TEST(TrafficRing, BoundsAreStrict) {
  // Spawn only strictly inside (distmin, distmax); park only strictly beyond distmax.
  struct Row { float d; bool inside, beyond; };
  // At exactly 400 a car is neither inside nor beyond, so no distance can ask for spawning and
  // parking at once.
  const Row rows[] = {{200, false, false}, {200.01f, true, false}, {399.99f, true, false},
                      {400, false, false}, {400.01f, false, true}, {150, false, false}};
  for (const Row& r : rows) {
    EXPECT_EQ(InsideRing(r.d, 200, 400), r.inside) << r.d;
    EXPECT_EQ(BeyondRing(r.d, 400), r.beyond) << r.d;
  }
}

TEST(TrafficRing, SpawnBlocking) {
  const Vec3 ahead(0, 0, 1);
  struct Row { Vec3 offset; bool onRoad, blocked; const char* what; };
  // Offsets are measured along ahead, so a negative z lies behind the spawn point. A parked car
  // blocks within 5 m, while a car on the road also blocks from up to 30 m behind if it is in the
  // same lane; 3.5 m to the side is another lane.
  const Row rows[] = {
      {{0, 0, 4.9f}, false, true, "a parked car of the pool within 5 m"},
      {{0, 0, 5.1f}, false, false, "a parked car just beyond 5 m"},
      {{0, 0, -20}, false, false, "parked cars never come up the lane"},
      {{0, 0, -20}, true, true, "a car 20 m behind in the lane"},
      {{0, 0, -29.9f}, true, true, "a car just inside the 30 m behind"},
      {{0, 0, -31}, true, false, "a car 31 m behind"},
      {{3.5f, 0, -10}, true, false, "a car in the oncoming lane"},
      {{0, 0, 12}, true, false, "a car ahead beyond 5 m"},
  };
  for (const Row& r : rows) EXPECT_EQ(BlocksSpawn(r.offset, ahead, r.onRoad), r.blocked) << r.what;
}

TEST(TrafficDriver, TargetSpeed) {
  struct Row { bool seen; float dist; bool held; float d; float maxspeed; float want; const char* what; };
  // A distance of 999 stands beside a false flag, where it must not matter. A held waypoint allows
  // twice its distance as speed, 20 at 10 m and 10 at 5 m, but 0 when as close as 1.5 m.
  const Row rows[] = {
      {false, 999, false, 30, 60, 60, "free road: the waypoint's limit"},
      {true, 1.9f, false, 30, 60, 0, "obstacle 1.9 m ahead"},
      {true, 4, false, 30, 60, 10, "obstacle 4 m ahead"},
      {false, 999, true, 10, 60, 20, "held waypoint 10 m ahead"},
      {false, 999, true, 1.5f, 60, 0, "held waypoint 1.5 m ahead"},
      {true, 8, true, 5, 60, 10, "the nearer of the two"},
      {true, 20, false, 30, 25, 25, "the limit caps an obstacle far away"},
  };
  // The target is the lowest of three speeds: the obstacle's, the held waypoint's and the limit.
  // With the obstacle at 8 m and the hold at 5 m, the hold's 10 wins.
  for (const Row& r : rows)
    EXPECT_FLOAT_EQ(TargetSpeed(ObstacleSpeed(r.seen, r.dist), HoldSpeed(r.held, r.d), r.maxspeed), r.want) << r.what;
}

TEST(TrafficDriver, CommandAndBrakeLamps) {
  const float mot = 80, brk = 90;
  struct Row { float s; float o; int spe; float vertic; bool stop; bool lamps; const char* what; };
  // Throttle grows with the gap to the target and is full from 10 below: 5 below gives 0.7 * 5 /
  // 10 = 0.35. With a target of 0 the stop flag is set and the command opposes the motion, so
  // rolling back at -2 gives +1.
  const Row rows[] = {
      {0, 60, 0, 0.7f, false, false, "standing, far below: full throttle share"},
      {55, 60, 55, 0.35f, false, false, "5 below: half of it"},
      {64.8f, 60, 65, 0, false, false, "8 % over: coasting, lamps dark"},
      {69, 60, 69, -1e-13f, false, true, "15 % over: lamps lit, no braking force to speak of"},
      {78, 60, 78, -1, false, true, "30 % over: braking, at most full"},
      {73, 60, 73, -1.3f, false, true, "22 % over: proportional"},
      {20, 0, 20, -1, true, true, "target 0 while moving: full brake"},
      {-2, 0, -2, 1, true, true, "target 0 rolling back: braked, not driven"},
      {0, 0, 0, 0, true, true, "target 0 standing: held by the brake"},
  };
  for (const Row& r : rows) {
    command c = Command(r.s, r.o, 0.7f, r.spe);
    // Full braking is -1, so the -1.3 in the table is compared as -1.
    const float want = std::max(r.vertic, -1.0f);
    EXPECT_NEAR(c.Vertic, want, 1e-6) << r.what;
    EXPECT_EQ(c.stop, r.stop) << r.what;
    torques t = EngineTorques(c.Vertic, r.spe, mot, brk);
    // The lamps follow the brake torque, not the command's size. At 69 the command of -1e-13 still
    // gives a torque just above 0 and lights them, while at 64.8 the command is exactly 0 and they
    // stay dark. The tolerance of 1e-6 above cannot tell these two apart.
    EXPECT_EQ(t.brakeLights(), r.lamps) << r.what;
  }
}

TEST(TrafficEngine, Torques) {
  struct Row { float V; int spe; float mot, brk; };
  // A command that goes against the motion brakes, and one that goes with it drives: 0.5 * 80 = 40
  // as motor torque or 0.5 * 90 = 45 as brake torque. A command of 0 gives the full 90 when
  // standing but nothing when rolling.
  const Row rows[] = {
      {0.5f, 10, 40, 0},   // throttle forwards
      {0.5f, -3, 0, 45},   // throttle while rolling back brakes
      {-0.5f, 10, 0, 45},  // brake forwards
      {-0.5f, 0, -40, 0},  // negative command standing: backs up
      {0, 0, 0, 90},       // standing still holds itself
      {0, 12, 0, 0},       // coasting
  };
  for (const Row& r : rows) {
    torques t = EngineTorques(r.V, r.spe, 80, 90);
    EXPECT_FLOAT_EQ(t.mottorq, r.mot) << r.V << " " << r.spe;
    EXPECT_FLOAT_EQ(t.brktorq, r.brk) << r.V << " " << r.spe;
  }
}

TEST(TrafficDriver, Steering) {
  // Places the target 10 units away at the given angle; the first argument is the sideways part
  // and the second the part ahead.
  auto at = [](float degrees) { return Steering(std::sin(degrees * 3.14159265f / 180) * 10, std::cos(degrees * 3.14159265f / 180) * 10); };
  EXPECT_FLOAT_EQ(at(0), 0);
  // Steering is 1.2 times the sine of the angle, here about 0.41, and is capped at 1.
  EXPECT_NEAR(at(20), 1.2f * std::sin(20 * 3.14159265f / 180), 1e-5);
  EXPECT_NEAR(at(-20), -1.2f * std::sin(20 * 3.14159265f / 180), 1e-5);
  EXPECT_LT(at(56), 1.0f);  // 1.2 × sin reaches 1 at about 56.4 degrees
  EXPECT_FLOAT_EQ(at(57), 1.0f);
  // The sine rule alone would give only about 0.45 here, so a target behind needs its own case to
  // get full lock.
  EXPECT_FLOAT_EQ(Steering(2, -5), 1.0f);  // behind: full lock towards its side
  EXPECT_FLOAT_EQ(Steering(-2, -5), -1.0f);
  // Straight behind there is no side to turn towards, and the result is fixed at -1.
  EXPECT_FLOAT_EQ(Steering(0, -5), -1.0f);
}

TEST(TrafficDriver, LinksByTurnChoice) {
  struct Row { int vibor; bool L, P, R; int link, povor; };
  // vibor 0, 1 and 2 ask for L, P and R. If that link is absent, the next one present is taken in
  // the circle L, P, R, L: asking for R without having it gives L. povor follows the link taken,
  // not the one asked for: 1 for L, 0 for P and 2 for R.
  const Row rows[] = {
      {0, true, true, true, 0, 1},  {1, true, true, true, 1, 0},   {2, true, true, true, 2, 2},
      {0, false, true, true, 1, 0}, {1, true, false, true, 2, 2},  {2, true, true, false, 0, 1},
      {2, false, true, false, 1, 0},  // only straight on: no indicator whatever the choice
      {0, false, false, true, 2, 2},  {1, true, false, false, 0, 1},
      {5, true, true, true, 0, 1},    // out of range reads as 0
      {1, false, false, false, -1, 0},
  };
  for (const Row& r : rows) {
    const bool has[3] = {r.L, r.P, r.R};
    link_choice c = ChooseLink(r.vibor, has);
    EXPECT_EQ(c.link, r.link) << r.vibor << r.L << r.P << r.R;
    // Without any link the result is -1, and povor is left unchecked.
    if (r.link >= 0) {
      EXPECT_EQ(c.povor, r.povor) << r.vibor << r.L << r.P << r.R;
    }
  }
}

TEST(TrafficWheels, SpinWrapsAndMirrors) {
  // 600 rpm for 0.05 s = 180 degrees.
  EXPECT_FLOAT_EQ(WheelSpin(0, 600, 0.05f, false), 180);
  // A mirrored wheel turns by the same amount with the opposite sign.
  EXPECT_FLOAT_EQ(WheelSpin(0, 600, 0.05f, true), -180);
  EXPECT_FLOAT_EQ(WheelSpin(300, 600, 0.05f, false), 120);    // 480 wraps
  EXPECT_FLOAT_EQ(WheelSpin(-300, 600, 0.05f, true), -120);   // -480 wraps
  // Wrapping starts only beyond 360, so 300 + 180 = 480 becomes 120 while 360 is left alone.
  EXPECT_FLOAT_EQ(WheelSpin(360, 0, 0.05f, false), 360);      // the bound itself stays
  // The yaw is the wheel's rest angle plus the steering angle times the side's sign: -90 + 20 =
  // -70.
  EXPECT_FLOAT_EQ(WheelYaw(-90, true, 20, 1), -70);
  EXPECT_FLOAT_EQ(WheelYaw(-90, true, 20, -1), -110);  // mirrored wheel steers the other way
  // With the steering flag false, the wheel keeps its rest angle whatever the steering angle is.
  EXPECT_FLOAT_EQ(WheelYaw(-90, false, 20, 1), -90);
}

TEST(TrafficJunction, LeftTurnRule) {
  // The first flag means a car is there, the second that the waypoint is held.
  const waypoint_state free{false, false}, busy{true, false}, held{false, true}, busyHeld{true, true};
  struct Row { waypoint_state E, S; bool check; int turn; bool P; bool hold; const char* what; };
  // A busy E holds the turn in every case, even when E itself is held. A busy S holds it unless S
  // is held, or unless check is on and turn is nonzero. The player holds it unless S is held.
  const Row rows[] = {
      {free, free, true, 0, false, false, "nothing coming"},
      {busy, free, true, 0, false, true, "a car in the crossing"},
      {busy, free, true, 1, false, true, "in the crossing, whatever turns off (mended)"},
      {busy, busy, true, 1, false, true, "one turning off, one going straight (mended)"},
      {free, busy, true, 0, false, true, "a car approaching the crossing"},
      {free, busy, true, 1, false, false, "the approaching car turns off"},
      {free, busy, false, 1, false, true, "without checkvstrturn the turn excuses nothing"},
      {free, busyHeld, true, 0, false, false, "oncoming car held at its red light"},
      {free, free, true, 0, true, true, "the player goes straight on the oncoming lane"},
      {free, held, true, 0, true, false, "the player's lane is held"},
      {busyHeld, free, true, 0, false, true, "end busy even if held"},
  };
  for (const Row& r : rows) EXPECT_EQ(LeftTurnHolds(r.E, r.S, r.check, r.turn, r.P), r.hold) << r.what;
}

TEST(TrafficJunction, RightLaneAndTurnRightRules) {
  const waypoint_state free{false, false}, busy{true, false}, busyHeld{true, true};
  EXPECT_FALSE(RightLaneHolds(free, free));
  EXPECT_TRUE(RightLaneHolds(busy, free));
  EXPECT_TRUE(RightLaneHolds(free, busy));
  // Here a held second waypoint no longer counts, because its car is waiting. TurnRightHolds below
  // ignores the hold and still gives way.
  EXPECT_FALSE(RightLaneHolds(free, busyHeld));
  EXPECT_FALSE(TurnRightHolds(free, free, false));
  EXPECT_TRUE(TurnRightHolds(busy, free, false));
  EXPECT_TRUE(TurnRightHolds(free, busyHeld, false));  // held or not
  // The third argument is enough by itself, with both waypoints free.
  EXPECT_TRUE(TurnRightHolds(free, free, true));
}

TEST(TrafficJunction, PlayerTriggerFlags) {
  // The argument is not the position of the flag: 0 sets the second, 1 the first and 2 the third.
  // Any other value tested sets none.
  EXPECT_EQ(FlagsFor(0), (trigger_flags{false, true, false}));
  EXPECT_EQ(FlagsFor(1), (trigger_flags{true, false, false}));
  EXPECT_EQ(FlagsFor(2), (trigger_flags{false, false, true}));
  EXPECT_EQ(FlagsFor(3), (trigger_flags{}));  // hazard lights: traffic does not give way
  EXPECT_EQ(FlagsFor(7), (trigger_flags{}));
}

TEST(TrafficLight, PhaseAroundEachBound) {
  struct Row { float time; int16_t last; int16_t want; };
  // Exactly on a bound the previous phase stays. Time 15 gives 0 after phase 0 but 2 after phase
  // 2, so callers have to pass in the last result. At time 0 the starting -1 stays as well, and
  // phase 0 begins just after it.
  const Row rows[] = {
      {0, -1, -1},     {0.01f, -1, 0},  {14.99f, 0, 0}, {15, 0, 0},   {15.01f, 0, 1},
      {15.99f, 1, 1},  {16, 1, 1},      {16.01f, 1, 2}, {31, 2, 2},   {31.01f, 2, 3},
      {32, 3, 3},      {15, 2, 2},
  };
  for (const Row& r : rows) EXPECT_EQ(LightPhase(r.time, 15, 16, 31, 32, r.last), r.want) << r.time;
}

}  // namespace
}  // namespace rh::game::traffic_rules
