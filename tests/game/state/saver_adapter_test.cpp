// The key-value store of the network settings.
#include "game/state/saver_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/state/state_fixture.h"
#include "runtime/core/log.h"

namespace rh::game::testing {
namespace {

class SaverAdapterTest : public StateTest {
 protected:
  std::string File() const { return Read("savenew.kvz"); }
  // A new run of the game: the store is read from the file again.
  SaverAdapter& Reopen() {
    // Dropping the instance makes the next Instance call read the file, so only what was saved
    // comes back. Callers go on with the returned reference.
    SaverAdapter::ResetInstance();
    return SaverAdapter::Instance();
  }
};

TEST_F(SaverAdapterTest, FirstUseCreatesAnEmptyStore) {
  auto& store = SaverAdapter::Instance();
  EXPECT_EQ(store.filePath(), dir_ + "/savenew.kvz");
  // The file is written on first use, before any Save call.
  EXPECT_EQ(File(), "{}\n");
  EXPECT_TRUE(store.GetAllKeys().empty());
}

TEST_F(SaverAdapterTest, NetworkSettingsSurviveARestartInTheirOrder) {
  auto& store = SaverAdapter::Instance();
  store.SetString("multiplayer_username", "Ivan");
  store.SetString("multiplayer_servername", "Server Name");
  store.SetInt("multiplayer_maxplayers", 5);
  store.SetString("multiplayer_username", "Player");  // replaced in place
  EXPECT_EQ(File(), "{}\n");                          // nothing is written before Save
  ASSERT_TRUE(store.Save());
  EXPECT_EQ(File(),
            "{\"multiplayer_username\":\"Player\",\"multiplayer_servername\":\"Server Name\","
            "\"multiplayer_maxplayers\":5}\n");
  auto& again = Reopen();
  // The default 8 differs from the stored 5, so a lost key could not pass unnoticed.
  EXPECT_EQ(again.GetInt("multiplayer_maxplayers", 8), 5);
  EXPECT_EQ(again.GetString("multiplayer_username", "x"), "Player");
  EXPECT_EQ(again.GetAllKeys(),
            (std::vector<std::string>{"multiplayer_username", "multiplayer_servername",
                                      "multiplayer_maxplayers"}));
}

TEST_F(SaverAdapterTest, ValuesAreWrittenAsTheirJsonKinds) {
  auto& store = SaverAdapter::Instance();
  // A whole float is written as 5.0 rather than 5, which keeps its kind: after reopening it is
  // still a floating-point number.
  store.SetFloat("whole", 5);
  // Written as the short 0.1, not as the longer digits that the float has once widened to double.
  store.SetFloat("tenth", 0.1f);
  store.SetInt("negative", -7);
  store.SetBool("on", true);
  store.SetValue("nothing", nullptr);
  // 2 to the power 40 needs more than 32 bits, so this goes through the general SetValue and is
  // read back as int64_t.
  store.SetValue("big", int64_t{1} << 40);
  // Quotes, backslashes and control characters must be escaped, since a raw line break would split
  // the store, of which just the first line is read. Cyrillic letters stay as plain UTF-8.
  store.SetString("text", "say \"hi\"\nback\\slash\ttab \x01 Привет");
  store.Save();
  EXPECT_EQ(
      File(),
      "{\"whole\":5.0,\"tenth\":0.1,\"negative\":-7,\"on\":true,\"nothing\":null,"
      "\"big\":1099511627776,\"text\":\"say \\\"hi\\\"\\nback\\\\slash\\ttab \\u0001 Привет\"}\n");
  auto& again = Reopen();
  EXPECT_EQ(again.GetFloat("whole"), 5.0f);
  EXPECT_EQ(again.GetFloat("tenth"), 0.1f);
  EXPECT_EQ(again.GetValue("whole", nullptr).is_number_float(), true);
  EXPECT_EQ(again.GetValue("big", nullptr).get<int64_t>(), int64_t{1} << 40);
  EXPECT_TRUE(again.GetBool("on"));
  // A stored null counts as present, so it reads as empty text and the default is not used.
  EXPECT_EQ(again.GetString("nothing", "default"), "");
  EXPECT_EQ(again.GetString("text"), "say \"hi\"\nback\\slash\ttab \x01 Привет");
}

TEST_F(SaverAdapterTest, TypedReadsConvertOrFallBackToTheDefault) {
  auto& store = SaverAdapter::Instance();
  store.SetValue("half", 2.5);
  store.SetValue("three_half", 3.5);
  store.SetValue("huge", int64_t{1} << 40);
  store.SetInt("five", 5);
  store.SetBool("yes", true);
  store.SetString("word", "abc");
  LogCapture log;
  // Halves round to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
  EXPECT_EQ(store.GetInt("half"), 2);
  EXPECT_EQ(store.GetInt("three_half"), 4);
  EXPECT_EQ(store.GetFloat("five"), 5.0f);
  EXPECT_EQ(store.GetString("five"), "5");
  EXPECT_EQ(store.GetString("half"), "2.5");
  EXPECT_EQ(store.GetString("yes"), "True");
  EXPECT_EQ(store.GetString("absent", "Player"), "Player");
  EXPECT_EQ(store.GetInt("absent", 9), 9);
  // Neither the conversions above nor the absent keys are worth a warning; the failed conversions
  // below log one line each.
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(store.GetInt("huge", -1), -1);
  EXPECT_EQ(store.GetFloat("word", 1.5f), 1.5f);
  // The number 5 is not converted to a boolean. The result true would look the same either way, so
  // the count of four log lines is what shows the fallback.
  EXPECT_EQ(store.GetBool("five", true), true);
  // The largest float is about 3.4e38, so 1e39 fits a double but not a float.
  store.SetValue("far", 1e39);
  EXPECT_EQ(store.GetFloat("far", 2.5f), 2.5f) << "beyond float range is not infinity";
  EXPECT_EQ(log.Count("Key \"huge\" in \"" + store.filePath() +
                      "\" holds 1099511627776, not a 32-bit whole number; using the default"),
            1);
  EXPECT_EQ(log.Lines().size(), 4u);
  // A huge stored text is quoted cut short.
  store.SetString("long", std::string(1'000'000, 'x'));
  // Emptied so that the next check sees the warning for the long text alone.
  log.Clear();
  EXPECT_EQ(store.GetInt("long", 3), 3);
  ASSERT_EQ(log.Texts().size(), 1u);
  EXPECT_LT(log.Texts()[0].size(), 400u);
}

TEST_F(SaverAdapterTest, DeletingKeys) {
  auto& store = SaverAdapter::Instance();
  store.SetInt("a", 1);
  store.SetInt("b", 2);
  store.Save();
  LogCapture log;
  store.DeleteKey("missing");
  // Deleting an absent key logs one line and changes nothing else.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Key \"missing\" not found in save file \"" +
                                                   dir_ + "/savenew.kvz\"!"}));
  store.DeleteKey("a");
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_EQ(File(), "{\"a\":1,\"b\":2}\n");  // not saved by DeleteKey
  store.DeleteAll();
  // DeleteAll writes the file at once, unlike DeleteKey, which waits for Save.
  EXPECT_EQ(File(), "{}\n");
  EXPECT_FALSE(store.HasKey("b"));
}

TEST_F(SaverAdapterTest, NullKeysAreRefused) {
  auto& store = SaverAdapter::Instance();
  store.SetInt("a", 1);
  const char* none = nullptr;
  LogCapture log;
  EXPECT_FALSE(store.HasKey(none));
  EXPECT_EQ(store.GetInt(nullptr, 7), 7);
  EXPECT_EQ(store.GetString(nullptr, "d"), "d");
  store.SetString(nullptr, "x");
  store.DeleteKey(nullptr);
  // One line for each of the five calls with a null key; reads give the default back and writes
  // store nothing.
  EXPECT_EQ(log.Count("Key is null!"), 5);
  EXPECT_EQ(store.GetAllKeys(), (std::vector<std::string>{"a"}));
}

TEST_F(SaverAdapterTest, DamagedFileIsKeptAndTheStoreStartsEmpty) {
  // Every entry fails as a JSON object on its first line: empty, not JSON, an array, a bare text,
  // cut short, followed by more text, or nested 100000 deep. An empty file counts as damaged too,
  // not as a first run.
  const std::vector<std::string> damaged = {"",           "not json\n", "[1,2]\n",
                                            "\"text\"\n", "{\"a\":1\n", "{\"a\":1} trailing\n",
                                            // would overflow the writer's stack at the next save
                                            "{\"a\":" + std::string(100000, '[') +
                                                std::string(100000, ']') + "}\n"};
  for (const auto& bytes : damaged) {
    // Cut to 40 bytes because the last entry is over 200000 bytes long.
    SCOPED_TRACE(bytes.substr(0, 40));
    Write("savenew.kvz", bytes);
    LogCapture log;
    auto& store = Reopen();
    EXPECT_TRUE(store.GetAllKeys().empty());
    // Each round replaces the kept copy, so it holds the bytes of the latest damaged file.
    EXPECT_EQ(Read("savenew.kvz.bad"), bytes);
    EXPECT_EQ(File(), "{}\n");
    EXPECT_EQ(log.Texts(),
              (std::vector<std::string>{
                  "\"" + Path("savenew.kvz") + "\" does not hold a JSON object; kept it as \"" +
                  Path("savenew.kvz.bad") + "\" and started with no saved settings"}));
  }
}

TEST_F(SaverAdapterTest, OnlyTheFirstLineIsRead) {
  // The carriage return before the line break does no harm, and the second line is ignored. Extra
  // text on the first line itself would make the file count as damaged.
  Write("savenew.kvz", "{\"a\":\"b\"}\r\nsomething else\n");
  auto& store = Reopen();
  EXPECT_EQ(store.GetString("a"), "b");
  EXPECT_FALSE(files::Exists(Path("savenew.kvz.bad")));
}

TEST_F(SaverAdapterTest, TextThatIsNotUtf8IsStillSaved) {
  auto& store = SaverAdapter::Instance();
  // The byte 0xFF cannot occur in UTF-8. Saving replaces it with U+FFFD, the three bytes EF BF BD,
  // instead of failing, so the text read back differs from the text set.
  store.SetString("name", "bad \xff byte");
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(Reopen().GetString("name"), "bad \xEF\xBF\xBD byte");
}

}  // namespace
}  // namespace rh::game::testing
