/*
 * Turns data-file text into numbers and truth values, and writes them back in one fixed style.
 * Each parser trims its input, must consume everything that is left and returns an empty optional
 * otherwise, so trailing junk as in "12abc" is refused. The two integer parsers share one 64-bit
 * routine and differ only in their range, while ParseFloat narrows what ParseDouble reads. Nothing
 * here keeps state between calls.
 */
#include "runtime/core/text_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <limits>

namespace rh::text {

// The result is a view into the caller's text, so it must not outlive that text.
std::string_view Trim(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}

// A shortened result is max + 3 characters long, because the dots come on top of the limit.
std::string Cut(std::string_view s, size_t max) {
  std::string out(s.substr(0, max));
  if (s.size() > max) out += "...";
  return out;
}

std::string Quote(std::string_view s, size_t max) {
  std::string out = "\"";
  out += s.substr(0, max);
  out += '"';
  // The dots follow the closing quote, so a shortened text cannot be mistaken for one that itself
  // ends in dots.
  if (s.size() > max) out += "...";
  return out;
}

namespace {

std::optional<int64_t> ParseInteger(std::string_view s, int64_t lo, int64_t hi) {
  s = Trim(s);
  if (s.empty()) return std::nullopt;
  bool neg = false;
  if (s.front() == '+' || s.front() == '-') {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  // Reading into an unsigned type makes from_chars refuse a second sign, so "+-5" fails here. Too
  // many digits come back as an error, not as a wrapped value.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  // Keeps the cast and the negation below inside the range of int64_t.
  if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
  int64_t sv = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  if (sv < lo || sv > hi) return std::nullopt;
  return sv;
}

// For a number text that from_chars found out of range: whether it is too close to zero (rather
// than too large), from the position of its first significant digit and its exponent.
bool Underflows(std::string_view body) {
  size_t e = body.find_first_of("eE");
  std::string_view mant = body.substr(0, e);
  long long exp10 = 0;
  if (e != std::string_view::npos) {
    std::string_view ex = body.substr(e + 1);
    bool neg = !ex.empty() && ex.front() == '-';
    if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) ex.remove_prefix(1);
    // Exponents beyond this are all alike for the question asked.
    long long mag = 0;
    for (char c : ex) mag = std::min<long long>(mag * 10 + (c - '0'), 1'000'000'000'000LL);
    exp10 = neg ? -mag : mag;
  }
  // Decimal position of the first non-zero digit relative to the point.
  size_t point = mant.find('.');
  size_t intDigits = point == std::string_view::npos ? mant.size() : point;
  size_t first = mant.find_first_not_of("0.");
  if (first == std::string_view::npos) return true;  // zero
  // lead places the first significant digit: 3 for "123", 0 for "0.5", -2 for "0.001". For
  // "1e-400" it is 1 and the sum is -399, so the number is too small; "1e400" gives 401, too
  // large.
  long long lead = first < intDigits ? static_cast<long long>(intDigits - first)
                                     : -static_cast<long long>(first - intDigits - 1);
  return lead + exp10 < 0;
}

}  // namespace

std::optional<int32_t> ParseInt32(std::string_view s) {
  auto v = ParseInteger(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  if (!v) return std::nullopt;
  return static_cast<int32_t>(*v);
}

std::optional<int16_t> ParseInt16(std::string_view s) {
  auto v = ParseInteger(s, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
  if (!v) return std::nullopt;
  return static_cast<int16_t>(*v);
}

std::optional<double> ParseDouble(std::string_view s) {
  s = Trim(s);
  if (s.empty()) return std::nullopt;
  // Accept [sign] digits [. digits] [e|E [sign] digits]; from_chars does not take a leading '+'.
  std::string_view body = s;
  bool neg = false;
  if (body.front() == '+' || body.front() == '-') {
    neg = body.front() == '-';
    body.remove_prefix(1);
  }
  // Asking for a digit or a point here keeps out "inf" and "nan", which from_chars would accept,
  // and also a second sign.
  if (body.empty() || !(std::isdigit(static_cast<unsigned char>(body.front())) || body.front() == '.'))
    return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too small reads as zero; too large has no value and is refused, never infinity.
    if (p != body.data() + body.size() || !Underflows(body)) return std::nullopt;
    v = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  if (p != body.data() + body.size()) return std::nullopt;
  // The sign goes back on last, so "-0" and "-1e-400" both come out as negative zero.
  return neg ? -v : v;
}

std::optional<float> ParseFloat(std::string_view s) {
  // "1e39" is a valid double but becomes infinity as a float and is refused; "1e-50" narrows to
  // zero and is accepted.
  auto d = ParseDouble(s);
  if (!d) return std::nullopt;
  // Narrowing beyond float range gives infinity (IEEE), which no file may hold.
  float f = static_cast<float>(*d);
  if (!std::isfinite(f)) return std::nullopt;
  return f;
}

std::optional<bool> ParseBool(std::string_view s) {
  s = Trim(s);
  // Only the input is lowered, so the word passed in must already be lower case.
  auto eq = [&](std::string_view w) {
    if (s.size() != w.size()) return false;
    for (size_t i = 0; i < s.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(s[i])) != w[i]) return false;
    return true;
  };
  if (eq("true")) return true;
  if (eq("false")) return false;
  return std::nullopt;
}

std::string FormatFloat(float v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  if (v == 0) return (std::signbit(v) ? "-0" : "0");
  // Seven significant digits, then decide the notation from the rounded exponent.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(v));
  std::string s(buf);
  size_t epos = s.find('e');
  // For -404.5 the buffer holds "-4.045000e+02", which leaves the digits 4045, the exponent 2 and
  // the sign kept apart.
  std::string mant = s.substr(0, epos);
  int exp = std::atoi(s.c_str() + epos + 1);
  bool neg = mant[0] == '-';
  if (neg) mant.erase(0, 1);
  std::string digits;
  for (char c : mant)
    if (c != '.') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = neg ? "-" : "";
  if (exp >= 7 || exp <= -5) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += e;
  } else if (exp >= 0) {
    std::string intPart, frac;
    // Zeros fill the places beyond the last digit: 30000 has the single digit 3 and exponent 4,
    // giving "30000". 404.5 takes "404" here and leaves "5" for the fraction.
    for (int i = 0; i <= exp; ++i) intPart += i < static_cast<int>(digits.size()) ? digits[i] : '0';
    if (static_cast<int>(digits.size()) > exp + 1) frac = digits.substr(exp + 1);
    out += intPart;
    if (!frac.empty()) {
      out += '.';
      out += frac;
    }
  } else {
    out += "0.";
    // 0.00012 has exponent -4, so three zeros go between the point and the digits 12.
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
  }
  return out;
}

std::string FormatInt(int64_t v) { return std::to_string(v); }
std::string FormatBool(bool v) { return v ? "True" : "False"; }

double RoundToEvenD(double v) { return std::nearbyint(v); }  // default FE_TONEAREST
int RoundToEven(float v) { return static_cast<int>(std::nearbyint(static_cast<double>(v))); }
int Truncate(float v) { return static_cast<int>(std::trunc(v)); }

}  // namespace rh::text
