#pragma once
// GUI-internal: the state of one immediate-mode GUI pass (skin, hit tests, auto layout, the
// element dump and the drawing deferred by GUI::depth).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gui/gui.h"
#include "runtime/gui/gui_dump.h"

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

// The element goes into this pass's dump.
void Record(GuiElement&& e);
// A new element at the end of this pass's dump, to fill in at once.
GuiElement& Add();
// Immediate-mode drawing runs at the end of the pass, by depth (deepest first), so that a
// component with a lower GUI::depth draws over the others whenever its OnGUI runs.
void Defer(int depth, std::function<void()> draw);
// Draws what was deferred (the GUI system calls it before the screens over the pass).
void FlushDeferred();

// The retained screens took this finger (it went down on a screen over the immediate-mode
// pass): immediate-mode buttons ignore it.
void Claim(int fingerId);
// An immediate-mode button of the last pass covers this GUI point.
bool OverImmediateButton(Vec2 guiPoint);

}  // namespace rh::guipass
