#pragma once
// Interactive elements of a retained screen: Button (click events), InputField (text entry with
// change events) and ScrollRect (content dragged by a finger or moved by the wheel). A touch
// acts on the topmost element under it; a click fires when the finger lifts over the button it
// went down on, unless it dragged a scroll area on the way.
#include <string>

#include "runtime/core/component.h"
#include "runtime/core/object.h"
#include "runtime/gui/graphic.h"
#include "runtime/gui/rect_transform.h"
#include "runtime/gui/ui_event.h"

namespace rh {

class Button : public Behaviour<Button> {
 public:
  const char* TypeName() const override { return "Button"; }
  bool interactable = true;
  UiEvent onClick;
  // Simulates a click (tests, keyboard shortcuts).
  void Click();
  bool pressed() const { return pressed_; }
  void SetPressed(bool p) { pressed_ = p; }

 private:
  bool pressed_ = false;
};

class InputField : public Behaviour<InputField> {
 public:
  const char* TypeName() const override { return "InputField"; }
  enum ContentType { Standard = 0, IntegerNumber = 2, DecimalNumber = 3 };

  std::string text;
  Ref<Text> textComponent;    // shows the text
  Ref<GameObject> placeholder;  // shown while the text is empty
  int characterLimit = 0;     // 0: none (counted in characters, not bytes)
  int contentType = Standard;
  bool interactable = true;
  UiEvent onValueChanged;     // with the new text
  UiEvent onEndEdit;          // with the text, when editing ends (Return or a touch elsewhere)

  // Sets the text (cut to the limit and the content type) and fires onValueChanged if it changed.
  void SetText(const std::string& t);
  bool isFocused() const { return focused_; }
  void Focus();
  void EndEdit();

  // Typed text and Backspace of this frame (the GUI system calls it while focused).
  void TakeTyping();
  void LateUpdate() override;

 private:
  std::string Filter(const std::string& t) const;
  bool focused_ = false;
};

class ScrollRect : public Behaviour<ScrollRect> {
 public:
  const char* TypeName() const override { return "ScrollRect"; }
  Ref<RectTransform> content;
  bool horizontal = false;
  bool vertical = true;
  float scrollSensitivity = 30;  // canvas units per wheel notch

  // Moves the content by a delta in canvas units, kept inside the view.
  void ScrollBy(Vec2 delta);
};

}  // namespace rh
