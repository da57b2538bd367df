#pragma once
// The paint file "/save.kvz" in the data folder: for each car 0..KolvoCar-1 six lines, colour 1
// red, green, blue, then colour 2 red, green, blue, each a number from 0 to 1 ("." decimals,
// written as the shortest text that reads back as the same 32-bit float, 0 as "0"). Alpha is not
// stored. A missing file, or one of any other number of lines, is replaced by the defaults.
#include <array>
#include <string>

#include "game/state/consts.h"
#include "runtime/core/math.h"

namespace rh::game::paint_file {

inline constexpr const char* kName = "save.kvz";
inline constexpr int kLines = consts::KolvoCar * 6;
// The defaults, line by line.
inline constexpr std::array<float, kLines> kDefaults = {
    0, 0.5213999f, 0.7794118f, 0.7647059f, 0.7647059f, 0.7647059f,  // car 0
    0.59f, 0.59f, 0.59f, 0.7647059f, 0.7647059f, 0.7647059f,         // car 1
    0, 0.1911765f, 0.03296147f, 0, 0.1911765f, 0.03296147f};         // car 2

// Data folder + "/save.kvz".
std::string Path();
// The text of one value as the file holds it.
std::string Format(float v);
// Makes sure the file has kLines lines; otherwise writes the defaults (atomically). False if the
// file could not be written.
bool Ensure();
// Replaces the file by the defaults (atomically); false if it could not be written.
bool WriteDefaults();
// The stored colours of `car` into the red, green and blue of `col1` and `col2` (alpha kept). A
// line that is not a number reads as its default, with one warning naming the file and the line;
// the file is left as it is. A car number out of range reads car 0.
void ReadCar(int car, Color& col1, Color& col2);
// Stores the colours of `car`, keeping the other cars' lines; false if the file could not be
// replaced (the old one is then kept whole).
bool WriteCar(int car, const Color& col1, const Color& col2);

}  // namespace rh::game::paint_file
