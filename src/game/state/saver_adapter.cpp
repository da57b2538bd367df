/*
 * Holds named settings in one in-memory JSON object and maps typed reads and writes onto it. The
 * typed setters go through SetValue, and the getters and HasKey through Find, so null keys are
 * refused before the object is touched. The constructor adopts the file's first line if it is an
 * object, and otherwise leaves the store empty. Setters and DeleteKey change memory only, so their
 * effect is lost unless Save follows.
 */
#include "game/state/saver_adapter.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "game/state/text_lines.h"
#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"
#include "runtime/core/text_format.h"

namespace rh::game {
namespace {

// Hands out the static pointer itself, by reference, so Instance can fill it and ResetInstance can
// empty it. A SaverAdapter reference obtained earlier dangles after a reset.
std::unique_ptr<SaverAdapter>& TheInstance() {
  static std::unique_ptr<SaverAdapter> instance;
  return instance;
}

// The shortest text that reads back as the same float, as a double: 0.1f is kept as 0.1, not as
// 0.100000001490116, so the file shows what was set.
double FloatAsDouble(float v) {
  // NaN and infinity have no JSON form: the dump writes them as null, which GetFloat later answers
  // with its default.
  if (!std::isfinite(v)) return static_cast<double>(v);
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  double d = 0;
  std::from_chars(buf, end, d);
  return d;
}

std::string DoubleText(double v) {
  char buf[64];
  auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

// Indent -1 keeps the output on one line, which matters because the constructor parses only the
// first. The replace handler substitutes invalid UTF-8, where the default one would throw in the
// middle of a save.
std::string Dump(const SaverAdapter::Value& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A stored value as a warning shows it: its JSON text, cut short.
std::string Shown(const SaverAdapter::Value& v) { return text::Cut(Dump(v)); }

}  // namespace

SaverAdapter& SaverAdapter::Instance() {
  auto& instance = TheInstance();
  if (!instance) instance = std::make_unique<SaverAdapter>(Paths::Data() + "/savenew.kvz");
  return *instance;
}

void SaverAdapter::ResetInstance() { TheInstance().reset(); }

SaverAdapter::SaverAdapter(std::string path) : filePath_(std::move(path)) {
  if (!files::Exists(filePath_)) {
    Save();
    return;
  }
  // An unreadable file is neither renamed nor rewritten here; the store just stays empty.
  auto text = files::ReadAll(filePath_);
  if (!text) {
    Log::Warning("Cannot read \"" + filePath_ + "\"; the saved settings are not used");
    return;
  }
  auto lines = SplitLines(*text);
  const std::string first = lines.empty() ? std::string() : lines.front();
  // Nesting past the limit would load, then overflow the writer's stack at the next save.
  Value parsed = files::JsonDepthWithin(first) ? Value::parse(first, nullptr, false)
                                               : Value(Value::value_t::discarded);
  // Valid JSON such as [1] or 5 is refused too, because lookups by key need an object.
  if (!parsed.is_discarded() && parsed.is_object()) {
    _saveDictionary = std::move(parsed);
    return;
  }
  // Keep the damaged bytes for whoever wants them back, and go on with an empty store.
  const std::string bad = filePath_ + ".bad";
  // Save runs only after the rename succeeds; otherwise it would overwrite the damaged bytes that
  // could not be set aside.
  if (files::Rename(filePath_, bad)) {
    Log::Warning("\"" + filePath_ + "\" does not hold a JSON object; kept it as \"" + bad +
                 "\" and started with no saved settings");
    Save();
  } else {
    Log::Warning("\"" + filePath_ + "\" does not hold a JSON object and could not be kept as \"" +
                 bad + "\"; started with no saved settings");
  }
}

std::string SaverAdapter::Text() const { return Dump(_saveDictionary); }

bool SaverAdapter::Save() { return files::WriteAtomic(filePath_, Text() + "\n"); }

bool SaverAdapter::NullWarning(const Key& key) {
  if (!key.null()) return false;
  Log::Warning("Key is null!");
  return true;
}

// The pointer leads into the store and is good only until the next change, since ordered_json
// keeps its members in a vector that may move them.
const SaverAdapter::Value* SaverAdapter::Find(const Key& key) const {
  if (NullWarning(key)) return nullptr;
  auto it = _saveDictionary.find(std::string(key.text()));
  return it == _saveDictionary.end() ? nullptr : &*it;
}

void SaverAdapter::Warn(std::string_view key, const std::string& what) const {
  Log::Warning("Key " + text::Quote(key) + " in \"" + filePath_ + "\" " + what +
               "; using the default");
}

bool SaverAdapter::HasKey(Key key) const { return Find(key) != nullptr; }

std::vector<std::string> SaverAdapter::GetAllKeys() const {
  std::vector<std::string> keys;
  for (auto& [k, v] : _saveDictionary.items()) keys.push_back(k);
  return keys;
}

void SaverAdapter::DeleteAll() {
  // A fresh object, not a null value, keeps the store's type, so the file becomes {}.
  _saveDictionary = Value::object();
  Save();
}

void SaverAdapter::DeleteKey(Key key) {
  if (NullWarning(key)) return;
  if (_saveDictionary.erase(std::string(key.text())) == 0)
    Log::Warning("Key \"" + std::string(key.text()) + "\" not found in save file \"" + filePath_ +
                 "\"!");
}

void SaverAdapter::SetValue(Key key, Value value) {
  if (NullWarning(key)) return;
  _saveDictionary[std::string(key.text())] = std::move(value);
}

// Returns a copy without conversion; a stored JSON null comes back as null, not as the default.
SaverAdapter::Value SaverAdapter::GetValue(Key key, Value defaultValue) const {
  const Value* v = Find(key);
  return v ? *v : defaultValue;
}

void SaverAdapter::SetString(Key key, std::string_view value) { SetValue(key, std::string(value)); }

// Any stored value yields some text without a warning, so the default serves only absent or null
// keys.
std::string SaverAdapter::GetString(Key key, std::string_view defaultValue) const {
  const Value* v = Find(key);
  if (!v) return std::string(defaultValue);
  if (v->is_string()) return v->get<std::string>();
  if (v->is_null()) return "";
  if (v->is_boolean()) return text::FormatBool(v->get<bool>());
  if (v->is_number_integer()) return Dump(*v);
  // A float holding 5 reads as "5" here, while Dump would give "5.0".
  if (v->is_number_float()) return DoubleText(v->get<double>());
  return Dump(*v);
}

void SaverAdapter::SetInt(Key key, int32_t value) { SetValue(key, static_cast<int64_t>(value)); }

int32_t SaverAdapter::GetInt(Key key, int32_t defaultValue) const {
  const Value* v = Find(key);
  if (!v) return defaultValue;
  constexpr double lo = std::numeric_limits<int32_t>::min(),
                   hi = std::numeric_limits<int32_t>::max();
  // Must precede the signed test, which is also true for unsigned values: 18446744073709551615
  // read as int64_t would become -1 and pass the range check. SetInt stores signed, but a
  // non-negative number parsed from the file is unsigned, so both branches are needed.
  if (v->is_number_unsigned()) {
    if (v->get<uint64_t>() <= static_cast<uint64_t>(hi))
      return static_cast<int32_t>(v->get<uint64_t>());
  } else if (v->is_number_integer()) {
    int64_t i = v->get<int64_t>();
    if (i >= lo && i <= hi) return static_cast<int32_t>(i);
  } else if (v->is_number_float()) {
    // Rounding comes before the range test: 2.5 gives 2, 2147483647.4 still fits, and 2147483647.5
    // becomes 2147483648 and is refused.
    double r = text::RoundToEvenD(v->get<double>());
    if (r >= lo && r <= hi) return static_cast<int32_t>(r);
  } else if (v->is_string()) {
    if (auto i = text::ParseInt32(v->get<std::string>())) return *i;
  }
  Warn(key.text(), "holds " + Shown(*v) + ", not a 32-bit whole number");
  return defaultValue;
}

void SaverAdapter::SetFloat(Key key, float value) { SetValue(key, FloatAsDouble(value)); }

float SaverAdapter::GetFloat(Key key, float defaultValue) const {
  const Value* v = Find(key);
  if (!v) return defaultValue;
  // Beyond float range would read as infinity.
  if (v->is_number() && std::isfinite(static_cast<float>(v->get<double>())))
    return static_cast<float>(v->get<double>());
  if (v->is_string())
    if (auto f = text::ParseFloat(v->get<std::string>())) return *f;
  Warn(key.text(), "holds " + Shown(*v) + ", not a float");
  return defaultValue;
}

void SaverAdapter::SetBool(Key key, bool value) { SetValue(key, value); }

// Numbers are not converted: a stored 1 logs the warning and gives the default.
bool SaverAdapter::GetBool(Key key, bool defaultValue) const {
  const Value* v = Find(key);
  if (!v) return defaultValue;
  if (v->is_boolean()) return v->get<bool>();
  if (v->is_string())
    if (auto b = text::ParseBool(v->get<std::string>())) return *b;
  Warn(key.text(), "holds " + Shown(*v) + ", not True or False");
  return defaultValue;
}

}  // namespace rh::game
