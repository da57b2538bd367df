/*
 * Pins down how numbers and truth values turn into text and back, table by table. A formatter's
 * result is compared as an exact string. A parser returns an optional, so malformed or
 * out-of-range input must come back as no value rather than as zero, infinity or a clamped number.
 * Most checks need no shared state; the locale check changes a process-wide setting and puts it
 * back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "runtime/core/text_format.h"

using namespace rh::text;

TEST(TextFormat, FloatsUseSevenDigitsAndTheExponentRule) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {-404.5f, "-404.5"},   {0.2f, "0.2"},        {30000.f, "30000"},  {12345678.f, "1.234568E+07"},
      {1e-5f, "1E-05"},      {0.0001f, "0.0001"},  {1e6f, "1000000"},   {1e7f, "1E+07"},
      {-1396.9f, "-1396.9"}, {0.f, "0"},           {1.5f, "1.5"},       {100.f, "100"},
      {3.1415927f, "3.141593"}, {-0.00001234f, "-1.234E-05"}, {999999.9f, "999999.9"},
  };
  // Seven significant digits are kept, so 12345678 becomes 1.234568E+07. The exponent form starts
  // at 1E+07 and below 0.0001: 1e6 and 0.0001 are still written out in full.
  for (auto& c : cases) EXPECT_EQ(FormatFloat(c.v), c.text) << c.v;
}

TEST(TextFormat, FormattingIgnoresTheMachineLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The name is copied because a later setlocale call may overwrite the buffer that the returned
  // pointer refers to.
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "ru_RU.UTF-8"))
    GTEST_SKIP() << "no comma-decimal locale installed";
  EXPECT_EQ(FormatFloat(-404.5f), "-404.5");
  EXPECT_EQ(ParseFloat("0.25"), 0.25f);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(TextFormat, ParsesFloats) {
  struct Case {
    const char* text;
    std::optional<float> v;
  } cases[] = {
      {"-404.5", -404.5f}, {" 0.2 ", 0.2f}, {"+3", 3.f}, {"1E-05", 1e-5f}, {"1.234568E+07", 12345680.f},
      {"2e3", 2000.f},     {".5", 0.5f},    {"", std::nullopt}, {"abc", std::nullopt},
      {"1.5x", std::nullopt}, {"1,5", std::nullopt},
      // Beyond float range has no value (never infinity); too small is zero.
      {"1e39", std::nullopt}, {"-1e39", std::nullopt}, {"1e400", std::nullopt},
      {"3.4028235e38", 3.4028235e38f}, {"3.402825E+38", std::nullopt}, {"1e-400", 0.f}, {"-1e-400", -0.f}, {"0.00001e-320", 0.f},
      {"123e-99999999999999999999", 0.f}, {"nan", std::nullopt}, {"inf", std::nullopt},
      {"Infinity", std::nullopt}, {"1e39x", std::nullopt},
  };
  for (auto& c : cases) {
    auto got = ParseFloat(c.text);
    ASSERT_EQ(got.has_value(), c.v.has_value()) << c.text;
    if (got) {
      EXPECT_FLOAT_EQ(*got, *c.v) << c.text;
    }
  }
  // What the game writes it reads back, the largest floats too.
  for (float v : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}) {
    // The largest float is written with seven digits as 3.402823E+38, slightly below the true
    // maximum, so it parses back in range and within the 4 ULPs that EXPECT_FLOAT_EQ allows.
    auto back = ParseFloat(FormatFloat(v));
    ASSERT_TRUE(back) << FormatFloat(v);
    EXPECT_FLOAT_EQ(*back, v);
  }
  // A 10 MB line of digits is a number far out of range, not infinity.
  EXPECT_FALSE(ParseFloat(std::string(10'000'000, '7')).has_value());
  EXPECT_FALSE(ParseDouble(std::string(10'000'000, '7')).has_value());
  EXPECT_EQ(ParseDouble("0." + std::string(10'000'000, '0') + "1"), 0.0);
}

TEST(TextFormat, ParsesIntegersWithRangeChecks) {
  EXPECT_EQ(ParseInt32("42"), 42);
  EXPECT_EQ(ParseInt32("  -7 \r\n"), -7);
  EXPECT_EQ(ParseInt32("+5"), 5);
  EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
  // One past the maximum has no value; it neither wraps nor clamps.
  EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);
  EXPECT_EQ(ParseInt32("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseInt32("1.5"), std::nullopt);
  EXPECT_EQ(ParseInt32(""), std::nullopt);
  EXPECT_EQ(ParseInt32("- 5"), std::nullopt);
  EXPECT_EQ(ParseInt16("32767"), 32767);
  EXPECT_EQ(ParseInt16("32768"), std::nullopt);
  EXPECT_EQ(ParseInt16("-32768"), -32768);
}

TEST(TextFormat, TruthValuesAndRounding) {
  EXPECT_EQ(ParseBool("True"), true);
  EXPECT_EQ(ParseBool("false"), false);
  EXPECT_EQ(ParseBool(" TRUE "), true);
  EXPECT_EQ(ParseBool("yes"), std::nullopt);
  EXPECT_EQ(FormatBool(true), "True");
  EXPECT_EQ(FormatBool(false), "False");
  struct Case {
    float v;
    int even, trunc;
  } cases[] = {{2.5f, 2, 2}, {3.5f, 4, 3}, {-2.5f, -2, -2}, {-3.7f, -4, -3}, {0.49f, 0, 0}, {7.f, 7, 7}};
  // Halves go to the even neighbour (2.5 to 2, 3.5 to 4), while truncation drops the fraction
  // towards zero (-3.7 to -3).
  for (auto& c : cases) {
    EXPECT_EQ(RoundToEven(c.v), c.even) << c.v;
    EXPECT_EQ(Truncate(c.v), c.trunc) << c.v;
  }
}
