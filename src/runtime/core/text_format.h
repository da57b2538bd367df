#pragma once
// Number and truth-value texts of every data file, independent of the machine's locale.
//
// Integers: optional sign, surrounding white space allowed, range checked.
// Floats are written in the general format with at most 7 significant digits: fixed notation
// when the decimal exponent is in -5 < e < 7 ("-404.5", "0.2", "30000"), otherwise exponent form
// ("1.234568E+07", "1E-05"). Parsing takes sign, fraction and exponent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rh::text {

std::optional<int32_t> ParseInt32(std::string_view s);
std::optional<int16_t> ParseInt16(std::string_view s);
std::optional<float> ParseFloat(std::string_view s);
std::optional<double> ParseDouble(std::string_view s);
// "True" / "False" in any case, surrounding white space allowed.
std::optional<bool> ParseBool(std::string_view s);

std::string FormatFloat(float v);
std::string FormatInt(int64_t v);
// "True" or "False".
std::string FormatBool(bool v);

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int RoundToEven(float v);
double RoundToEvenD(double v);
// Toward zero (-3.7 -> -3).
int Truncate(float v);

std::string_view Trim(std::string_view s);

// Input text as log lines show it: cut to `max` characters with "..." after, so a huge key or
// line from a file never floods the log. Quote also puts it in double quotes.
std::string Cut(std::string_view s, size_t max = 200);
std::string Quote(std::string_view s, size_t max = 200);

}  // namespace rh::text
