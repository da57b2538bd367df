#pragma once
// Splits a text file into lines the way a line reader does: "\n", "\r\n" and "\r" end a line, a
// last line without an ending still counts, an empty text has no lines, and a UTF-8 byte-order
// mark in front is dropped.
#include <string>
#include <string_view>
#include <vector>

namespace rh::game {

std::vector<std::string> SplitLines(std::string_view text);

}  // namespace rh::game
