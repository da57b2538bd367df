/*
 * Turns the water option into which of two objects is active and how the second one draws.
 */
#include "game/environment/waterqual.h"

#include "game/state/options.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/render/water.h"

namespace rh::game {

void waterqual::Start() {
  const int water = option_values::water;
  if (water < 0 || water > 2) {
    Log::Warning("waterqual: water option " + std::to_string(water) + " is not 0, 1 or 2; the water stays as it is");
    return;
  }
  // Switched before a2 is looked up, so a scene without a2 still has its a1 shown or hidden.
  if (GameObject* o = a1.get()) o->SetActive(water == 0);
  GameObject* o = a2.get();
  if (!o) return;
  o->SetActive(water != 0);
  if (water == 0) return;
  if (auto* surface = o->GetComponent<WaterSurface>())
    surface->SetMode(water == 1 ? WaterSurface::Simple : WaterSurface::Refractive);
}

}  // namespace rh::game
