/*
 * Binds the names used in scene data to component types and their members. Each Register call ties
 * a type to its name, and the chained Field calls tie a key to a member pointer, so a renamed
 * member can keep its key. The names must be registered before anything looks them up;
 * InstallVehicle() calls this before it builds the car templates.
 */
#include "game/vehicle/vehicle_components.h"

#include "game/vehicle/control.h"
#include "game/vehicle/crush.h"
#include "game/vehicle/engine.h"
#include "game/vehicle/glushit.h"
#include "game/vehicle/instrument_text.h"
#include "game/vehicle/lights.h"
#include "game/vehicle/realspeed.h"
#include "game/vehicle/spawn.h"
#include "game/vehicle/street_poles.h"
#include "game/vehicle/wheels.h"
#include "runtime/core/registry.h"

namespace rh::game {

void RegisterVehicleComponents() {
  ComponentRegistry::Register<control>("control")
      .Field("LowPassFilterFactor", &control::LowPassFilterFactor);
  // The tuning members belong to powertrain_settings, a base of engine, so &engine::mot points to
  // a member of that base; naming the value type lets it convert to a member of engine. Ratios
  // from index 2 up and mainPairValue must not be zero, since the automatic gearbox divides by
  // their product. The torque curve, shift pause and steering rates have no key here.
  ComponentRegistry::Register<engine>("engine")
      .Field<bool>("autogear", &engine::autogear)
      .Field<std::vector<float>>("gearRatio", &engine::gearRatio)
      .Field<float>("mainPairValue", &engine::mainPairValue)
      .Field<float>("mot", &engine::mot)
      .Field<float>("brk", &engine::brk)
      .Field<float>("spbrk", &engine::spbrk)
      .Field<float>("str", &engine::str)
      .Field<float>("gearUpOborotValue", &engine::gearUpOborotValue)
      .Field<float>("gearDownOborotValue", &engine::gearDownOborotValue)
      .Field<float>("targetIdleObor", &engine::targetIdleObor)
      .Field<float>("maxbnz", &engine::maxbnz)
      .Field<float>("rashodbnz", &engine::rashodbnz)
      .Field<bool>("isOtrazhModeGazon", &engine::isOtrazhModeGazon)
      .Field("wheelsArray", &engine::wheelsArray)
      .Field("audio1", &engine::audio1)
      .Field("campos", &engine::campos)
      .Field("stop_off", &engine::stop_off)
      .Field("stop", &engine::stop)
      .Field("zads_off", &engine::zads_off)
      .Field("zads", &engine::zads)
      .Field("ruchn", &engine::ruchn)
      .Field("com", &engine::com)
      .Field("rul", &engine::rul)
      .Field("pribTh", &engine::pribTh)
      .Field("pribSp", &engine::pribSp)
      .Field("pribBnz", &engine::pribBnz)
      .Field("bnzlamp", &engine::bnzlamp)
      .Field("camL", &engine::camL)
      .Field("camR", &engine::camR)
      .Field("otrazh", &engine::otrazh)
      .Field("CarCanvas", &engine::CarCanvas)
      .Field("geartextui", &engine::geartextui)
      .Field("speedtextui", &engine::speedtextui)
      .Field("obortextui", &engine::obortextui)
      .Field("bnztextui", &engine::bnztextui);
  // The key wheelcol fills the member wheelcolObject; a search for the key alone will not find the
  // member's uses.
  ComponentRegistry::Register<wheels>("wheels")
      .Field("wheelcol", &wheels::wheelcolObject)
      .Field("wheeltrans", &wheels::wheeltrans)
      .Field("wheeltormdisc", &wheels::wheeltormdisc)
      .Field("povorot", &wheels::povorot)
      .Field("privod", &wheels::privod)
      .Field("tormoz", &wheels::tormoz)
      .Field("ruchn", &wheels::ruchn)
      .Field("rightleft", &wheels::rightleft)
      .Field("startX", &wheels::startX)
      .Field("startY", &wheels::startY)
      .Field("startZ", &wheels::startZ)
      .Field("frict", &wheels::frict);
  // numbcar has no key: it is static, shared by all spawners, and the garage loads it from
  // save_progress. An empty car list is allowed, as CheckAndSpawn() then fetches the templates by
  // name.
  ComponentRegistry::Register<spawn>("spawn")
      .Field("cam", &spawn::cam)
      .Field("car", &spawn::car);
  // The key crash fills crashSound; the other keys match their members.
  ComponentRegistry::Register<crush>("crush")
      .Field("PartPrefab", &crush::PartPrefab)
      .Field("crash", &crush::crashSound)
      .Field("dmgval", &crush::dmgval)
      .Field("hptextui", &crush::hptextui)
      .Field("hplamp", &crush::hplamp);
  ComponentRegistry::Register<glushit>("glushit").Field("part", &glushit::part);
  ComponentRegistry::Register<lights>("lights")
      .Field("lightOff", &lights::lightOff)
      .Field("lightOnlyGabarit", &lights::lightOnlyGabarit)
      .Field("lightGabarit", &lights::lightGabarit)
      .Field("lightBlizh", &lights::lightBlizh)
      .Field("lightDaln", &lights::lightDaln)
      .Field("povoL_off", &lights::povoL_off)
      .Field("povoL", &lights::povoL)
      .Field("povoR_off", &lights::povoR_off)
      .Field("povoR", &lights::povoR)
      .Field<float>("migtime1", &lights::migtime1)
      .Field<float>("migtime2", &lights::migtime2);
  // Needs no keys: Start() finds the Rigidbody and the speeds are measured.
  ComponentRegistry::Register<realspeed>("realspeed");
  ComponentRegistry::Register<instrument_text>("instrument_text")
      .Field("text", &instrument_text::text)
      .Field("color", &instrument_text::color)
      .Field("anchor", &instrument_text::anchor)
      .Field("size", &instrument_text::size);
  // Left empty, this reference makes Start() return before it touches a pole.
  ComponentRegistry::Register<remake>("remake").Field("a", &remake::a);
  ComponentRegistry::Register<StolbBrok>("StolbBrok").Field("light", &StolbBrok::light);
}

}  // namespace rh::game
