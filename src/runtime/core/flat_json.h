#pragma once
// A JSON text read into one flat array of values: no allocation per value, strings without escapes
// left in the text. The scene loader walks it instead of building a full nlohmann document, which
// for the town file cost more than everything else the load does.
//
// It accepts exactly the texts nlohmann::json::parse accepts (strict JSON, one leading UTF-8 byte
// order mark skipped, strings checked as UTF-8, numbers that overflow a double refused) and gives
// the same values: a number without fraction or exponent is unsigned, or signed when it starts
// with '-', and a double when it does not fit 64 bits. An object looked up by key gives the last
// of equal keys, and its members are visited in key order, as nlohmann's std::map holds them.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace rh {

class FlatJson {
  struct Node {
    uint8_t kind = 0;
    bool decoded = false;  // a string whose bytes are in decoded_, not in the text
    uint32_t count = 0;    // string length, elements, members
    // Offset of a string's bytes, a number's bits, or for arrays and objects the index of the
    // node after their last one.
    uint64_t data = 0;
  };

 public:
  enum class Kind : uint8_t { Null, False, True, Unsigned, Integer, Float, String, Array, Object };

  class Value {
   public:
    Value() = default;
    bool valid() const { return doc_ != nullptr; }
    Kind kind() const { return static_cast<Kind>(node().kind); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_boolean() const { return kind() == Kind::False || kind() == Kind::True; }
    bool is_number_integer() const { return kind() == Kind::Unsigned || kind() == Kind::Integer; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }
    bool is_number_unsigned() const { return kind() == Kind::Unsigned; }
    bool is_number_float() const { return kind() == Kind::Float; }
    bool boolean() const { return kind() == Kind::True; }
    // Whole numbers as nlohmann's get<int64_t>() gives them (an unsigned one wraps).
    int64_t integer() const { return static_cast<int64_t>(node().data); }
    std::string_view string() const;
    // Elements of an array, members of an object (equal keys counted each).
    size_t size() const { return node().count; }

    // A number, boolean or string as nlohmann's get<T>() gives it: a number converted with
    // static_cast from the type it was read as. Only for values of such a kind.
    template <class T>
    T get() const {
      if constexpr (std::is_same_v<T, std::string>) {
        return std::string(string());
      } else if constexpr (std::is_same_v<T, bool>) {
        return boolean();
      } else {
        static_assert(std::is_arithmetic_v<T>);
        switch (kind()) {
          case Kind::Unsigned: return static_cast<T>(node().data);
          case Kind::Integer: return static_cast<T>(static_cast<int64_t>(node().data));
          case Kind::Float: return static_cast<T>(number());
          default: return static_cast<T>(boolean());
        }
      }
    }
    double number() const;  // of a Float

    // Elements of an array, in order (for a range for).
    class Iterator {
     public:
      Value operator*() const { return {doc_, index_}; }
      Iterator& operator++() {
        index_ = Value(doc_, index_).After();
        return *this;
      }
      bool operator!=(const Iterator& o) const { return index_ != o.index_; }

     private:
      friend class Value;
      Iterator(const FlatJson* doc, uint32_t index) : doc_(doc), index_(index) {}
      const FlatJson* doc_;
      uint32_t index_;
    };
    Iterator begin() const { return {doc_, index_ + 1}; }
    Iterator end() const { return {doc_, After()}; }

    // f(Value) for each element of an array, in order.
    template <class F>
    void ForEachElement(F&& f) const {
      uint32_t i = index_ + 1;
      for (uint32_t n = 0; n < node().count; ++n) {
        Value e(doc_, i);
        f(e);
        i = e.After();
      }
    }
    // f(key, Value) for each member of an object, in the text's order, equal keys each.
    template <class F>
    void ForEachMember(F&& f) const {
      uint32_t i = index_ + 1;
      for (uint32_t n = 0; n < node().count; ++n) {
        Value k(doc_, i), v(doc_, i + 1);
        f(k.string(), v);
        i = v.After();
      }
    }
    // The value of the last member called `key`, or an invalid Value.
    Value Find(std::string_view key) const;
    // Members in key order, equal keys giving only the last (std::map's order and choice);
    // `out` is replaced, its storage reused.
    void SortedMembers(std::vector<std::pair<std::string_view, Value>>* out) const;

    // The same value as a document of its own.
    nlohmann::json ToJson() const;

   private:
    friend class FlatJson;
    Value(const FlatJson* doc, uint32_t index) : doc_(doc), index_(index) {}
    const Node& node() const { return doc_->nodes_[index_]; }
    uint32_t After() const {
      return is_array() || is_object() ? static_cast<uint32_t>(node().data) : index_ + 1;
    }
    const FlatJson* doc_ = nullptr;
    uint32_t index_ = 0;
  };

  // Invalid when the text is not valid JSON, TooDeep when its arrays and objects nest deeper
  // than maxDepth anywhere, as files::JsonDepthWithin counts them (so also past an error); the
  // document is then empty. The text must outlive the document and stay unchanged.
  enum class Parsed { Ok, Invalid, TooDeep };
  Parsed Parse(std::string_view text, int maxDepth = std::numeric_limits<int>::max());
  Value Root() const { return {this, 0}; }

 private:
  class Parser;
  std::string_view text_;
  std::vector<Node> nodes_;
  std::string decoded_;
};

}  // namespace rh
