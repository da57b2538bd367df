#pragma once
// The game's texts: 65 entries in English and Russian, addressed by a fixed entry number. The
// menus read them from languages::textstr, which the languages component fills for the current
// language; these are the sources it fills from.
#include <array>
#include <string>

namespace rh::game {

inline constexpr int kTextCount = 65;
using text_list = std::array<const char*, kTextCount>;

// lang 0 English, 1 Russian; nullptr for any other language.
const text_list* TextsFor(int lang);

}  // namespace rh::game
