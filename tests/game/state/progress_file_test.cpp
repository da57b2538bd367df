// Reading and writing the progress file: new installations, both versions, damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/state/money.h"
#include "game/state/save_progress.h"
#include "game/state/selected_car.h"
#include "game/state/state_fixture.h"
#include "game/state/text_lines.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"

namespace rh::game::testing {
namespace {

using S = save_progress;

// A version 2 file by line: 1 header, 2 to 4 position, 5 to 7 rotation, 8 money, 9 order flag, 10
// to 18 order fields, 19 car count, 20 current car, then one fuel and health pair per car. The
// tests below address lines by these numbers.
const std::string kNewFile =
    "saveplayer ver 2.0\n-404.5\n0.2\n-1396.9\n0\n0\n0\n30000\nFalse\n"
    "0\n0\n0\n0\n0\n0\n0\n0\n0\n3\n1\n70\n100\n40\n100\n100\n100\n";

// The last line gets its terminator too, so the number of terminators equals the number of lines.
std::string Lines(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string s;
  for (auto& l : lines) s += l + end;
  return s;
}

// The progress component as a scene creates it: defaults, then the file.
void CreateProgressComponent() { GameObject::Create("Main Camera")->AddComponent<save_progress>(); }

// Looks only at the static fields. Tests that care about the bytes on disk compare the file with
// kNewFile as well.
void ExpectNewGameState() {
  EXPECT_FLOAT_EQ(S::posx, -404.5f);
  EXPECT_FLOAT_EQ(S::posy, 0.2f);
  EXPECT_FLOAT_EQ(S::posz, -1396.9f);
  EXPECT_EQ(S::rotx + S::roty + S::rotz, 0);
  EXPECT_EQ(S::money, 30000);
  EXPECT_FALSE(S::EstZakaz);
  EXPECT_EQ(S::zakaz_cost, 0);
  EXPECT_EQ(S::currentCarID, 1);
  EXPECT_EQ(S::bnz, (S::PerCar{70, 40, 100}));
  EXPECT_EQ(S::hp, (S::PerCar{100, 100, 100}));
}

TEST_F(StateTest, FirstStartWritesTheNewFileAndLoadsIt) {
  LogCapture log;
  CreateProgressComponent();
  EXPECT_EQ(Read("saveplayer.kvz"), kNewFile);
  EXPECT_EQ(S::pathSaveFile, dir_ + "/saveplayer.kvz");
  // 18 lines from the header to the order cost, the car count, the current car and 3 cars with 2
  // lines each: 18 + 2 + 6 = 26.
  EXPECT_EQ(S::CountStringInFile("saveplayer.kvz"), 26);
  EXPECT_EQ(S::FileVersion("saveplayer.kvz"), 2);
  ExpectNewGameState();
  EXPECT_TRUE(log.Contains("Создан новый файл сохранения (ver: 2)"));
  EXPECT_FALSE(files::Exists(Path("saveplayer.kvz.bad")));
  // Loading does not touch the live money: it is taken when a money display starts.
  EXPECT_EQ(Money::klvmoney, 100000);
}

TEST_F(StateTest, UnrecognisedFilesAreKeptAsBadAndReplaced) {
  std::string headerWithSpace = kNewFile;
  // The header text is 18 characters long. The line feed after it stays, so the first line differs
  // from a valid one by just the trailing space.
  headerWithSpace.replace(0, 18, "saveplayer ver 2.0 ");
  struct Case {
    const char* name;
    std::string bytes;
    bool kept;  // an empty file holds nothing worth keeping
  };
  // Ten lines match neither the nine-line nor the nineteen-line layout of the files without a
  // header. The junk starts with a zero byte, so its length is given explicitly: 11 characters and
  // the literal's closing zero make 12.
  const std::vector<Case> cases = {
      {"header with a trailing space", headerWithSpace, true},
      {"header in another case", "SAVEPLAYER VER 2.0\n1\n2\n", true},
      {"empty file", "", false},
      {"ten lines", Lines(std::vector<std::string>(10, "1")), true},
      {"binary junk", std::string("\x00\x01\xff garbage", 12), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the empty file case would find the .bad copy left by the case before it.
    files::Remove(Path("saveplayer.kvz.bad"));
    Write("saveplayer.kvz", c.bytes);
    // Has to be asked before the component is created, since that replaces the file with a version
    // 2 one.
    EXPECT_EQ(S::FileVersion("saveplayer.kvz"), -1);
    LogCapture log;
    CreateProgressComponent();
    EXPECT_EQ(Read("saveplayer.kvz"), kNewFile);
    ExpectNewGameState();
    EXPECT_TRUE(log.Contains("Создан новый файл сохранения (ver: 2)"));
    EXPECT_EQ(files::Exists(Path("saveplayer.kvz.bad")), c.kept);
    if (c.kept) {
      EXPECT_EQ(Read("saveplayer.kvz.bad"), c.bytes);
      EXPECT_EQ(log.Count("Progress file " + Path("saveplayer.kvz") +
                          " is not a save this game can read; kept it as " +
                          Path("saveplayer.kvz.bad") + " and started a new one"),
                1);
    }
  }
}

// Without a header, nine lines mean position, rotation, fuel, health and money. The fuel 12.5 and
// health 55 belong to car 0, and the other two cars start as new with 40 and 100 fuel and full
// health.
TEST_F(StateTest, NineLineFileLoadsAsVersionOneWithoutOrder) {
  const std::string v1 = Lines({"10.5", "2", "-30", "0", "90", "0", "12.5", "55", "777.25"});
  Write("saveplayer.kvz", v1);
  // These stale values show that loading a file with no order and no car number clears them
  // instead of leaving them alone.
  S::currentCarID = 2;  // left from an earlier scene
  S::zakaz_cost = 99;
  S::EstZakaz = true;
  EXPECT_EQ(S::FileVersion("saveplayer.kvz"), 1);
  CreateProgressComponent();
  EXPECT_EQ(S::posx, 10.5f);
  EXPECT_EQ(S::posz, -30);
  EXPECT_EQ(S::roty, 90);
  EXPECT_EQ(S::money, 777.25f);
  EXPECT_FALSE(S::EstZakaz);
  EXPECT_EQ(S::zakaz_st_punkt + S::zakaz_fn_okno + S::zakaz_type + S::zakaz_ves + S::zakaz_cost, 0);
  EXPECT_EQ(S::zakaz_distan, 0);
  EXPECT_EQ(S::currentCarID, 0);
  EXPECT_EQ(S::bnz, (S::PerCar{12.5f, 40, 100}));
  EXPECT_EQ(S::hp, (S::PerCar{55, 100, 100}));
  // The file stays as it was until the next save.
  EXPECT_EQ(Read("saveplayer.kvz"), v1);
}

TEST_F(StateTest, NineteenLineFileLoadsItsOrder) {
  // Written on another system: CRLF line ends, booleans in lower case.
  Write("saveplayer.kvz", Lines({"1", "2", "3", "4", "5", "6", "7", "8", "9", "true", "11", "12",
                                 "13", "14", "15.5", "6", "-17", "1800", "1900"},
                                "\r\n"));
  CreateProgressComponent();
  EXPECT_TRUE(S::EstZakaz);
  EXPECT_EQ(S::money, 9);
  EXPECT_EQ(S::zakaz_st_punkt, 11);
  EXPECT_EQ(S::zakaz_st_okno, 12);
  EXPECT_EQ(S::zakaz_fn_punkt, 13);
  EXPECT_EQ(S::zakaz_fn_okno, 14);
  EXPECT_EQ(S::zakaz_distan, 15.5f);
  EXPECT_EQ(S::zakaz_type, 6);
  EXPECT_EQ(S::zakaz_damage, -17);
  EXPECT_EQ(S::zakaz_ves, 1800);
  EXPECT_EQ(S::zakaz_cost, 1900);
  EXPECT_EQ(S::currentCarID, 0);
  EXPECT_EQ(S::bnz, (S::PerCar{7, 40, 100}));
}

// A version 2 file with `n` cars, car i having fuel 10 + i and health 50 + i.
std::string Version2(int n, int cars, int currentCar = 0) {
  std::vector<std::string> l =
      SplitLines("saveplayer ver 2.0\n1\n2\n3\n0\n180\n0\n500\nFalse\n0\n0\n0\n0\n0\n0\n0\n0\n0\n");
  l.push_back(std::to_string(n));
  l.push_back(std::to_string(currentCar));
  for (int i = 0; i < cars; ++i) {
    l.push_back(std::to_string(10 + i));
    l.push_back(std::to_string(50 + i));
  }
  return Lines(l);
}

// The count decides between two kinds of absence. A car beyond the count gets the new-game values,
// while a car within the count whose lines are missing reads as 0. With a count of 3 and one pair
// in the file, cars 1 and 2 end with 0 fuel and 0 health; with a count of 2, car 2 gets 100 and
// 100.
TEST_F(StateTest, CarCountDecidesWhichCarsAreRead) {
  struct Case {
    int n, carsInFile;
    S::PerCar bnz, hp;
  };
  const std::vector<Case> cases = {
      {3, 3, {10, 11, 12}, {50, 51, 52}},
      {2, 2, {10, 11, 100}, {50, 51, 100}},  // the third car starts as new
      {0, 0, {70, 40, 100}, {100, 100, 100}},
      {-4, 0, {70, 40, 100}, {100, 100, 100}},
      {5, 5, {10, 11, 12}, {50, 51, 52}},  // cars that do not exist are not read
      {1000000, 3, {10, 11, 12}, {50, 51, 52}},
      {3, 1, {10, 0, 0}, {50, 0, 0}},  // cut short: missing lines read as 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("N = " + std::to_string(c.n) + ", cars in file " + std::to_string(c.carsInFile));
    Write("saveplayer.kvz", Version2(c.n, c.carsInFile, 1));
    LogCapture log;
    CreateProgressComponent();
    EXPECT_EQ(S::bnz, c.bnz);
    EXPECT_EQ(S::hp, c.hp);
    EXPECT_EQ(S::currentCarID, 1);
    EXPECT_EQ(S::roty, 180);
    // A count that disagrees with the file is accepted without a warning. The streamed text is
    // evaluated only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Texts().front();
  }
}

TEST_F(StateTest, UnreadableLinesReadAsZeroWithOneWarningEach) {
  // The index is written as the line number minus 1, so that the numbers here match those in the
  // warnings below.
  std::vector<std::string> lines = SplitLines(Version2(3, 3, 1));
  lines[2 - 1] = "12,5";                  // posx: a decimal comma
  lines[9 - 1] = "yes";                   // EstZakaz
  lines[16 - 1] = "40000";                // zakaz_damage: beyond 16 bits
  // The valid file names car 1, so a 0 afterwards can only come from refusing the 7.
  lines[20 - 1] = "7";                    // currentCarID: no such car
  // Longer than the 40 characters a warning quotes, so the expected message ends in three dots.
  lines[22 - 1] = std::string(100, 'x');  // hp[0]
  Write("saveplayer.kvz", Lines(lines));
  LogCapture log;
  CreateProgressComponent();
  EXPECT_EQ(S::posx, 0);
  EXPECT_EQ(S::posy, 2);
  EXPECT_FALSE(S::EstZakaz);
  EXPECT_EQ(S::zakaz_damage, 0);
  EXPECT_EQ(S::currentCarID, 0);
  EXPECT_EQ(S::bnz[0], 10);
  EXPECT_EQ(S::hp[0], 0);
  EXPECT_EQ(S::hp[1], 51);
  const std::string p = Path("saveplayer.kvz");
  // Comparing the whole list also proves the order of the warnings and that no other line caused
  // one.
  EXPECT_EQ(log.Texts(),
            (std::vector<std::string>{
                p + " line 2: \"12,5\" is not a number, read as 0",
                p + " line 9: \"yes\" is not True or False, read as False",
                p + " line 16: \"40000\" is not a whole number from -32768 to 32767, read as 0",
                p + " line 20: \"7\" is not a car number (0 to 2), read as 0",
                p + " line 22: \"" + std::string(40, 'x') + "...\" is not a number, read as 0",
            }));
  // A readable file is not replaced because of its values.
  EXPECT_FALSE(files::Exists(Path("saveplayer.kvz.bad")));
}

// Numbers a float cannot hold, and fuel and health outside their ranges: each line gets one
// warning and a safe value, and the next save writes a file that reads back without a word.
TEST_F(StateTest, OutOfRangeNumbersAreRefusedOrClamped) {
  struct Case {
    int line;
    std::string text;
    float* field;
    float expected;
    std::string warning;  // after "<file> line N: "
  };
  // Ten million digits check that a very long line is refused and that its warning still quotes
  // only 40 characters.
  const std::string huge(10'000'000, '9');
  // Text that does not fit a float is refused and read as 0, while a readable number outside its
  // range goes to the nearer limit. 1e39 is above the largest float, about 3.4e38, so it becomes
  // 0; 1e30 fits a float, so as fuel of car 2 it is clamped to 100. The fuel limit differs by car:
  // 70, 40 and 100.
  const std::vector<Case> cases = {
      {2, "1e39", &S::posx, 0, "\"1e39\" is beyond the range of a float, read as 0"},
      {3, huge, &S::posy, 0, "\"" + huge.substr(0, 40) + "...\" is not a number, read as 0"},
      {4, "NaN", &S::posz, 0, "\"NaN\" is not a number, read as 0"},
      {5, "Infinity", &S::rotx, 0, "\"Infinity\" is not a number, read as 0"},
      {8, "-1e39", &S::money, 0, "\"-1e39\" is beyond the range of a float, read as 0"},
      {8, "1e-400", &S::money, 0, ""},  // too small is zero, not an error
      {21, "80", &S::bnz[0], 70, "\"80\" is outside the fuel range 0 to 70, read as 70"},
      {22, "-50", &S::hp[0], 0, "\"-50\" is outside the health range 0 to 100, read as 0"},
      {24, "150", &S::hp[1], 100, "\"150\" is outside the health range 0 to 100, read as 100"},
      {25, "1e30", &S::bnz[2], 100, "\"1e30\" is outside the fuel range 0 to 100, read as 100"},
      {23, "-0.5", &S::bnz[1], 0, "\"-0.5\" is outside the fuel range 0 to 40, read as 0"},
  };
  const std::string p = Path("saveplayer.kvz");
  for (const auto& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + " " + c.text.substr(0, 20));
    // Each case starts from a valid file with one line changed, so any warning must come from that
    // line.
    std::vector<std::string> lines = SplitLines(Version2(3, 3, 1));
    lines[c.line - 1] = c.text;
    Write("saveplayer.kvz", Lines(lines));
    LogCapture log;
    CreateProgressComponent();
    EXPECT_EQ(*c.field, c.expected);
    if (c.warning.empty()) EXPECT_TRUE(log.Lines().empty());
    else EXPECT_EQ(log.Texts(), (std::vector<std::string>{p + " line " + std::to_string(c.line) + ": " + c.warning}));
    ASSERT_TRUE(S::WriteVariablesInFile());
    // Drops the warning of the first load, so the check after the second load sees only what the
    // saved file causes.
    log.Clear();
    CreateProgressComponent();
    EXPECT_EQ(*c.field, c.expected);
    EXPECT_TRUE(log.Lines().empty()) << log.Texts().front();
  }
  // The old format's only car is checked the same way.
  std::vector<std::string> v1 = SplitLines("1\n2\n3\n0\n0\n0\n99\n-50\n500\n");
  Write("saveplayer.kvz", Lines(v1));
  LogCapture log;
  CreateProgressComponent();
  EXPECT_EQ(S::bnz[0], 70);
  EXPECT_EQ(S::hp[0], 0);
  EXPECT_EQ(log.Lines().size(), 2u);
}

// Each non-finite field is replaced as it is written, with one warning: posx by its start value,
// health by 100, money and the order distance by 0. The finite posz goes out unchanged.
TEST_F(StateTest, NonFiniteValuesAreNeverWritten) {
  CreateProgressComponent();
  const float inf = std::numeric_limits<float>::infinity();
  S::posx = inf;
  S::money = std::nanf("");
  S::hp[1] = -inf;
  S::zakaz_distan = inf;
  LogCapture log;
  ASSERT_TRUE(S::WriteVariablesInFile());
  const std::string text = Read("saveplayer.kvz");
  // "nf" occurs in inf and Infinity, and "aN" in NaN. Neither occurs in the header or in True and
  // False, so a match can only be a bad number.
  EXPECT_EQ(text.find("nf"), std::string::npos) << text;
  EXPECT_EQ(text.find("aN"), std::string::npos) << text;
  EXPECT_EQ(log.Lines().size(), 4u);
  log.Clear();
  CreateProgressComponent();
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_FLOAT_EQ(S::posx, -404.5f);
  EXPECT_FLOAT_EQ(S::posz, -1396.9f);
  EXPECT_EQ(S::money, 0);
  EXPECT_EQ(S::hp[1], 100);
  EXPECT_EQ(S::zakaz_distan, 0);
}

// Numbers are written with up to seven significant digits. 1234567 has seven and stays plain,
// while 12345678 has eight and becomes 1.234568E+07. 1e7 and 1e-05 also take the exponent form,
// with a sign and two digits.
TEST_F(StateTest, FloatsAreWrittenInTheInvariantGeneralFormat) {
  S::posx = -404.5f;
  S::posy = 0.2f;
  S::posz = 12345678;
  S::rotx = 359.99f;
  S::rotz = 1234567;
  S::money = 1e7f;
  S::zakaz_distan = 1e-05f;
  // Only the fuel is set. No component is created in this test, so the health lines of all three
  // cars are expected as 0.
  S::bnz = {0.5f, 12.25f, 99};
  S::currentCarID = 2;
  ASSERT_TRUE(S::WriteVariablesInFile());
  const std::string text = Read("saveplayer.kvz");
  EXPECT_EQ(text,
            "saveplayer ver 2.0\n-404.5\n0.2\n1.234568E+07\n359.99\n0\n1234567\n1E+07\nFalse\n"
            "0\n0\n0\n0\n1E-05\n0\n0\n0\n0\n3\n2\n0.5\n0\n12.25\n0\n99\n0\n");
  // Clears the fields first, so the values checked below must have come from the file.
  S::ResetStatics();
  S::LoadSave();
  EXPECT_EQ(S::posx, -404.5f);
  EXPECT_EQ(S::zakaz_distan, 1e-05f);
  // The rounding to seven digits is lost for good: 12345678 comes back as 12345680.
  EXPECT_FLOAT_EQ(S::posz, 12345680);
  EXPECT_EQ(S::rotz, 1234567);
  EXPECT_EQ(S::money, 1e7f);
  EXPECT_EQ(S::bnz[1], 12.25f);
  EXPECT_EQ(S::currentCarID, 2);
}

TEST_F(StateTest, ChangeOfCarGoesToStartWithoutOrder) {
  CreateProgressComponent();
  S::posx = 5;
  S::roty = 45;
  S::money = 1500;
  S::EstZakaz = true;
  S::zakaz_cost = 4200;
  S::bnz[0] = 33;
  Money::klvmoney = 99;  // not copied: the progress state's money is written
  // The method takes the new car from here, so it must be set before the call. Creating the
  // component left car 1 current, so a 0 afterwards shows the change.
  selected_car::numbcar = 0;
  S::ChangeCarAndGoToStartPosition();
  EXPECT_EQ(S::posx, -404.5f);
  EXPECT_EQ(S::roty, 0);
  EXPECT_FALSE(S::EstZakaz);
  EXPECT_EQ(S::currentCarID, 0);
  // No save is called in between, so finding the values again after this reset shows that the car
  // change wrote the file itself.
  S::ResetStatics();
  S::LoadSave();
  EXPECT_EQ(S::posx, -404.5f);
  EXPECT_EQ(S::money, 1500);
  EXPECT_FALSE(S::EstZakaz);
  EXPECT_EQ(S::zakaz_cost, 4200);  // the other order fields keep their values
  EXPECT_EQ(S::currentCarID, 0);
  EXPECT_EQ(S::bnz[0], 33);
}

TEST_F(StateTest, ResetGivesTheNewGameWhateverWasSaved) {
  Write("saveplayer.kvz", Version2(3, 3, 2));
  CreateProgressComponent();
  // Makes sure the old save was really loaded, so that the new-game values below are the work of
  // the reset.
  ASSERT_EQ(S::money, 500);
  Money::klvmoney = 123;
  S::ResetProgress();
  EXPECT_EQ(Read("saveplayer.kvz"), kNewFile);
  ExpectNewGameState();
  EXPECT_EQ(Money::klvmoney, 123);  // until a money display starts
  // A reset overwrites a readable save without keeping a copy; only unrecognised files are kept as
  // .bad.
  EXPECT_FALSE(files::Exists(Path("saveplayer.kvz.bad")));
}

TEST_F(StateTest, NewGameStillStartsWhenTheFolderCannotBeWritten) {
  // The parent folder does not exist either, so creating the file fails. The new-game values must
  // still be set in memory, and the log must name the full path that could not be written.
  Paths::SetData(dir_ + "/missing/folder");
  LogCapture log;
  CreateProgressComponent();
  EXPECT_FALSE(log.Contains("Создан новый файл сохранения (ver: -1)"));
  EXPECT_TRUE(log.Contains("Cannot create the progress file " + dir_ +
                           "/missing/folder/saveplayer.kvz; this game is not saved"));
  ExpectNewGameState();
}

}  // namespace
}  // namespace rh::game::testing
