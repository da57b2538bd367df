#pragma once
// Adds the input system to the frame: at each BeginFrame it applies the scripted input (if any)
// and the queued device events. With a window, the window loop hands SDL events to
// HandleSdlEvent; headless, only the script and the feed drive input.
// Idempotent; call again after Engine::ResetForTests().
union SDL_Event;

namespace rh {
void InstallInput(bool headless);
// Translates one SDL event into the feed (keys, mouse as touch 0, fingers, wheel, text, gamepad,
// sensor). Returns true if the event was input.
bool HandleSdlEvent(const SDL_Event& event);
// Opens game controllers and the accelerometer once SDL is initialised (window builds).
void OpenInputDevices();
}  // namespace rh
