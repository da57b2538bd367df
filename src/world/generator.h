#pragma once
// The world generator: plan in, content out. Same plan, same bytes.
#include <optional>
#include <string>

#include "world/content.h"
#include "world/plan.h"

namespace rh::world {

// Every generated file, in memory; nullopt after logging the plan's faults.
std::optional<Content> Generate(const Plan& plan);
std::optional<Content> GenerateFromFolder(const std::string& planFolder);

// Writes the files below `folder`, leaving files whose bytes are already right untouched;
// false (after a log line) when a file cannot be written.
bool WriteContent(const Content& content, const std::string& folder);

}  // namespace rh::world
