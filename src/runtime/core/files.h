#pragma once
// Whole-file reads and atomic replacement (temporary file in the same folder, flushed to disk,
// renamed over the old one), so a crash never leaves a half-written file.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rh::files {

std::optional<std::string> ReadAll(const std::string& path);
// Replaces path with bytes atomically; false (and a log line) on failure, the old file intact.
bool WriteAtomic(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);
bool Remove(const std::string& path);
// Renames, replacing the destination; false on failure.
bool Rename(const std::string& from, const std::string& to);
bool MakeDirectories(const std::string& path);
std::string Join(const std::string& folder, const std::string& name);

// A whole file parsed as JSON; nullopt when it cannot be read or does not parse, with the reason
// in `why` (callers log it in their own words).
enum class JsonFileError { None, Unreadable, Invalid };
std::optional<nlohmann::json> ReadJson(const std::string& path, JsonFileError* why);

}  // namespace rh::files
