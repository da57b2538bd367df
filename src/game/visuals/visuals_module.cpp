#include "game/visuals/visuals_module.h"

namespace rh::game {

bool InstallVisuals(const AppOptions& options) {
  (void)options;
  return true;
}

}  // namespace rh::game
