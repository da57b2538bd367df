/*
 * Drives one junction light from a clock that wraps at t4. Step turns the time into a phase,
 * switches lamps only when the phase changes, and writes the stop flags every frame.
 */
#include "game/traffic/svetofor.h"

#include "game/traffic/point_next.h"
#include "game/traffic/traffic_rules.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/game_object.h"
#include "runtime/core/random.h"
#include "runtime/core/time.h"

namespace rh::game {

void Svetofor::Start() { time = Random::Range(0.0f, t4); }

void Svetofor::Update() { Step(Time::Delta()); }

void Svetofor::Step(float dt) {
  time += dt;
  if (time > t4) time -= t4;
  lastn = n;
  n = traffic_rules::LightPhase(time, t1, t2, t3, t4, n);
  if (n != lastn) {
    std::vector<Ref<GameObject>>* groups[4] = {&o1, &o2, &o3, &o4};
    for (int g = 0; g < 4; ++g)
      if (g != n)
        for (auto& lamp : *groups[g])
          if (lamp) lamp->SetActive(false);
    // Lighting comes after the switching off, so a lamp listed in several groups still ends up
    // lit.
    if (n >= 0 && n < 4)
      for (auto& lamp : *groups[n])
        if (lamp) lamp->SetActive(true);
    ocher1 = n == 0;
    ocher2 = n == 2;
    if (Telemetry::enabled()) Telemetry::Event("traffic_phase", {{"light", gameObject()->name()}, {"n", n}});
  }
  // Before the first phase both flags are false, so both approaches are held.
  for (auto& p : pnt1)
    if (p) p->stop = !ocher1;
  for (auto& p : pnt2)
    if (p) p->stop = !ocher2;
}

}  // namespace rh::game
