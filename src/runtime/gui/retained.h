#pragma once
// GUI-internal: layout, drawing and touch handling of the retained screens.
namespace rh::retained {
// Places every element of every canvas (canvas units to screen pixels).
void Layout();
// Touches and the wheel act on the screens (at the start of the frame, like a player's tap).
void ProcessInput();
// Draws the canvases into the GUI draw list.
void Draw();
void Reset();
}  // namespace rh::retained
