/*
 * Keeps the two paint colours of each car in a text file with one number per line. Nothing is
 * cached: each read or write goes back to the file, first putting its line count right, then
 * parsing it over a copy of the defaults. A write changes six values of that set and replaces the
 * whole file.
 */
#include "game/visuals/paint_file.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/text_format.h"

namespace rh::game::paint_file {

namespace {

// A newline at the very end adds no extra entry: "1\n2\n" gives two lines. Dropping '\r' lets
// files with Windows line ends parse as well.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

std::string Text(const std::array<float, kLines>& values) {
  std::string s;
  for (float v : values) s += Format(v) + "\n";
  return s;
}

// The values of the file (defaults for lines that are not numbers, each warned once).
std::array<float, kLines> Values() {
  std::array<float, kLines> v = kDefaults;
  auto text = files::ReadAll(Path());
  if (!text) return v;
  std::vector<std::string> lines = Lines(*text);
  for (size_t k = 0; k < v.size() && k < lines.size(); ++k) {
    if (auto f = text::ParseFloat(lines[k])) {
      v[k] = *f;
    } else {
      Log::Warning(Path() + " line " + std::to_string(k + 1) + ": \"" + lines[k] +
                   "\" is not a number; using " + Format(kDefaults[k]));
    }
  }
  return v;
}

// Index of the car's first line, so car 2 starts at 12. An invalid number falls back to car 0 for
// writing as well as for reading.
size_t Base(int car) { return static_cast<size_t>(consts::IsCar(car) ? car : 0) * 6; }

}  // namespace

std::string Path() { return Paths::Data() + "/" + kName; }

std::string Format(float v) {
  // Catches negative zero too, which to_chars would write as "-0".
  if (v == 0) return "0";
  char buf[32];
  // to_chars ignores the locale, so the decimal mark stays a point. It adds no terminating zero,
  // hence the end taken from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

bool WriteDefaults() {
  if (files::WriteAtomic(Path(), Text(kDefaults))) return true;
  Log::Error("Cannot write the paint file " + Path());
  return false;
}

bool Ensure() {
  auto text = files::ReadAll(Path());
  // Only the number of lines is checked; bad text within a line is left for Values to handle.
  if (text && Lines(*text).size() == static_cast<size_t>(kLines)) return true;
  return WriteDefaults();
}

void ReadCar(int car, Color& col1, Color& col2) {
  Ensure();
  std::array<float, kLines> v = Values();
  size_t b = Base(car);
  col1.r = v[b];
  col1.g = v[b + 1];
  col1.b = v[b + 2];
  col2.r = v[b + 3];
  col2.g = v[b + 4];
  col2.b = v[b + 5];
}

bool WriteCar(int car, const Color& col1, const Color& col2) {
  Ensure();
  // All cars are read first because the file is replaced as a whole. A line that was not a number
  // is thereby saved as its default.
  std::array<float, kLines> v = Values();
  size_t b = Base(car);
  v[b] = col1.r;
  v[b + 1] = col1.g;
  v[b + 2] = col1.b;
  v[b + 3] = col2.r;
  v[b + 4] = col2.g;
  v[b + 5] = col2.b;
  if (files::WriteAtomic(Path(), Text(v))) return true;
  Log::Error("Cannot write the paint file " + Path());
  return false;
}

}  // namespace rh::game::paint_file
