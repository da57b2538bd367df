// The options file: eight lines or the defaults.
#include <gtest/gtest.h>

#include <string>

#include "game/state/options.h"
#include "runtime/core/log.h"
#include "state_fixture.h"

namespace rh::game::testing {
namespace {

// The option values are statics shared by every test in the process, so they are reset after each
// test, before the base teardown runs.
class OptionsFileTest : public StateTest {
 protected:
  void TearDown() override {
    options_file::ResetForTests();
    StateTest::TearDown();
  }
  // Joins the eight values in the order of the file's lines, each followed by a space, so one
  // comparison covers them all. The third number is the language.
  static std::string Values() {
    std::string s;
    for (int32_t v : {option_values::quallvl, option_values::reflect, language_state::lang, option_values::bots,
                      option_values::water, option_values::sfps, steering_option::rulen, option_values::limitfps})
      s += std::to_string(v) + " ";
    return s;
  }
};

TEST_F(OptionsFileTest, AnythingButEightLinesIsReplacedByTheDefaults) {
  const std::string fresh = "2\n2\n0\n1\n1\n0\n0\n1\n";
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
  } cases[] = {{"missing", nullptr}, {"empty", ""}, {"seven lines", "5\n4\n1\n2\n2\n1\n1\n"},
               {"nine lines", "5\n4\n1\n2\n2\n1\n1\n3\n0\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options_file::ResetForTests();
    // Set away from its default 0, so that a 0 in third place proves Load put it back.
    language_state::lang = 1;
    // The missing case has to stay first, because every Load leaves an option.kvz behind for the
    // cases after it.
    if (c.file) Write("option.kvz", c.file);
    options_file::Load();
    EXPECT_EQ(Read("option.kvz"), fresh);
    EXPECT_EQ(Values(), "2 2 0 1 1 0 0 1 ") << "the stored language is discarded too";
  }
}

TEST_F(OptionsFileTest, EightLinesAreTakenAsTheyAreAndSavedBack) {
  Write("option.kvz", "5\r\n4\n1\n2\n-3\n1\n1\n9\n");  // out of range values stay
  options_file::Load();
  EXPECT_EQ(Values(), "5 4 1 2 -3 1 1 9 ");
  option_values::bots = 0;
  ASSERT_TRUE(options_file::Save());
  EXPECT_EQ(Read("option.kvz"), "5\n4\n1\n0\n-3\n1\n1\n9\n");
}

TEST_F(OptionsFileTest, ALineThatIsNotANumberReadsAsItsDefault) {
  LogCapture log;
  Write("option.kvz", "3\n2\nxx\n2\n1\n0\n1\n99999\n");
  options_file::Load();
  EXPECT_EQ(Values(), "3 2 0 2 1 0 1 1 ");
  EXPECT_TRUE(log.Contains(Path("option.kvz") + " line 3: \"xx\" is not a whole number; using 0"));
  EXPECT_TRUE(log.Contains(Path("option.kvz") + " line 8: \"99999\" is not a whole number; using 1"));
}

}  // namespace
}  // namespace rh::game::testing
