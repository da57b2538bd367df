#pragma once
// GUI-internal: the state of one immediate-mode GUI pass (skin, hit tests, auto layout).
#include <memory>
#include <string>
#include <vector>

#include "runtime/gui/gui.h"

namespace rh::guipass {

// Called by the GUI system at the start and end of the pass.
void Begin();
void End();

GUISkin& Skin();
void SetSkin(std::shared_ptr<GUISkin> s);

// A touch lifted inside r this frame that went down inside r (consumes that lift).
bool Press(const Rect& r);
// A touch that went down inside r is held inside it now.
bool Held(const Rect& r);
// Where a touch is, in GUI coordinates (y down).
Vec2 ToGui(Vec2 screenBottomLeft);

Rect NextLayoutRect(Vec2 size);
void NoteText(const std::string& t);
const std::vector<std::string>& Texts();

}  // namespace rh::guipass
