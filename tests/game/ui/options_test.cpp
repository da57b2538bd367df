// The options: the file as the menu loads it, the settings' texts and steps in both languages,
// the banner as the pages change, and the FPS counter's text and frame-rate cap.
#include <gtest/gtest.h>

#include "game/ui/menuoptions.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/render/render_settings.h"
#include "ui_fixture.h"

namespace rh::game::testing {
namespace {

// Drives the options through their shared statics, the option.kvz file in the fixture's temporary
// folder, and the menu's own buttons. Loading fills the statics from the file, saving writes them
// back, and the fixture resets both between tests. The component tests need whole frames, because
// page changes, banner requests and the frame-rate cap are only checked after the engine has run.
// Values joins the eight statics in the order of the file's lines, each followed by a space, so an
// expected string must end in a space too.
std::string Values() {
  std::string s;
  for (int32_t v : {option_values::quallvl, option_values::reflect, language_state::lang, option_values::bots,
                    option_values::water, option_values::sfps, steering_option::rulen, option_values::limitfps})
    s += std::to_string(v) + " ";
  return s;
}

class OptionsTest : public UiTest {};

// The number of lines decides the file's fate. Seven or nine lines, or a blank line after the
// eighth, discard every value and rewrite the defaults, while CRLF or a missing last newline still
// counts as eight and leaves the bytes alone. Within eight lines each bad one falls back by
// itself: "abc", "3.0", "40000" and "" give 2, 2, 1 and 1 with four warnings, and the good lines
// between them are kept.
TEST_F(OptionsTest, TheFileAsTheMenuLoadsIt) {
  const char* fresh = "2\n2\n0\n1\n1\n0\n0\n1\n";
  struct Case {
    const char* name;
    const char* file;  // nullptr: none
    const char* values;
    const char* after;  // the file's bytes after loading
    int warnings;       // lines read as their default
  } cases[] = {
      {"missing", nullptr, "2 2 0 1 1 0 0 1 ", fresh, 0},
      {"seven lines", "5\n4\n1\n2\n2\n1\n1\n", "2 2 0 1 1 0 0 1 ", fresh, 0},
      {"eight lines", "5\n4\n1\n2\n2\n1\n1\n3\n", "5 4 1 2 2 1 1 3 ", "5\n4\n1\n2\n2\n1\n1\n3\n", 0},
      {"nine lines", "5\n4\n1\n2\n2\n1\n1\n3\n0\n", "2 2 0 1 1 0 0 1 ", fresh, 0},
      {"no final newline", "5\n4\n1\n2\n2\n1\n1\n3", "5 4 1 2 2 1 1 3 ", "5\n4\n1\n2\n2\n1\n1\n3", 0},
      {"CRLF", "5\r\n4\r\n1\r\n2\r\n2\r\n1\r\n1\r\n3\r\n", "5 4 1 2 2 1 1 3 ", "5\r\n4\r\n1\r\n2\r\n2\r\n1\r\n1\r\n3\r\n", 0},
      {"trailing blank line", "5\n4\n1\n2\n2\n1\n1\n3\n\n", "2 2 0 1 1 0 0 1 ", fresh, 0},
      {"out of range kept", "9\n-4\n1\n7\n2\n1\n1\n3\n", "9 -4 1 7 2 1 1 3 ", "9\n-4\n1\n7\n2\n1\n1\n3\n", 0},
      {"not whole numbers", "abc\n3.0\n1\n40000\n\n1\n1\n3\n", "2 2 1 1 1 1 1 3 ", "abc\n3.0\n1\n40000\n\n1\n1\n3\n", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole table, so each case clears the loaded options and the file
    // left by the case before.
    options_file::ResetForTests();
    std::filesystem::remove(Path("option.kvz"));
    if (c.file) Write("option.kvz", c.file);
    LogCapture log;
    menuoptions::LoadOptions();
    EXPECT_EQ(Values(), c.values);
    EXPECT_EQ(Read("option.kvz"), c.after);
    int warnings = 0;
    // Adds one only for a warning that names a line of the file; other log output does not disturb
    // the count.
    for (const LogLine& l : log.Lines()) warnings += l.level == LogLevel::Warning && l.text.find("option.kvz line") != std::string::npos;
    EXPECT_EQ(warnings, c.warnings);
    // The option keeps the raw number while the engine gets a clamped one: a stored 9 stays 9 but
    // applies level 5.
    EXPECT_EQ(QualitySettings::GetQualityLevel(), std::clamp(option_values::quallvl, 0, 5));
  }
}

TEST_F(OptionsTest, AcceptWritesTheSameEightLines) {
  // With no file yet this yields the defaults 2 2 0 1 1 0 0 1, so the two edits below must show up
  // as the fourth and seventh lines.
  menuoptions::LoadOptions();
  option_values::bots = 2;
  steering_option::rulen = 1;
  menuoptions::SaveOptions();
  EXPECT_EQ(Read("option.kvz"), "2\n2\n0\n2\n1\n0\n1\n1\n");
  EXPECT_EQ(options_page::ind, 1);
  // An edit that is never saved: discarding has to bring back the accepted 2, not the default 1.
  option_values::bots = 0;
  menuoptions::DiscardOptions();
  EXPECT_EQ(option_values::bots, 2);
}

// Values are passed in rather than read from the options, so out-of-range ones can be tried
// directly. The last choice wraps to 0, and a value outside the choices also steps to 0 and leaves
// nothing after the colon.
TEST_F(OptionsTest, EachSettingsTextAndStepInBothLanguages) {
  struct Case {
    option_setting setting;
    int value;
    int next;
    const char* english;
    const char* russian;
  } cases[] = {
      {option_setting::quality, 0, 1, "Quality level: Fastest", "Уровень графики: Очень низко"},
      {option_setting::quality, 2, 3, "Quality level: Simple", "Уровень графики: Просто"},
      {option_setting::quality, 5, 0, "Quality level: Fantastic", "Уровень графики: Очень высоко"},
      {option_setting::quality, 6, 0, "Quality level: ", "Уровень графики: "},
      {option_setting::quality, -3, 0, "Quality level: ", "Уровень графики: "},
      {option_setting::reflection, 0, 1, "Reflection: Fast", "Уровень отражений: Низко"},
      {option_setting::reflection, 4, 0, "Reflection: Fantastic", "Уровень отражений: Очень высоко"},
      {option_setting::traffic, 1, 2, "Car traffic: Medium", "Поток авто: Средний"},
      {option_setting::traffic, 2, 0, "Car traffic: High", "Поток авто: Высокий"},
      {option_setting::water, 0, 1, "Water: Fast", "Вода: Низко"},
      {option_setting::water, 1, 2, "Water: Good", "Вода: Хорошо"},
      {option_setting::water, 2, 0, "Water: Beautiful", "Вода: Высоко"},
      {option_setting::showfps, 0, 1, "Show FPS: No", "Показ FPS: Нет"},
      {option_setting::showfps, 1, 0, "Show FPS: Yes", "Показ FPS: Да"},
      {option_setting::fpslimit, 0, 1, "FPS limit: Low", "Лимит ФПС: Низкий"},
      {option_setting::fpslimit, 3, 0, "FPS limit: Ultra", "Лимит ФПС: Ультра"},
      {option_setting::fpslimit, 99, 0, "FPS limit: ", "Лимит ФПС: "},
      {option_setting::steering, 0, 1, "Steering: Buttons", "Руление: Кнопки"},
      {option_setting::steering, 1, 0, "Steering: Accelerometer", "Руление: Акселерометр"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english + std::string(" / ") + std::to_string(c.value));
    EXPECT_EQ(StepSetting(c.setting, c.value), c.next);
    // SettingText takes no language argument, so the shared table has to be refilled before each
    // comparison.
    languages::Fill(0);
    EXPECT_EQ(SettingText(c.setting, c.value), c.english);
    languages::Fill(1);
    EXPECT_EQ(SettingText(c.setting, c.value), c.russian);
  }
  int v = 2;
  // Walks 2, 3, 4, 5, 0, 1 and back to 2.
  for (int i = 0; i < 6; ++i) v = StepSetting(option_setting::quality, v);
  EXPECT_EQ(v, 2) << "six presses come back";
}

TEST_F(OptionsTest, TheBannerShowsWhenTheMenuOpensAndHidesOnContinue) {
  ScriptedAds* ads = UseScriptedAds();
  GameObject* host = GameObject::Create("Menu");
  host->AddComponent<languages>();
  auto* m = host->AddComponent<menuoptions>();
  m->garage = true;
  // TapButton searches the last GUI pass, so the menu must have been drawn before the first tap.
  Frames(2);
  struct Step {
    const char* tap;
    int ind;
    size_t calls;  // advertising requests so far
  } steps[] = {{"Menu", 1, 1},     {"Settings", 2, 1}, {"Cancel", 1, 1}, {"About the developer", 5, 1},
               {"Cancel", 1, 1},   {"Continue", 0, 2}, {"Menu", 1, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.tap);
    // Each step starts from the page the previous one opened, so a missing button ends the test
    // here.
    ASSERT_TRUE(TapButton(s.tap));
    Frames(1);
    EXPECT_EQ(options_page::ind, s.ind);
    EXPECT_EQ(ads->calls.size(), s.calls);
  }
  EXPECT_EQ(ads->calls, (std::vector<std::string>{"show banner", "hide banner", "show banner"}));
  // Leaving for the town closes the menu without a banner.
  options_page::ind = 0;
  Frames(1);
  options_page::ind = 999;
  Frames(1);
  // The count is still three: setting the page to 0 directly requests no hide, unlike the Continue
  // button, and 999 requests no show.
  EXPECT_EQ(ads->calls.size(), 3u);
}

TEST_F(OptionsTest, TheFpsCounterAndTheCap) {
  // Limits 0 to 3 map to 30, 60, 90 and 120; a value on either side, such as 7 or -1, gets 120.
  struct Case {
    int limitfps, target;
  } cases[] = {{0, 30}, {1, 60}, {2, 90}, {3, 120}, {7, 120}, {-1, 120}};
  GameObject* host = GameObject::Create("Fps");
  auto* fps = host->AddComponent<seefps>();
  for (const Case& c : cases) {
    option_values::limitfps = c.limitfps;
    Frames(1);
    EXPECT_EQ(QualitySettings::targetFrameRate(), c.target) << c.limitfps;
  }
  EXPECT_EQ(seefps::Label(59.944f), " fps: 59.94");
  option_values::sfps = 1;
  // Forty frames of 1/60 s are about 0.67 s of game time, enough for the measured rate to settle
  // near 60.
  Frames(40);
  EXPECT_NEAR(fps->fps, 60, 3);
  ASSERT_FALSE(GUI::DrawnTexts().empty());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the digits open.
  EXPECT_EQ(GUI::DrawnTexts()[0].rfind(" fps: ", 0), 0u);
}

}  // namespace
}  // namespace rh::game::testing
