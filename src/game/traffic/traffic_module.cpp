/*
 * Binds the traffic components and their scene fields to the names under which the component
 * registry knows them. InstallTraffic is the entry point and only forwards to
 * RegisterTrafficComponents. The bodies depend on RH_TRAFFIC_COMPONENTS: without it the includes
 * and the registrations drop out, and the install still returns true. The strings are keys for
 * scene data, so renaming a C++ member must leave its string as it is.
 */
#include "game/traffic/traffic_module.h"

#ifdef RH_TRAFFIC_COMPONENTS
#include "game/traffic/bot_ai.h"
#include "game/traffic/bot_engine.h"
#include "game/traffic/bot_playertrigger.h"
#include "game/traffic/bot_spawn.h"
#include "game/traffic/bot_wheels.h"
#include "game/traffic/junction_rules.h"
#include "game/traffic/point_next.h"
#include "game/traffic/svetofor.h"
#include "runtime/core/registry.h"
#include "runtime/physics/wheel_collider.h"
#include "runtime/physics/rigidbody.h"
#include "game/vehicle/realspeed.h"
#endif

namespace rh::game {

void RegisterTrafficComponents() {
#ifdef RH_TRAFFIC_COMPONENTS
  // The pose fields pos and rot are left out because Record reads them from the transform.
  ComponentRegistry::Register<pointNext>("pointNext")
      .Field("nextL", &pointNext::nextL)
      .Field("nextP", &pointNext::nextP)
      .Field("nextR", &pointNext::nextR)
      .Field("maxspeed", &pointNext::maxspeed)
      .Field("stop", &pointNext::stop)
      .Field("zanyat", &pointNext::zanyat);
  // InsideRing compares strictly on both sides, so distmin must be below distmax or no waypoint
  // can qualify.
  ComponentRegistry::Register<bot_spawn>("bot_spawn")
      .Field("Player", &bot_spawn::Player)
      .Field("PrefBot", &bot_spawn::PrefBot)
      .Field("BotCountRare", &bot_spawn::BotCountRare)
      .Field("numb", &bot_spawn::numb)
      .Field("distmin", &bot_spawn::distmin)
      .Field("distmax", &bot_spawn::distmax);
  // maxSpeed is only a starting value, since bot_SpeedSektor changes it while the car drives.
  ComponentRegistry::Register<bot_AI>("bot_AI")
      .Field("distFromPoint", &bot_AI::distFromPoint)
      .Field("heigh", &bot_AI::heigh)
      .Field("sensorLength", &bot_AI::sensorLength)
      .Field("frontSensorStartPoint", &bot_AI::frontSensorStartPoint)
      .Field("frontSensorSideDist", &bot_AI::frontSensorSideDist)
      .Field("maxSpeed", &bot_AI::maxSpeed)
      .Field("PovorL", &bot_AI::PovorL)
      .Field("PovorR", &bot_AI::PovorR)
      .Field("migtime1", &bot_AI::migtime1)
      .Field("migtime2", &bot_AI::migtime2);
  // EngineTorques multiplies mot and brk by the drive command, so a command of 0.5 gives half of
  // mot.
  ComponentRegistry::Register<bot_engine>("bot_engine")
      .Field("com", &bot_engine::com)
      .Field("stopsign", &bot_engine::stopsign)
      .Field("mot", &bot_engine::mot)
      .Field("brk", &bot_engine::brk)
      .Field("str", &bot_engine::str);
  // In the wheel rules povorot lets a wheel yaw with the steering, and rightleft reverses its
  // spin.
  ComponentRegistry::Register<bot_wheels>("bot_wheels")
      .Field("wheelcol", &bot_wheels::wheelcol)
      .Field("wheeltrans", &bot_wheels::wheeltrans)
      .Field("povorot", &bot_wheels::povorot)
      .Field("privod", &bot_wheels::privod)
      .Field("tormoz", &bot_wheels::tormoz)
      .Field("startX", &bot_wheels::startX)
      .Field("startY", &bot_wheels::startY)
      .Field("startZ", &bot_wheels::startZ)
      .Field("rightleft", &bot_wheels::rightleft);
  ComponentRegistry::Register<bot_playertrigger>("bot_playertrigger");
  // The rule's own waypoint `me` is not a field here or in the rules below, because it is found on
  // the first frame.
  ComponentRegistry::Register<bot_check_player_trigger>("bot_check_player_trigger")
      .Field("player_trigger", &bot_check_player_trigger::player_trigger);
  ComponentRegistry::Register<bot_ifzanyat>("bot_ifzanyat").Field("ifzanyatstop", &bot_ifzanyat::ifzanyatstop);
  // The right pair matters only with checkright set, and vstr_turn only with checkvstrturn set, as
  // LeftTurnHolds ignores the count otherwise.
  ComponentRegistry::Register<bot_turnleft>("bot_turnleft")
      .Field("vstr_left_end", &bot_turnleft::vstr_left_end)
      .Field("vstr_left_start", &bot_turnleft::vstr_left_start)
      .Field("checkright", &bot_turnleft::checkright)
      .Field("vstr_right_end", &bot_turnleft::vstr_right_end)
      .Field("vstr_right_start", &bot_turnleft::vstr_right_start)
      .Field("checkvstrturn", &bot_turnleft::checkvstrturn)
      .Field("vstr_turn", &bot_turnleft::vstr_turn)
      .Field("player_trigger", &bot_turnleft::player_trigger);
  ComponentRegistry::Register<bot_turnleft1x1>("bot_turnleft1x1")
      .Field("vstr_end", &bot_turnleft1x1::vstr_end)
      .Field("vstr_start", &bot_turnleft1x1::vstr_start)
      .Field("checkvstrturn", &bot_turnleft1x1::checkvstrturn)
      .Field("vstr_turn", &bot_turnleft1x1::vstr_turn)
      .Field("player_trigger", &bot_turnleft1x1::player_trigger);
  // No flag excuses a busy start here: TurnRightHolds counts it even when that start is itself
  // held.
  ComponentRegistry::Register<bot_turnright1x1>("bot_turnright1x1")
      .Field("vstr_end", &bot_turnright1x1::vstr_end)
      .Field("vstr_start", &bot_turnright1x1::vstr_start)
      .Field("player_trigger", &bot_turnright1x1::player_trigger);
  ComponentRegistry::Register<bot_turn_ustup_1x1>("bot_turn_ustup_1x1")
      .Field("ifzanyatstop", &bot_turn_ustup_1x1::ifzanyatstop)
      .Field("left_player_trigger", &bot_turn_ustup_1x1::left_player_trigger)
      .Field("right_player_trigger", &bot_turn_ustup_1x1::right_player_trigger);
  ComponentRegistry::Register<bot_SpeedSektor>("bot_SpeedSektor")
      .Field("inspeed", &bot_SpeedSektor::inspeed)
      .Field("outspeed", &bot_SpeedSektor::outspeed);
  // The bounds must rise from t1 to t4, or LightPhase can never reach some phases. The clock, the
  // phase and the ocher flags are left out, since Start and Step work them out.
  ComponentRegistry::Register<Svetofor>("Svetofor")
      .Field("t1", &Svetofor::t1)
      .Field("t2", &Svetofor::t2)
      .Field("t3", &Svetofor::t3)
      .Field("t4", &Svetofor::t4)
      .Field("o1", &Svetofor::o1)
      .Field("o2", &Svetofor::o2)
      .Field("o3", &Svetofor::o3)
      .Field("o4", &Svetofor::o4)
      .Field("pnt1", &Svetofor::pnt1)
      .Field("pnt2", &Svetofor::pnt2);
#endif
}

bool InstallTraffic(const AppOptions& options) {
  (void)options;
  RegisterTrafficComponents();
  return true;
}

}  // namespace rh::game
