#pragma once
// What a GUI pass showed, element by element, so that tests and scenario runs can check screens
// (in either language) without reading pixels. The immediate-mode elements come in the order
// they were called; retained elements in drawing order (canvases under the immediate-mode pass
// first, those over it last). Rectangles are GUI pixels (top-left origin, y down); a rotated or
// scaled retained element reports the box around it on the screen.
//
// As telemetry (roadhaul --telemetry FILE --gui-dump) each pass that differs from the last one
// written becomes one line:
//   {"kind": "gui", "frame": N, "t": s, "real": s, "elements": [
//     {"kind": "button", "rect": [x, y, w, h], "text": "Continue", "fontSize": 45},
//     {"kind": "text", "object": "ServerName", "rect": [...], "text": "...", "fontSize": 28},
//     {"kind": "button", "object": "Back", "rect": [...], "interactable": true},
//     {"kind": "input", "object": "UsernameInputField", "rect": [...], "text": "Ivan",
//      "focused": true},
//     {"kind": "texture", "rect": [...], "text": "load_eng", "image": "textures/load_eng.png"}]}
// "fontSize" is the size drawn, in pixels; a text shrunk to fit also reports "maxFontSize".
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/gui/gui.h"

namespace rh {

struct GuiElement {
  // Immediate mode: "button", "label", "box", "texture". Retained: "text", "button", "input".
  std::string kind;
  std::string object;  // retained elements: the object's name
  Rect rect;
  std::string text;
  std::string image;      // immediate-mode "texture": the picture's content path, when it has one
  float fontSize = 0;     // pixels, as drawn
  float maxFontSize = 0;  // pixels, as asked (larger when the text was shrunk to fit)
  bool interactable = true;  // retained buttons and input fields
  bool focused = false;      // input fields
  int depth = 0;             // immediate mode: GUI::depth when it was drawn
};

class GuiDump {
 public:
  // The elements of the last finished GUI pass.
  static const std::vector<GuiElement>& LastPass();
  // The first element of the last pass of that kind whose text (or object name) is `name`.
  static const GuiElement* Find(const std::string& name, const std::string& kind = "");
  static nlohmann::ordered_json ToJson(const std::vector<GuiElement>& elements);
  // Called at the end of every GUI pass (the app writes the telemetry line from it).
  static void SetPassListener(std::function<void(const std::vector<GuiElement>&)> fn);
};

}  // namespace rh
