#pragma once
// The options: eight small integers kept for the whole process and stored in "/option.kvz" in the
// data folder, one decimal line each, in this order:
//   1 quallvl (0..5, default 2)   2 reflect (0..4, 2)   3 lang (0 English, 1 Russian; 0)
//   4 bots (traffic 0..2, 1)      5 water (0..2, 1)     6 sfps (FPS counter 0/1, 0)
//   7 rulen (steering 0 buttons, 1 tilt; 0)             8 limitfps (0..3, 1)
// The options menu (menuoptions) derives from these pieces, so `menuoptions::bots` and
// `option_values::bots` name the same static; traffic, water and reflections read them directly.
#include <array>
#include <cstdint>
#include <string>

namespace rh::game {

// Steering mode: 0 buttons, 1 tilt (accelerometer).
struct steering_option {
  static inline int32_t rulen = 0;
};

// The language of every text: 0 English, 1 Russian.
struct language_state {
  static inline int32_t lang = 0;
};

struct option_values {
  static inline int32_t quallvl = 2, reflect = 2, bots = 1, water = 1, sfps = 0, limitfps = 1;
};

namespace options_file {
inline constexpr const char* kName = "option.kvz";
inline constexpr std::array<int32_t, 8> kDefaults = {2, 2, 0, 1, 1, 0, 0, 1};
// Data folder + "/option.kvz".
std::string Path();
// Reads the file into the statics. A missing file, or one of any other number of lines than
// eight, is replaced by the defaults first. Values are taken as they are, without a range test;
// a line that is not a whole number reads as its default with a warning.
void Load();
// Only the reading step of Load (the options menu's Cancel).
void ReadValues();
// Writes the eight current values (atomically); false if the file could not be replaced.
bool Save();
// The statics back to the defaults (tests).
void ResetForTests();
}  // namespace options_file

}  // namespace rh::game
