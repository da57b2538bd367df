#pragma once
// The GUI's place in the frame. InstallGui registers the retained-screen components ("Canvas",
// "RectTransform", "Text", "RichText", "Image", "RawImage", "Mask", "Button", "InputField",
// "ScrollRect") and adds the GUI system: at the frame's start it lets touches act on the screens;
// in the GUI pass it draws the screens and then runs the components' OnGUI. With a window the
// result is drawn with Dear ImGui's OpenGL 3 backend; headless (or without a GL context) the same
// layout and hit tests run and nothing is drawn.
// Idempotent; call again after Engine::ResetForTests().
namespace rh {
void InstallGui(bool headless);
void RegisterGuiComponents();
// Whether the screens are drawn into the GUI's draw list at all (on unless turned off): the
// headless program shows nothing and turns it off. Layout, touches and the GUI dump work the same.
void SetGuiDrawn(bool on);
}  // namespace rh
