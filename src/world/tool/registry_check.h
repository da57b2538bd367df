#pragma once
// The generator writes the game's own components into scene and template files; before anything
// is written, every component type and field name in them is checked against the game's
// component registry, so a file can never hold what the game does not know.
#include <string>
#include <vector>

#include "world/content.h"

namespace rh::world {

// Problems as "<file>: <json path>: <what>", empty when every type and field is known. Looks at
// the JSON files under scenes/ and templates/.
std::vector<std::string> CheckComponents(const Content& content);

}  // namespace rh::world
