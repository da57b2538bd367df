/*
 * Holds the FlatJson reader to the behaviour of nlohmann::json, which decides both which texts are
 * acceptable and what they mean. Most tests pass texts to ReadAlike, which parses with both
 * readers and, when both accept, converts the flat document to a json value and lets Same compare
 * the two exactly. The texts come from written lists, seeded random decimals and one-byte edits of
 * a sample. The last two tests cover member lookup and order in objects, and the depth limit of
 * Parse, where files::JsonDepthWithin gives the expected answer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/files.h"
#include "runtime/core/flat_json.h"

using namespace rh;
using nlohmann::json;

namespace {

// Same type and same value, doubles bit for bit (so -0.0 differs from 0.0), members in the same order.
::testing::AssertionResult Same(const json& a, const json& b, const std::string& at = "$") {
  // The == of nlohmann calls 1 and 1.0 equal, so the kinds are compared first. Signed and unsigned
  // integers count as different kinds too.
  if (a.type() != b.type())
    return ::testing::AssertionFailure() << at << ": " << a.type_name() << " vs " << b.type_name();
  if (a.is_number_float()) {
    double x = a.get<double>(), y = b.get<double>();
    if (std::memcmp(&x, &y, sizeof x) != 0)
      return ::testing::AssertionFailure() << at << ": " << x << " vs " << y << " (bits differ)";
    return ::testing::AssertionSuccess();
  }
  if (a.is_array() || a.is_object()) {
    // Equal sizes let the loop below test only i against its end while j moves along with it.
    if (a.size() != b.size()) return ::testing::AssertionFailure() << at << ": sizes differ";
    auto i = a.begin(), j = b.begin();
    for (; i != a.end(); ++i, ++j) {
      // The path grows with each level, as in "$.objects[].name"; array elements carry no index.
      std::string where = a.is_object() ? at + "." + i.key() : at + "[]";
      // The is_object test has to come first, because key() on an array iterator throws.
      if (a.is_object() && i.key() != j.key()) return ::testing::AssertionFailure() << where << ": key order";
      if (auto r = Same(*i, *j, where); !r) return r;
    }
    return ::testing::AssertionSuccess();
  }
  if (a != b) return ::testing::AssertionFailure() << at << ": " << a.dump() << " vs " << b.dump();
  return ::testing::AssertionSuccess();
}

// Both readers on one text: both refuse it, or both read the same value.
::testing::AssertionResult ReadAlike(const std::string& text) {
  // The false turns exceptions off, so a bad text gives a discarded value instead of a throw.
  json expected = json::parse(text, nullptr, false);
  FlatJson doc;
  bool ok = doc.Parse(text) == FlatJson::Parsed::Ok;
  if (ok != !expected.is_discarded())
    return ::testing::AssertionFailure() << (ok ? "accepted" : "refused") << " what nlohmann "
                                         << (ok ? "refuses" : "accepts");
  // Root is read only after a successful parse; a text that both refuse counts as agreement.
  return ok ? Same(doc.Root().ToJson(), expected) : ::testing::AssertionSuccess();
}

// Escapes everything outside ASCII and replaces broken UTF-8 instead of throwing, so that failing
// texts with stray bytes can still be printed.
std::string Printable(const std::string& s) { return json(s).dump(-1, ' ', true, json::error_handler_t::replace); }

}  // namespace

TEST(FlatJson, ReadsWhatNlohmannReadsValueForValue) {
  // A text with a NUL inside is built with its length, since a bare literal would stop at the NUL:
  // "[1] ", the NUL and " junk" make 4 + 1 + 5 = 10 bytes.
  const std::vector<std::string> texts = {
      // Nesting and every kind of value.
      R"({"objects": [{"name": "a", "children": [{"children": [[], {}, [[1], {"k": [null]}]]}]}]})",
      R"([true, false, null, 0, 1, "s", [], {}, [{}], {"a": {}}])",
      " \t\r\n[ 1 , { \"a\" : 2 } ]\n ", "\"top-level string\"", "42", "null", "[[[[[[[[[[]]]]]]]]]]",
      // Strings: escapes, unicode as UTF-8 and as \u, surrogate pairs, a NUL inside.
      R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u0416\u20AC\uFFFF", "\ud83d\ude97", "x\u0000y", "", "\u001f"])",
      "[\"Маршрут № 5 — café 🚗\", \"\x7f\", \"\xef\xbf\xbd\", \"\xf4\x8f\xbf\xbf\"]",
      R"({"Ключ": "значение", "a\nb": 1, "": 2})",
      // Numbers at the edges: integer kinds, -0, exponents, beyond 64 bits, subnormal, rounding.
      R"([0, -0, 1, -1, 9223372036854775807, 9223372036854775808, -9223372036854775808])",
      R"([-9223372036854775809, 18446744073709551615, 18446744073709551616, 123456789012345678901234567890])",
      R"([0.0, -0.0, 1.5, -2.25, 1e5, 1E5, 1e+5, 1e-5, 2.5E-3, -0e0, 0e10, 1.0e0])",
      R"([0.1, 0.2, 0.30000000000000004, 3.4028234663852886e38, 3.4028235e38, 1e39, -1e300, 1.7976931348623157e308])",
      R"([4.9e-324, 2.2250738585072014e-308, 1e-400, -1e-400, 2.4703282292062327e-324, 0.20000000298023224])",
      R"([9007199254740993, 9007199254740993.0, 1.00000000000000011102230246251565404236316680908203125])",
      "[" + std::string(400, '1') + ".5, 0." + std::string(400, '0') + "1]",
      // A byte order mark is skipped; a NUL byte after the value ends the text.
      "\xEF\xBB\xBF{\"a\": 1}", std::string("[1] \0 junk", 10),
      // Equal keys: the last one wins.
      R"({"b": 1, "a": 2, "b": 3, "c": {"x": 1, "x": [2]}})",
  };
  for (const std::string& text : texts) EXPECT_TRUE(ReadAlike(text)) << Printable(text);
}

// Decimals of every length and scale, where a double rounds them and where it holds them exactly.
TEST(FlatJson, NumbersRoundAsNlohmannRoundsThem) {
  // The fixed seed gives the same sequence in each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  auto digits = [&](size_t n, bool leading) {
    std::string d;
    // JSON allows no leading zero, so a leading digit is '1' plus 0 to 8; the others are '0' plus
    // 0 to 9.
    for (size_t i = 0; i < n; ++i) d += static_cast<char>((leading && i == 0 ? '1' : '0') + random() % (leading && i == 0 ? 9 : 10));
    return d;
  };
  std::string text = "[";
  for (int i = 0; i < 20000; ++i) {
    // Up to 9 whole and 19 fraction digits, 28 in all, which is more than a double can hold. A
    // whole length of 0 gives a plain "0".
    size_t whole = random() % 10, fraction = random() % 20;
    std::string n = (random() % 2 ? "-" : "") + (whole ? digits(whole, true) : "0");
    if (fraction) n += "." + digits(fraction, false);
    // Exponents run from -35 to 34, so the largest numbers stay below 1e43 and none is refused as
    // too big for a double.
    if (random() % 2) n += (random() % 2 ? "e" : "E") + std::to_string(static_cast<int>(random() % 70) - 35);
    text += (i ? "," : "") + n;
  }
  text += "]";
  EXPECT_TRUE(ReadAlike(text));
}

TEST(FlatJson, RefusesWhatNlohmannRefuses) {
  // Size is refused at one end only: 1e400 is too big for a double, while the 1e-400 in the list
  // of readable texts is accepted.
  const std::vector<std::string> texts = {
      "", " ", "\xEF\xBB", "\xEF\xBB\xBF", "[", "]", "{", "{\"a\"}", "{\"a\" 1}", "{\"a\": 1,}", "[1,]", "[,1]",
      "{1: 2}", "{'a': 1}", "[1 2]", "[1] [2]", "[1]x", "tru", "truex", "nul", "True", "NaN", "Infinity",
      "-", "+1", "01", "-01", "1.", ".5", "1e", "1e+", "0x10", "1_000", "1e400", "-1e400", "\"abc", "\"\\x\"",
      "\"\\u12\"", "\"\\u12g4\"", "\"\\ud800\"", "\"\\ud800\\u0041\"", "\"\\udc00\"", "\"\\ud800x\"",
      "\"tab\there\"", "\"\n\"", "\"\x01\"", "\"\x80\"", "\"\xc0\xaf\"", "\"\xc3\"", "\"\xe0\x80\xaf\"",
      "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xff\"", std::string("[1,\0 2]", 7), std::string("\"a\0\"", 4), std::string("\0", 1), "// c\n1",
      "[1, /* c */ 2]",
  };
  for (const std::string& text : texts) EXPECT_TRUE(ReadAlike(text)) << Printable(text);
}

// Every single-byte deletion or replacement of a text using all of the grammar: the two readers
// agree on each.
TEST(FlatJson, AgreesWithNlohmannOnEveryOneByteEditOfAText) {
  const std::string text = "\xEF\xBB\xBF{\"a\": [1, -2.5e-3, true, null, {\"\\u00e9\\ud83d\\ude97\": \"\xd0\x96\"}], "
                           "\"b\": false, \"\": -0}";
  // The NUL is added as a one-character string, because inside the literal it would end the text.
  const std::string replacements = std::string("\"\\{}[],:0-+.eE tfnu/") + "\x80\xbf\xc3\xed\xf0\x01" + std::string(1, '\0');
  for (size_t i = 0; i < text.size(); ++i) {
    std::string cut = text;
    cut.erase(i, 1);
    EXPECT_TRUE(ReadAlike(cut)) << Printable(cut);
    for (char r : replacements) {
      std::string edited = text;
      // The replacement can equal the byte already there; then the unedited sample is compared.
      edited[i] = r;
      EXPECT_TRUE(ReadAlike(edited)) << Printable(edited);
    }
  }
}

TEST(FlatJson, ObjectsFindTheLastOfEqualKeysAndListMembersInKeyOrder) {
  std::string many = "{";
  // 37 and 23 have no common factor, so 60 members share 23 keys. Members 0, 23 and 46 all get the
  // key "0", and 46 must win.
  for (int i = 0; i < 60; ++i) many += (i ? ", \"" : "\"") + std::to_string(i * 37 % 23) + "\": " + std::to_string(i);
  many += "}";
  for (const std::string& text : {std::string(R"({"zeta": 1, "alpha": 2, "Zeta": 3, "zeta": 4, "é": 5, "al": 6})"), many}) {
    SCOPED_TRACE(text);
    FlatJson doc;
    ASSERT_EQ(doc.Parse(text), FlatJson::Parsed::Ok);
    FlatJson::Value root = doc.Root();
    // nlohmann keeps members sorted by the bytes of their keys, which puts "Zeta" before "al" and
    // "é" last.
    json expected = json::parse(text);
    EXPECT_FALSE(root.Find("missing").valid());
    std::vector<std::pair<std::string_view, FlatJson::Value>> members;
    root.SortedMembers(&members);
    // A wrong count has to stop the test here, because the loop below indexes members by the
    // expected ones.
    ASSERT_EQ(members.size(), expected.size());
    size_t i = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it, ++i) {
      EXPECT_EQ(members[i].first, it.key());
      EXPECT_EQ(members[i].second.integer(), it->get<int64_t>());
      EXPECT_EQ(root.Find(it.key()).integer(), it->get<int64_t>());
    }
  }
}

// A depth limit refuses exactly the texts the depth check refuses, also where the text goes
// wrong (or ends at a NUL) before or after the deep part.
TEST(FlatJson, ADepthLimitRefusesWhatTheDepthCheckRefuses) {
  const std::vector<std::string> texts = {
      "[[[1]]]", "[[[[1]]]]", "[[[[", "x[[[[", "[[[[]]]]x", "[1] x [[[[", "{\"a\": [[{\"b\": 1}]]}",
      "{\"a\": [[{\"b\": []}]]}", "[\"[[[[[\"]", "[\"\\\"[[[[\"]", std::string("[1]\0[[[[]]]]", 12),
      std::string("[[1]]\0[[", 8), "[[[1]]]]]]", "]]]][[[1]]]", "\"\\", "[[[\"",
  };
  for (const std::string& text : texts) {
    FlatJson doc;
    // The limit of 3 falls between the three-deep and four-deep texts of the list.
    FlatJson::Parsed got = doc.Parse(text, 3);
    EXPECT_EQ(got == FlatJson::Parsed::TooDeep, !files::JsonDepthWithin(text, 3)) << Printable(text);
    // TooDeep says nothing about the grammar of the text, so nlohmann is asked only about the
    // others.
    if (got != FlatJson::Parsed::TooDeep) {
      EXPECT_EQ(got == FlatJson::Parsed::Ok, !json::parse(text, nullptr, false).is_discarded()) << Printable(text);
    }
  }
}
