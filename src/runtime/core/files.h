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

// Deepest nesting of arrays and objects any file of the game needs; deeper texts are refused
// before they are parsed, so no reader or writer recurses further than this.
constexpr int kMaxJsonDepth = 256;
// Whether the arrays and objects of a JSON text nest at most `limit` deep (strings skipped; the
// text need not be valid JSON). One pass, no allocation.
bool JsonDepthWithin(std::string_view text, int limit = kMaxJsonDepth);

// A whole file parsed as JSON; nullopt when it cannot be read, does not parse or nests deeper
// than kMaxJsonDepth, with the reason in `why`. Callers log the first two in their own words;
// a file nested too deep is logged here, as one error naming the file.
enum class JsonFileError { None, Unreadable, Invalid, TooDeep };
std::optional<nlohmann::json> ReadJson(const std::string& path, JsonFileError* why);
// The error line for a file nested too deep, for readers that parse files themselves.
void LogTooDeep(const std::string& path);

}  // namespace rh::files
