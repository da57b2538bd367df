#pragma once
// A small store of named values kept as one line of JSON in "<data folder>/savenew.kvz"; the
// network-play settings live here. Values change in memory; the file is written by Save() (and
// when the store starts without a file, or is emptied).
//
// File: one compact JSON object and "\n", keys in insertion order, for example
//   {"multiplayer_username":"Player","multiplayer_servername":"Server
//   Name","multiplayer_maxplayers":5}
// Whole numbers are JSON integers, floats always carry a fraction (5 is written 5.0), texts are
// escaped JSON strings. On reading, integers become 64-bit whole numbers and numbers with a
// fraction or exponent 64-bit floats.
//
// A file whose first line is not a JSON object is kept as "savenew.kvz.bad" with a warning, and
// the store starts empty. Main thread only.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace rh::game {

class SaverAdapter {
 public:
  using Value = nlohmann::ordered_json;

  // A key as the caller gives it; nullptr means "no key", which every operation refuses with the
  // warning "Key is null!".
  class Key {
   public:
    Key(std::nullptr_t) {}
    Key(const char* s) : null_(s == nullptr), text_(s ? s : "") {}
    Key(std::string_view s) : null_(false), text_(s) {}
    Key(const std::string& s) : null_(false), text_(s) {}
    bool null() const { return null_; }
    std::string_view text() const { return text_; }

   private:
    bool null_ = true;
    std::string_view text_;
  };

  // The store of the data folder, made on first use.
  static SaverAdapter& Instance();
  // Drops the instance so the next use reads the data folder again (tests).
  static void ResetInstance();

  // Reads the store at `path`, or starts an empty one and writes it when there is no file.
  explicit SaverAdapter(std::string path);

  const std::string& filePath() const { return filePath_; }

  // Writes the whole store, replacing the file atomically; false (logged) if it could not.
  bool Save();
  bool HasKey(Key key) const;
  std::vector<std::string> GetAllKeys() const;
  // Empties the store and saves.
  void DeleteAll();
  // Removes a key (not saved); an absent key logs a warning.
  void DeleteKey(Key key);
  // Adds the key at the end, or replaces its value in place (not saved).
  void SetValue(Key key, Value value);
  Value GetValue(Key key, Value defaultValue) const;

  // Typed forms. A stored value of another kind is converted where it makes sense (a float read
  // as an int rounds half to even, a number read as text is its decimal form, true reads as
  // "True"); otherwise, and for an absent key, the default comes back.
  void SetString(Key key, std::string_view value);
  std::string GetString(Key key, std::string_view defaultValue = "") const;
  void SetInt(Key key, int32_t value);
  int32_t GetInt(Key key, int32_t defaultValue = 0) const;
  void SetFloat(Key key, float value);
  float GetFloat(Key key, float defaultValue = 0) const;
  void SetBool(Key key, bool value);
  bool GetBool(Key key, bool defaultValue = false) const;

  // The file's line for the store as it is now, without the line end.
  std::string Text() const;

 private:
  // Logs "Key is null!" when the key is null.
  static bool NullWarning(const Key& key);
  const Value* Find(const Key& key) const;
  void Warn(std::string_view key, const std::string& what) const;

  std::string filePath_;
  Value _saveDictionary = Value::object();
};

}  // namespace rh::game
