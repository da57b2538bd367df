#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include "runtime/gui/gui.h"
#include "runtime/gui/gui_module.h"
#include "runtime/input/input.h"
#include "runtime/input/input_module.h"
#include "runtime/render/screen.h"

namespace rh {
namespace {

// Runs a GUI function in every GUI pass.
class Pass : public Behaviour<Pass> {
 public:
  std::function<void()> fn;
  void OnGUI() override {
    if (fn) fn();
  }
};

class ImmediateGui : public ::testing::Test {
 protected:
  void SetUp() override {
    InputFeed::Reset();
    Screen::SetSize(800, 600);
    InstallInput(true);
    InstallGui(true);
    pass_ = GameObject::Create("gui")->AddComponent<Pass>();
  }
  void TearDown() override { InputFeed::Reset(); }
  void Frame() { Engine::RunFrame(1.0f / 60); }
  // GUI point (top-left origin) to a touch position (bottom-left origin).
  static Vec2 Touch(float x, float y) { return Vec2(x, 600 - y); }
  Pass* pass_;
};

TEST_F(ImmediateGui, ButtonFiresWhenATouchThatStartedInsideLiftsInside) {
  const Rect button(100, 500, 200, 80);  // near the bottom: touch y is small
  int presses = 0;
  pass_->fn = [&] { presses += GUI::Button(button, "Поехали!"); };
  struct Case {
    const char* what;
    Vec2 down, up;
    int expected;
  } cases[] = {
      {"tap inside", Touch(150, 520), Touch(150, 520), 1},
      {"slide within", Touch(110, 510), Touch(290, 570), 1},
      {"down outside, up inside", Touch(50, 520), Touch(150, 520), 0},
      {"down inside, up outside", Touch(150, 520), Touch(150, 400), 0},
      {"upside-down y would hit", Vec2(150, 520), Vec2(150, 520), 0},
  };
  for (const Case& c : cases) {
    presses = 0;
    InputFeed::TouchBegin(0, c.down);
    Frame();
    EXPECT_EQ(presses, 0) << c.what << ": nothing while held";
    InputFeed::TouchMove(0, c.up);
    InputFeed::TouchEnd(0, c.up);
    Frame();
    Frame();
    EXPECT_EQ(presses, c.expected) << c.what;
  }
}

TEST_F(ImmediateGui, OneLiftPressesOnlyTheFirstOfOverlappingButtons) {
  int a = 0, b = 0;
  pass_->fn = [&] {
    a += GUI::Button(Rect(0, 0, 100, 100), "A");
    b += GUI::Button(Rect(50, 50, 100, 100), "B");
  };
  InputFeed::TouchBegin(0, Touch(75, 75));
  InputFeed::TouchEnd(0, Touch(75, 75));
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
}

TEST_F(ImmediateGui, TwoFingersPressTwoButtonsInOneFrame) {
  int a = 0, b = 0;
  pass_->fn = [&] {
    a += GUI::Button(Rect(0, 0, 100, 100), "A");
    b += GUI::Button(Rect(200, 0, 100, 100), "B");
  };
  InputFeed::TouchBegin(1, Touch(50, 50));
  InputFeed::TouchBegin(2, Touch(250, 50));
  Frame();
  InputFeed::TouchEnd(1, Touch(50, 50));
  InputFeed::TouchEnd(2, Touch(250, 50));
  Frame();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
}

TEST_F(ImmediateGui, SkinAndColourResetEveryPassAndLabelsAreRecorded) {
  auto big = std::make_shared<GUISkin>();
  big->label.fontSize = 40;
  int seenSize = -1;
  Color seenColor;
  pass_->fn = [&] {
    seenSize = GUI::skin().label.fontSize;
    seenColor = GUI::color;
    GUI::SetSkin(big);
    GUI::color = Color(1, 0, 0, 1);
    GUILayout::Label(" fps: 60.00");
    GUI::Box(Rect(0, 0, 800, 600), "WAIT...");
  };
  Frame();
  Frame();
  EXPECT_EQ(seenSize, 0);  // the default skin again
  EXPECT_EQ(seenColor, Color(1, 1, 1, 1));
  EXPECT_EQ(GUI::DrawnTexts(), (std::vector<std::string>{" fps: 60.00", "WAIT..."}));
}

TEST_F(ImmediateGui, TextMeasuresHeadlessWithCyrillicAndWraps) {
  GUIStyle s;
  s.fontSize = 20;
  s.padding = 0;
  Vec2 latin = GUI::CalcSize("Let's go!", s);
  Vec2 cyr = GUI::CalcSize("Поехали!", s);
  EXPECT_GT(latin.x, 40);
  EXPECT_GT(cyr.x, 40);
  EXPECT_FLOAT_EQ(cyr.y, 20);
  // A glyph the font lacks would measure as a fallback box of the same width for every letter;
  // real Cyrillic glyphs differ in width.
  EXPECT_NE(GUI::CalcSize("Ш", s).x, GUI::CalcSize("г", s).x);
  s.wordWrap = true;
  Vec2 wrapped = GUI::CalcSize("one two three four five six", s, 80);
  EXPECT_LE(wrapped.x, 80);
  EXPECT_GE(wrapped.y, 60);
  EXPECT_FLOAT_EQ(GUI::CalcSize("two\r\nlines", s).y, 40);
  // Rich text tags take no room.
  EXPECT_FLOAT_EQ(GUI::CalcSize("<color=#ff0000>red</color>", s).x, GUI::CalcSize("red", s).x);
}

}  // namespace
}  // namespace rh
