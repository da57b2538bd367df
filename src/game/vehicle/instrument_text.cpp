#include "game/vehicle/instrument_text.h"

namespace rh::game {

void instrument_text::OnGUI() {
  // Drawn by the GUI layer once the build has one; the text and colour are kept either way.
}

}  // namespace rh::game
