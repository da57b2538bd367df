/*
 * Keeps eight option values in a text file, one whole number per line. Load replaces a missing
 * file, or one with the wrong number of lines, with the defaults and then reads the values into
 * the globals; Save writes the globals back. Fields and kDefaults share the line order, so
 * position alone says which option a number belongs to.
 */
#include "game/state/options.h"

#include <sstream>
#include <vector>

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/text_format.h"

namespace rh::game::options_file {

namespace {

std::array<int32_t*, 8> Fields() {
  return {&option_values::quallvl, &option_values::reflect, &language_state::lang, &option_values::bots,
          &option_values::water,   &option_values::sfps,    &steering_option::rulen, &option_values::limitfps};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    // Drops the carriage return of a file with Windows line ends, which getline leaves on the
    // line.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

std::string Text(const std::array<int32_t, 8>& values) {
  std::string s;
  for (int32_t v : values) s += text::FormatInt(v) + "\n";
  return s;
}

}  // namespace

std::string Path() { return Paths::Data() + "/" + kName; }

void ReadValues() {
  auto text = files::ReadAll(Path());
  std::vector<std::string> lines = text ? Lines(*text) : std::vector<std::string>();
  auto fields = Fields();
  for (size_t k = 0; k < fields.size(); ++k) {
    // A missing or unparsable line falls back to its default alone; the other lines keep their
    // values.
    std::optional<int16_t> v = k < lines.size() ? text::ParseInt16(lines[k]) : std::nullopt;
    if (!v) {
      Log::Warning(Path() + " line " + std::to_string(k + 1) + ": " +
                   text::Quote(k < lines.size() ? lines[k] : "") + " is not a whole number; using " +
                   std::to_string(kDefaults[k]));
      *fields[k] = kDefaults[k];
      continue;
    }
    *fields[k] = *v;
  }
}

void Load() {
  auto text = files::ReadAll(Path());
  if (!text || Lines(*text).size() != kDefaults.size()) {
    if (!files::WriteAtomic(Path(), Text(kDefaults))) Log::Error("Cannot write the options file " + Path());
    for (size_t k = 0; k < kDefaults.size(); ++k) *Fields()[k] = kDefaults[k];
    // With no file to read, the defaults just set stand; ReadValues would only log a warning for
    // each line.
    if (!files::Exists(Path())) return;
  }
  ReadValues();
}

bool Save() {
  std::array<int32_t, 8> values{};
  auto fields = Fields();
  for (size_t k = 0; k < fields.size(); ++k) values[k] = *fields[k];
  return files::WriteAtomic(Path(), Text(values));
}

void ResetForTests() {
  auto fields = Fields();
  for (size_t k = 0; k < fields.size(); ++k) *fields[k] = kDefaults[k];
}

}  // namespace rh::game::options_file
