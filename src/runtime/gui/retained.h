#pragma once
// GUI-internal: layout, drawing and touch handling of the retained screens.
#include <optional>
#include <string>

#include "runtime/core/math.h"

namespace rh::retained {
// Places every element of every canvas (canvas units to screen pixels).
void Layout();
// Touches and the wheel act on the screens (at the start of the frame, like a player's tap).
void ProcessInput();
// Draws the canvases under the immediate-mode pass (overPass false) or over it.
void Draw(bool overPass);
// Centre of the named element on the screen (pixels, bottom-left origin) for scripted taps:
// a retained element by object name, else an immediate-mode button of the last pass by text.
std::optional<Vec2> Locate(const std::string& name);
void Reset();
}  // namespace rh::retained
