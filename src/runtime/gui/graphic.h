#pragma once
// Visible elements of a retained screen: a graphic draws inside its object's RectTransform.
// Text (plain), RichText (with <color>, <b>, <i>, <size> tags), Image (colour or picture) and
// RawImage (a texture with a texture-coordinate rectangle). Graphics with raycastTarget catch
// touches for the buttons, fields and scroll areas on them or above them.
#include <memory>
#include <string>

#include "runtime/core/component.h"
#include "runtime/gui/gui.h"
#include "runtime/render/texture.h"

namespace rh {

class Graphic : public Component {
 public:
  Color color{1, 1, 1, 1};
  bool raycastTarget = true;
  // Draws into `box` = (0, 0, width, height) in y-down local units.
  virtual void Draw(const Rect& box, const Color& tint) = 0;
};

class Text : public Graphic {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Text>(*this); }
  const char* TypeName() const override { return "Text"; }
  std::string text;
  int fontSize = 14;  // canvas units
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wordWrap = true;
  bool richText = false;
  // Shrinks the text until it fits its rectangle (never above fontSize).
  bool bestFit = false;
  Text() { raycastTarget = false; }
  void Draw(const Rect& box, const Color& tint) override;
  // The size drawn in `box` (canvas units): fontSize, or less with bestFit.
  float DrawnSize(const Rect& box) const;
};

class RichText : public Text {
 public:
  RichText() { richText = true; }
  std::unique_ptr<Component> Clone() const override { return std::make_unique<RichText>(*this); }
  const char* TypeName() const override { return "RichText"; }
};

class Image : public Graphic {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }
  const char* TypeName() const override { return "Image"; }
  std::shared_ptr<Texture> sprite;  // nullptr: a plain colour
  void Draw(const Rect& box, const Color& tint) override;
};

class RawImage : public Graphic {
 public:
  std::unique_ptr<Component> Clone() const override { return std::make_unique<RawImage>(*this); }
  const char* TypeName() const override { return "RawImage"; }
  std::shared_ptr<Texture> texture;
  // Part of the texture shown: x, y from the bottom left, in texture-coordinate units (1 = the
  // whole picture); values outside 0..1 repeat the picture.
  Rect uvRect{0, 0, 1, 1};
  void Draw(const Rect& box, const Color& tint) override;
};

// Clips the element's children to its rectangle.
class Mask : public Behaviour<Mask> {
 public:
  const char* TypeName() const override { return "Mask"; }
  bool showMaskGraphic = true;
};

}  // namespace rh
