#include "runtime/core/flat_json.h"

#include <locale.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "runtime/core/files.h"

namespace rh {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence starting at s[i] (a byte >= 0x80), 0 if there is none:
// no overlong forms, no surrogates, nothing past U+10FFFF.
size_t Utf8Length(std::string_view s, size_t i) {
  auto at = [&](size_t k, unsigned lo, unsigned hi) {
    if (i + k >= s.size()) return false;
    unsigned b = static_cast<unsigned char>(s[i + k]);
    return b >= lo && b <= hi;
  };
  unsigned b = static_cast<unsigned char>(s[i]);
  if (b >= 0xC2 && b <= 0xDF) return at(1, 0x80, 0xBF) ? 2 : 0;
  if (b == 0xE0) return at(1, 0xA0, 0xBF) && at(2, 0x80, 0xBF) ? 3 : 0;
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
    return at(1, 0x80, 0xBF) && at(2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xED) return at(1, 0x80, 0x9F) && at(2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xF0) return at(1, 0x90, 0xBF) && at(2, 0x80, 0xBF) && at(3, 0x80, 0xBF) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3)
    return at(1, 0x80, 0xBF) && at(2, 0x80, 0xBF) && at(3, 0x80, 0xBF) ? 4 : 0;
  if (b == 0xF4) return at(1, 0x80, 0x8F) && at(2, 0x80, 0xBF) && at(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// strtod in the "C" locale, whatever the program's locale says the decimal point is.
double CLocaleStrtod(const std::string& token) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  return strtod_l(token.c_str(), nullptr, c);
}

}  // namespace

class FlatJson::Parser {
 public:
  Parser(std::string_view text, size_t maxDepth, std::vector<Node>& nodes, std::string& decoded)
      : s_(text), maxDepth_(maxDepth), nodes_(nodes), decoded_(decoded) {}

  bool tooDeep = false;       // stopped where nesting passed the limit
  bool endedAtNul = false;    // the bytes after a NUL were not read

  bool Run() {
    // A byte order mark is skipped; a broken one is an error.
    if (!s_.empty() && static_cast<unsigned char>(s_[0]) == 0xEF) {
      if (s_.substr(0, 3) != "\xEF\xBB\xBF") return false;
      p_ = 3;
    }
    std::vector<uint32_t> open;  // indices of the arrays and objects not yet closed
    for (;;) {
      SkipSpace();
      if (p_ >= s_.size()) return false;
      // One value.
      char c = s_[p_];
      bool opened = false;
      if (c == '{' || c == '[') {
        ++p_;
        open.push_back(Push(c == '{' ? Kind::Object : Kind::Array, 0, 0));
        if (open.size() > maxDepth_) {
          tooDeep = true;
          return false;
        }
        SkipSpace();
        if (p_ < s_.size() && s_[p_] == (c == '{' ? '}' : ']')) {
          ++p_;
          nodes_[open.back()].data = nodes_.size();
          open.pop_back();
        } else {
          opened = true;
          if (c == '{' && !Key()) return false;
        }
      } else if (!Scalar()) {
        return false;
      }
      if (opened) continue;
      // Close what ends here, and find where the next value goes.
      bool more = false;
      while (!open.empty()) {
        Node& top = nodes_[open.back()];
        ++top.count;
        SkipSpace();
        if (p_ >= s_.size()) return false;
        char d = s_[p_++];
        bool isObject = top.kind == static_cast<uint8_t>(Kind::Object);
        if (d == ',') {
          if (isObject && !Key()) return false;
          more = true;
          break;
        }
        if (d != (isObject ? '}' : ']')) return false;
        top.data = nodes_.size();
        open.pop_back();
      }
      if (more) continue;
      SkipSpace();
      if (p_ == s_.size()) return true;
      // nlohmann takes a NUL byte where a token would start as the end of the text.
      endedAtNul = s_[p_] == '\0';
      return endedAtNul;
    }
  }

 private:
  uint32_t Push(Kind kind, uint32_t count, uint64_t data, bool decoded = false) {
    Node n;
    n.kind = static_cast<uint8_t>(kind);
    n.decoded = decoded;
    n.count = count;
    n.data = data;
    nodes_.push_back(n);
    return static_cast<uint32_t>(nodes_.size() - 1);
  }

  void SkipSpace() {
    while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
  }

  // A member's key and its colon.
  bool Key() {
    SkipSpace();
    if (p_ >= s_.size() || s_[p_] != '"' || !String()) return false;
    SkipSpace();
    if (p_ >= s_.size() || s_[p_] != ':') return false;
    ++p_;
    return true;
  }

  bool Scalar() {
    char c = s_[p_];
    if (c == '"') return String();
    if (c == '-' || IsDigit(c)) return Number();
    for (auto [word, kind] : {std::pair{std::string_view("true"), Kind::True},
                              {std::string_view("false"), Kind::False},
                              {std::string_view("null"), Kind::Null}}) {
      if (s_.substr(p_, word.size()) == word) {
        p_ += word.size();
        Push(kind, 0, 0);
        return true;
      }
    }
    return false;
  }

  // At the opening quote.
  bool String() {
    size_t start = ++p_;
    for (;;) {
      if (p_ >= s_.size()) return false;
      unsigned char b = static_cast<unsigned char>(s_[p_]);
      if (b == '"') break;
      if (b == '\\') return Escaped(start);
      if (b < 0x20) return false;
      if (b < 0x80) {
        ++p_;
      } else {
        size_t n = Utf8Length(s_, p_);
        if (n == 0) return false;
        p_ += n;
      }
    }
    if (p_ - start > std::numeric_limits<uint32_t>::max()) return false;
    Push(Kind::String, static_cast<uint32_t>(p_ - start), start);
    ++p_;
    return true;
  }

  // The rest of a string from its first backslash, decoded into decoded_.
  bool Escaped(size_t start) {
    size_t offset = decoded_.size();
    decoded_.append(s_.substr(start, p_ - start));
    for (;;) {
      if (p_ >= s_.size()) return false;
      unsigned char b = static_cast<unsigned char>(s_[p_]);
      if (b == '"') break;
      if (b < 0x20) return false;
      if (b == '\\') {
        if (p_ + 1 >= s_.size()) return false;
        char e = s_[p_ + 1];
        p_ += 2;
        switch (e) {
          case '"': decoded_ += '"'; break;
          case '\\': decoded_ += '\\'; break;
          case '/': decoded_ += '/'; break;
          case 'b': decoded_ += '\b'; break;
          case 'f': decoded_ += '\f'; break;
          case 'n': decoded_ += '\n'; break;
          case 'r': decoded_ += '\r'; break;
          case 't': decoded_ += '\t'; break;
          case 'u': {
            int32_t cp = Hex4();
            if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              // A high surrogate must be followed by an escaped low one.
              if (s_.substr(p_, 2) != "\\u") return false;
              p_ += 2;
              int32_t low = Hex4();
              if (low < 0xDC00 || low > 0xDFFF) return false;
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            AppendUtf8(decoded_, static_cast<uint32_t>(cp));
            break;
          }
          default:
            return false;
        }
      } else if (b < 0x80) {
        decoded_ += static_cast<char>(b);
        ++p_;
      } else {
        size_t n = Utf8Length(s_, p_);
        if (n == 0) return false;
        decoded_.append(s_.substr(p_, n));
        p_ += n;
      }
    }
    size_t length = decoded_.size() - offset;
    if (length > std::numeric_limits<uint32_t>::max()) return false;
    Push(Kind::String, static_cast<uint32_t>(length), offset, true);
    ++p_;
    return true;
  }

  // Four hex digits; -1 when they are not.
  int32_t Hex4() {
    if (p_ + 4 > s_.size()) return -1;
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int d = HexDigit(s_[p_ + i]);
      if (d < 0) return -1;
      v = v * 16 + d;
    }
    p_ += 4;
    return v;
  }

  bool Number() {
    size_t start = p_;
    bool negative = s_[p_] == '-';
    if (negative) ++p_;
    if (p_ >= s_.size() || !IsDigit(s_[p_])) return false;
    // The digits as one integer while they fit for certain (19 digits), for the fast path below.
    uint64_t digits = 0;
    int count = 0;
    auto digit = [&] {
      if (++count <= 19) digits = digits * 10 + static_cast<unsigned>(s_[p_] - '0');
      ++p_;
    };
    if (s_[p_] == '0') digit();
    else while (p_ < s_.size() && IsDigit(s_[p_])) digit();
    size_t intEnd = p_;
    bool whole = true;
    int fraction = 0;
    if (p_ < s_.size() && s_[p_] == '.') {
      whole = false;
      ++p_;
      if (p_ >= s_.size() || !IsDigit(s_[p_])) return false;
      size_t from = p_;
      while (p_ < s_.size() && IsDigit(s_[p_])) digit();
      fraction = static_cast<int>(std::min<size_t>(p_ - from, 100000));
    }
    int exponent = 0;
    if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
      whole = false;
      ++p_;
      bool down = false;
      if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) down = s_[p_++] == '-';
      if (p_ >= s_.size() || !IsDigit(s_[p_])) return false;
      for (; p_ < s_.size() && IsDigit(s_[p_]); ++p_)
        exponent = std::min(exponent * 10 + (s_[p_] - '0'), 100000);
      if (down) exponent = -exponent;
    }
    if (whole) {
      uint64_t v = 0;
      bool fits = true;
      for (size_t i = start + (negative ? 1 : 0); i < intEnd && fits; ++i) {
        unsigned d = static_cast<unsigned>(s_[i] - '0');
        if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) fits = false;
        else v = v * 10 + d;
      }
      constexpr uint64_t kMinMagnitude = uint64_t{1} << 63;  // of INT64_MIN
      if (fits && !negative) {
        Push(Kind::Unsigned, 0, v);
        return true;
      }
      if (fits && v <= kMinMagnitude) {
        Push(Kind::Integer, 0, uint64_t{0} - v);  // two's complement of the magnitude
        return true;
      }
      // Too large for 64 bits: a double, as nlohmann reads it.
    }
    double d = 0;
#if FLT_EVAL_METHOD == 0
    // Digits that a double holds exactly, scaled by an exact power of ten: one IEEE
    // multiplication or division, rounded correctly, as strtod rounds.
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int scale = exponent - fraction;
    if (!whole && count <= 19 && digits <= (uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
      d = static_cast<double>(digits);
      d = scale >= 0 ? d * kTens[scale] : d / kTens[-scale];
      if (negative) d = -d;
      PushFloat(d);
      return true;
    }
#endif
    auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + p_, d);
    if (ec == std::errc::result_out_of_range) {
      // Tiny values round to a subnormal or zero; huge ones overflow and are refused.
      d = CLocaleStrtod(std::string(s_.substr(start, p_ - start)));
    } else if (ec != std::errc() || end != s_.data() + p_) {
      return false;
    }
    if (!std::isfinite(d)) return false;
    PushFloat(d);
    return true;
  }

  void PushFloat(double d) {
    uint64_t bits;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, sizeof d);
    Push(Kind::Float, 0, bits);
  }

  std::string_view s_;
  size_t p_ = 0;
  size_t maxDepth_;
  std::vector<Node>& nodes_;
  std::string& decoded_;
};

FlatJson::Parsed FlatJson::Parse(std::string_view text, int maxDepth) {
  text_ = text;
  nodes_.clear();
  decoded_.clear();
  // Keys and values of a compact file take about 8 bytes each (the town's 8.3): room for a few
  // more spares copying the array as it grows. Not much more: freeing a larger block raises
  // malloc's threshold for mapped memory, and the game's later large allocations stay in the
  // heap (room for one per 4 bytes cost the town 1.5 MB more resident memory).
  nodes_.reserve(text.size() / 7 + 16);
  Parser parser(text, static_cast<size_t>(std::max(maxDepth, 0)), nodes_, decoded_);
  bool ok = text.size() < std::numeric_limits<uint32_t>::max() && parser.Run();
  Parsed result = ok ? Parsed::Ok : Parsed::Invalid;
  // Nesting the parser did not see, after an error or a NUL, still counts.
  if (parser.tooDeep || ((!ok || parser.endedAtNul) && !files::JsonDepthWithin(text, maxDepth)))
    result = Parsed::TooDeep;
  if (result != Parsed::Ok) {
    nodes_.clear();
    nodes_.shrink_to_fit();
    decoded_.clear();
    text_ = {};
  }
  return result;
}

std::string_view FlatJson::Value::string() const {
  const Node& n = node();
  const char* base = n.decoded ? doc_->decoded_.data() : doc_->text_.data();
  return {base + n.data, n.count};
}

FlatJson::Value FlatJson::Value::Find(std::string_view key) const {
  Value found;
  uint32_t i = index_ + 1;
  for (uint32_t n = 0; n < node().count; ++n) {
    Value k(doc_, i), v(doc_, i + 1);
    if (k.string() == key) found = v;
    i = v.After();
  }
  return found;
}

void FlatJson::Value::SortedMembers(std::vector<std::pair<std::string_view, Value>>* out) const {
  auto& members = *out;
  members.clear();
  uint32_t i = index_ + 1;
  for (uint32_t n = 0; n < node().count; ++n) {
    Value k(doc_, i), v(doc_, i + 1);
    members.emplace_back(k.string(), v);
    i = v.After();
  }
  auto before = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (members.size() <= 16) {
    // A component's few fields: insertion sort, stable and without stable_sort's buffer.
    for (size_t k = 1; k < members.size(); ++k)
      for (size_t j = k; j > 0 && before(members[j], members[j - 1]); --j) std::swap(members[j], members[j - 1]);
  } else {
    std::stable_sort(members.begin(), members.end(), before);
  }
  // Of equal keys the last one read stays.
  size_t kept = 0;
  for (size_t k = 0; k < members.size(); ++k) {
    if (k + 1 < members.size() && members[k + 1].first == members[k].first) continue;
    members[kept++] = members[k];
  }
  members.resize(kept);
}

double FlatJson::Value::number() const {
  double d;
  std::memcpy(&d, &node().data, sizeof d);
  return d;
}

nlohmann::json FlatJson::Value::ToJson() const {
  const Node& n = node();
  switch (kind()) {
    case Kind::Null: return nullptr;
    case Kind::False: return false;
    case Kind::True: return true;
    case Kind::Unsigned: return static_cast<uint64_t>(n.data);
    case Kind::Integer: return static_cast<int64_t>(n.data);
    case Kind::Float: return number();
    case Kind::String: return std::string(string());
    case Kind::Array: {
      nlohmann::json a = nlohmann::json::array();
      a.get_ref<nlohmann::json::array_t&>().reserve(n.count);
      ForEachElement([&](Value e) { a.push_back(e.ToJson()); });
      return a;
    }
    case Kind::Object: {
      nlohmann::json o = nlohmann::json::object();
      uint32_t i = index_ + 1;
      for (uint32_t m = 0; m < n.count; ++m) {
        Value k(doc_, i), v(doc_, i + 1);
        o[std::string(k.string())] = v.ToJson();  // a later equal key replaces the value
        i = v.After();
      }
      return o;
    }
  }
  return nullptr;
}

}  // namespace rh
