#include <gtest/gtest.h>

#include <functional>

#include "runtime/core/engine.h"
#include "runtime/core/game_object.h"
#include <imgui.h>

#include "runtime/gui/gui.h"
#include "runtime/gui/gui_draw.h"
#include "runtime/gui/gui_dump.h"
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

TEST_F(ImmediateGui, ATextInABoxOfItsOwnMeasureStaysOnOneLine) {
  // Instrument labels are sized by their own measure; rounding must never push a word down.
  for (const char* text : {"15 km/h", "1686 rpm", "100 liter", "Подключиться", "-12 km/h"})
    for (float size = 8; size <= 48; size += 1) {
      Vec2 m = guidraw::Measure(text, size, 0);
      EXPECT_EQ(guidraw::Layout(text, size, m.x).size(), 1u) << text << " at " << size;
    }
}

// The pause menu's pattern: a button opens a page drawn in the same pass, with a button at the
// same place; the tap that opened the page must not press it.
TEST_F(ImmediateGui, APageOpenedByAButtonDoesNotTakeTheSameTap) {
  int page = 1, yes = 0;
  pass_->fn = [&] {
    if (page == 1 && GUI::Button(Rect(0, 250, 400, 100), "Garage")) page = 2;
    if (page == 2 && GUI::Button(Rect(0, 250, 400, 100), "Yes")) ++yes;
  };
  auto tap = [&] {
    InputFeed::TouchBegin(0, Touch(100, 300));
    Frame();
    InputFeed::TouchEnd(0, Touch(100, 300));
    Frame();
    Frame();
  };
  tap();
  EXPECT_EQ(page, 2);
  EXPECT_EQ(yes, 0);
  ASSERT_NE(GuiDump::Find("Yes", "button"), nullptr);  // drawn in the same pass
  tap();
  EXPECT_EQ(yes, 1);
}

TEST_F(ImmediateGui, ButtonTextsThatDoNotFitShrinkAndOthersKeepTheirSize) {
  struct Case {
    const char* text;
    Rect rect;
    int fontSize;
    bool shrinks;
  } cases[] = {
      {"Подключиться к серверу", Rect(0, 0, 160, 60), 30, true},
      {"Политика конфиденциальности", Rect(0, 100, 360, 90), 45, true},
      {"Политика конфиденциальности", Rect(0, 100, 720, 90), 45, false},
      {"Да", Rect(0, 200, 200, 60), 30, false},
      {"Мультиплеер\r\n(БЕТА)", Rect(0, 300, 258, 135), 45, true},
      {"Multiplayer\r\n(BETA)", Rect(0, 300, 258, 135), 45, false},
      {"Вызвать 911", Rect(0, 450, 40, 60), 30, true},  // one word too wide: smaller, not broken
  };
  for (const Case& c : cases) {
    GUIStyle style = GUI::skin().button;
    style.fontSize = c.fontSize;
    pass_->fn = [&] { GUI::Button(c.rect, c.text, style); };
    Frame();
    const GuiElement* e = GuiDump::Find(c.text, "button");
    ASSERT_NE(e, nullptr) << c.text;
    EXPECT_EQ(e->maxFontSize, c.fontSize) << c.text;
    EXPECT_LE(e->fontSize, c.fontSize) << c.text;
    EXPECT_EQ(e->fontSize < c.fontSize, c.shrinks) << c.text << " at " << e->fontSize;
    // At the size drawn the text fits inside the padding.
    GUIStyle drawn = style;
    drawn.fontSize = static_cast<int>(e->fontSize);
    Vec2 size = GUI::CalcSize(c.text, drawn, c.rect.width);
    EXPECT_LE(size.y, c.rect.height + 0.5f) << c.text;
    if (c.shrinks && e->fontSize > 1) {
      drawn.fontSize += 1;  // and one pixel more would not
      Vec2 bigger = GUI::CalcSize(c.text, drawn, c.rect.width);
      bool splitsOrOverflows = bigger.y > c.rect.height + 0.5f || bigger.x > c.rect.width + 0.5f ||
                               guidraw::FitSize(c.text, e->fontSize + 1, true,
                                                Vec2(c.rect.width - 8, c.rect.height - 8)) <
                                   e->fontSize + 1;
      EXPECT_TRUE(splitsOrOverflows) << c.text;
    }
  }
}

// A loading screen whose OnGUI runs first still covers the rest with a lower depth.
TEST_F(ImmediateGui, LowerDepthDrawsOnTopWhateverTheCallbackOrder) {
  GUIStyle red, blue;
  red.background = Color(1, 0, 0, 1);
  blue.background = Color(0, 0, 1, 1);
  pass_->fn = [&] {
    GUI::depth = -1;
    GUI::Box(Rect(0, 0, 800, 600), "", red);
  };
  auto* later = GameObject::Create("later")->AddComponent<Pass>();
  int depthSeen = 99;
  later->fn = [&] {
    depthSeen = GUI::depth;  // still -1: the depth holds, like GUI::color, until changed
    GUI::depth = 0;
    GUI::Box(Rect(100, 100, 200, 200), "", blue);
  };
  Frame();
  Frame();
  EXPECT_EQ(depthSeen, -1);
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  ASSERT_GT(dl->VtxBuffer.Size, 0);
  // The last vertex drawn is red (its alpha may be an anti-aliased edge's 0).
  ImU32 lastColour = dl->VtxBuffer[dl->VtxBuffer.Size - 1].col & 0x00FFFFFFu;
  EXPECT_EQ(lastColour, ImGui::ColorConvertFloat4ToU32(ImVec4(1, 0, 0, 1)) & 0x00FFFFFFu);
  // The dump keeps the call order and tells the depths.
  ASSERT_EQ(GuiDump::LastPass().size(), 2u);
  EXPECT_EQ(GuiDump::LastPass()[0].depth, -1);
  EXPECT_EQ(GuiDump::LastPass()[1].depth, 0);
}

TEST(GuiFont, HasTheGlyphsOfTheGamesTexts) {
  guidraw::EnsureContext();
  ImFont* font = guidraw::Font();
  ASSERT_NE(font, nullptr);
  const char* texts[] = {"Quality level: Fantastic", "Уровень отражений: Очень высоко",
                         "Ёжик ёлка", "Заказ №12", "It will cost 5000$", "Ждите… — «ок»"};
  for (const char* t : texts) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(t); *p;) {
      // UTF-8 of up to three bytes is enough for these texts.
      unsigned int c = *p++;
      if (c >= 0xE0) c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F), p += 2;
      else if (c >= 0xC0) c = ((c & 0x1F) << 6) | (p[0] & 0x3F), p += 1;
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr)
          << "U+" << std::hex << c << " in " << t;
    }
  }
}

}  // namespace
}  // namespace rh
