/*
 * Paints all bodies that have a mesh renderer in one randomly drawn colour, then destroys the
 * component, even when the list held no colour.
 */
#include "game/visuals/random_color.h"

#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/random.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh_renderer.h"

namespace rh::game {

void random_color::Start() {
  if (col.empty()) {
    Log::Warning("random_color on " + gameObject()->name() + ": no colours to draw from");
  } else {
    // Drawn once, before the loop, so that all bodies match.
    const Color c = col[static_cast<size_t>(Random::Range(0, static_cast<int>(col.size())))];
    for (auto& b : body) {
      auto* r = b ? b->GetComponent<MeshRenderer>() : nullptr;
      if (!r) continue;
      // material() is this renderer's own copy of the first material.
      if (auto m = r->material()) m->SetColor(c);
    }
  }
  GameObject::Destroy(this);
}

}  // namespace rh::game
