/*
 * Registers the screen components with their data fields and hooks the GUI into the engine's frame
 * through one static system. Touches are handled first; later the GUI pass opens, draws the
 * screens under it, takes the OnGUI output and closes with the screens over it. The guipass calls
 * must bracket the retained drawing, because that drawing records its elements there. One flag,
 * set at install and cleared at quit, decides whether the Dear ImGui OpenGL backend is called.
 */
#include "runtime/gui/gui_module.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui/backends/imgui_impl_opengl3.h>

#include "runtime/core/engine.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/gui/canvas.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/gui_draw.h"
#include "runtime/gui/gui_pass.h"
#include "runtime/gui/rect_transform.h"
#include "runtime/gui/retained.h"
#include "runtime/gui/widgets.h"
#include "runtime/input/input_script.h"
#include "runtime/render/asset_fields.h"
#include "runtime/render/screen.h"

namespace rh {

namespace {

class GuiSystem : public EngineSystem {
 public:
  // True while the OpenGL backend is set up; the backend calls of a frame and the shutdown depend
  // on it.
  bool gl = false;

  // Right after the input system: touches reach the screens before the game's Update.
  void BeginFrame() override { retained::ProcessInput(); }
  // The context must exist before the backend's NewFrame, and guipass::Begin must precede
  // retained::Draw: it empties the element list that the drawing then fills.
  void GuiBegin() override {
    guidraw::EnsureContext();
    if (gl) ImGui_ImplOpenGL3_NewFrame();
    guidraw::BeginFrame(Screen::width(), Screen::height(), Time::UnscaledDelta());
    guipass::Begin();
    // Screens shown or moved since the frame began are drawn where they are now (the drawing
    // under the pass lays them out first).
    retained::Draw(false);
  }
  void GuiEnd() override {
    guipass::FlushDeferred();
    // A window the OnGUI callbacks opened is drawn in place in this very pass.
    retained::Layout();
    // Draw(true) does no layout of its own, hence the Layout call before it; the elements it
    // records must be in before guipass::End publishes the list.
    retained::Draw(true);
    guipass::End();
    guidraw::EndFrame();
    if (gl) {
      // Over the 3D frame the renderer copied to the window.
      ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }
  }
  // Drops presses and focus; a finger still down has no press entry afterwards, so ProcessInput
  // ignores it until it goes down again.
  void SceneUnloading() override { retained::Reset(); }
  void ApplicationQuit() override {
    if (gl) ImGui_ImplOpenGL3_Shutdown();
    gl = false;
  }
  int order() const override { return -50; }
};

GuiSystem& System() {
  static GuiSystem s;
  return s;
}

// A base class's field seen as the registered type's own.
template <class T, class F, class B>
F T::*Own(F B::*member) {
  // &T::color of an inherited field has the type of the base that declares it; turning a base
  // member pointer into a derived one is a standard conversion.
  return static_cast<F T::*>(member);
}

template <class T>
void RegisterText(const char* name) {
  ComponentRegistry::Register<T>(name)
      .Field("text", Own<T>(&T::text))
      .Field("fontSize", Own<T>(&T::fontSize))
      .Field("color", Own<T>(&T::color))
      .Field("alignment", Own<T>(&T::alignment))
      .Field("wordWrap", Own<T>(&T::wordWrap))
      .Field("richText", Own<T>(&T::richText))
      .Field("bestFit", Own<T>(&T::bestFit))
      .Field("raycastTarget", Own<T>(&T::raycastTarget));
}

}  // namespace

void RegisterGuiComponents() {
  ComponentRegistry::Register<Canvas>("Canvas")
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("renderMode", &Canvas::renderMode);
  ComponentRegistry::Register<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
  RegisterText<Text>("Text");
  RegisterText<RichText>("RichText");
  ComponentRegistry::Register<Image>("Image")
      .Field("color", Own<Image>(&Image::color))
      .Field("sprite", &Image::sprite)
      .Field("raycastTarget", Own<Image>(&Image::raycastTarget));
  ComponentRegistry::Register<RawImage>("RawImage")
      .Field("color", Own<RawImage>(&RawImage::color))
      .Field("texture", &RawImage::texture)
      .Field("uvRect", &RawImage::uvRect)
      .Field("raycastTarget", Own<RawImage>(&RawImage::raycastTarget));
  ComponentRegistry::Register<Mask>("Mask").Field("showMaskGraphic", &Mask::showMaskGraphic);
  ComponentRegistry::Register<Button>("Button")
      .Field("interactable", &Button::interactable)
      .Field("onClick", &Button::onClick);
  ComponentRegistry::Register<InputField>("InputField")
      .Field("text", &InputField::text)
      .Field("textComponent", &InputField::textComponent)
      .Field("placeholder", &InputField::placeholder)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("contentType", &InputField::contentType)
      .Field("interactable", &InputField::interactable)
      .Field("onValueChanged", &InputField::onValueChanged)
      .Field("onEndEdit", &InputField::onEndEdit);
  ComponentRegistry::Register<ScrollRect>("ScrollRect")
      .Field("content", &ScrollRect::content)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

void SetGuiDrawn(bool on) { guidraw::SetDrawing(on); }

void InstallGui(bool headless) {
  RegisterGuiComponents();
  // The backend's init needs a current ImGui context, so this comes first.
  guidraw::StartContext();
  Engine::AddSystem(&System());
  SetElementLocator(retained::Locate);
  if (!headless && !System().gl && SDL_GL_GetCurrentContext()) {
    // The string heads the backend's shaders: GLSL 3.30, which goes with OpenGL 3.3. On failure gl
    // stays false, frames skip the backend and a later InstallGui tries again.
    System().gl = ImGui_ImplOpenGL3_Init("#version 330");
    if (!System().gl) Log::Error("The GUI could not set up its OpenGL drawing: screens stay blank");
  }
}

}  // namespace rh
