#pragma once
// The component registry: each component type that scene files may hold declares its name and
// its fields once, by the game's own names, through member pointers.
//
//   void RegisterVehicleComponents() {
//     ComponentRegistry::Register<engine>("engine")
//         .Field("maxRPM", &engine::maxRPM)
//         .Field("wheel", &engine::wheel);   // Ref<...> fields are resolved by path
//   }
//
// Each library has one such registration function that the app (and tests) call at start-up;
// registering a type again replaces it. The built-in codecs read a value from a parsed document
// (nlohmann::json) or straight from a scene file's FlatJson, with the same result; a codec that
// reads only nlohmann::json gets its value converted. Field values are JSON: numbers, booleans, strings,
// [x, y, z] vectors, [ex, ey, ez] Euler degrees or [w, x, y, z] for rotations, [r, g, b, a]
// colours, arrays for std::vector fields, and path strings for references (see scene_file.h).
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/core/component.h"
#include "runtime/core/flat_json.h"
#include "runtime/core/game_object.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {

class GameObject;
class Transform;

// What a field reader needs besides the value: where errors point, and a way to resolve
// references once every object of the file exists.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Prints "<file>: <json path>: <message>" as a warning.
  virtual void Warn(const std::string& message) = 0;
  // The object whose component is being read.
  virtual GameObject* Self() = 0;
  // Resolves later, when every object is built; `set` receives the object the path names.
  virtual void Defer(std::function<void()> resolve) = 0;
  // Object by reference path ("Root/a/b", ".", "./a") or nullptr; {"template": name} too.
  virtual GameObject* ResolveObject(const nlohmann::json& ref) = 0;
};

// Finds the component of type T on an object, honouring an optional "#TypeName" in the path.
Component* FindComponentByTypeName(GameObject* go, const std::string& typeName);
std::string RefTypeSuffix(const nlohmann::json& ref);

template <class F, class = void>
struct FieldCodec;

// Codecs that read FlatJson values too say so.
template <class F, class = void>
struct ReadsFlatJson : std::false_type {};
template <class F>
struct ReadsFlatJson<F, std::void_t<decltype(FieldCodec<F>::kReadsFlatJson)>>
    : std::bool_constant<FieldCodec<F>::kReadsFlatJson> {};

namespace detail {
// A value as a warning quotes it: its JSON text, cut to 200 characters.
std::string Shown(const nlohmann::json& v);
inline std::string Shown(const FlatJson::Value& v) { return Shown(v.ToJson()); }
inline const nlohmann::json& AsJson(const nlohmann::json& v) { return v; }
inline nlohmann::json AsJson(const FlatJson::Value& v) { return v.ToJson(); }

template <class F, class J>
bool NumberFits(const J& v);

// Reads exactly n numbers, each finite within float range; false (out untouched) otherwise.
template <class J>
bool ReadFloats(const J& v, float* out, int n) {
  if (!v.is_array() || static_cast<int>(v.size()) != n) return false;
  int i = 0;
  for (const auto& e : v)
    if (!NumberFits<float>(e)) return false;
  for (const auto& e : v) out[i++] = e.template get<float>();
  return true;
}

// Whether a JSON number fits F: a float field takes finite values within its range, an integer
// field whole numbers in its range or fractions that truncate into it. Converting anything else
// would give infinity or be undefined.
template <class F, class J>
bool NumberFits(const J& v) {
  using L = std::numeric_limits<F>;
  if (v.is_number_unsigned()) {
    if constexpr (std::is_floating_point_v<F>) return true;
    else return v.template get<uint64_t>() <= static_cast<uint64_t>(L::max());
  }
  if (v.is_number_integer()) {
    if constexpr (std::is_floating_point_v<F>) {
      return true;
    } else {
      int64_t i = v.template get<int64_t>();
      if constexpr (std::is_signed_v<F>) return i >= int64_t{L::min()} && i <= int64_t{L::max()};
      else return i >= 0 && static_cast<uint64_t>(i) <= uint64_t{L::max()};
    }
  }
  if (!v.is_number_float()) return false;
  double d = v.template get<double>();
  if (!std::isfinite(d)) return false;
  if constexpr (std::is_floating_point_v<F>) {
    return std::isfinite(static_cast<F>(d));  // IEEE narrowing: infinity when out of range
  } else {
    // 2^digits is exact as a double; every truncation strictly inside the bounds fits.
    double top = std::ldexp(1.0, L::digits);
    return std::is_signed_v<F> ? (d > -top - 1 && d < top) : (d > -1 && d < top);
  }
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, bool& out, FieldContext&) {
    if (v.is_boolean()) out = v.template get<bool>();
    else if (v.is_number_unsigned()) out = v.template get<uint64_t>() != 0;
    else if (v.is_number_integer()) out = v.template get<int64_t>() != 0;
    else return false;
    return true;
  }
  static nlohmann::json Write(const bool& v) { return v; }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_arithmetic_v<F> && !std::is_same_v<F, bool>>> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, F& out, FieldContext&) {
    if (v.is_boolean()) {
      out = static_cast<F>(v.template get<bool>() ? 1 : 0);
      return true;
    }
    if (!detail::NumberFits<F>(v)) return false;
    out = v.template get<F>();
    return true;
  }
  static nlohmann::json Write(const F& v) { return v; }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_enum_v<F>>> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, F& out, FieldContext&) {
    if (!v.is_number_integer() || !detail::NumberFits<std::underlying_type_t<F>>(v)) return false;
    out = static_cast<F>(v.template get<int64_t>());
    return true;
  }
  static nlohmann::json Write(const F& v) { return static_cast<int64_t>(v); }
};

template <>
struct FieldCodec<std::string> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, std::string& out, FieldContext&) {
    if (!v.is_string()) return false;
    out = v.template get<std::string>();
    return true;
  }
  static nlohmann::json Write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, Vec2& out, FieldContext&) {
    return detail::ReadFloats(v, &out.x, 2);
  }
  static nlohmann::json Write(const Vec2& v) { return {v.x, v.y}; }
};
template <>
struct FieldCodec<Vec3> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, Vec3& out, FieldContext&) {
    return detail::ReadFloats(v, &out.x, 3);
  }
  static nlohmann::json Write(const Vec3& v) { return {v.x, v.y, v.z}; }
};
template <>
struct FieldCodec<Vec4> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, Vec4& out, FieldContext&) {
    return detail::ReadFloats(v, &out.x, 4);
  }
  static nlohmann::json Write(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
};
template <>
struct FieldCodec<Color> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, Color& out, FieldContext&) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
    float c[4] = {0, 0, 0, 1};
    size_t i = 0;
    for (const auto& e : v) {
      if (!detail::NumberFits<float>(e)) return false;
      c[i++] = e.template get<float>();
    }
    out = Color(c[0], c[1], c[2], c[3]);
    return true;
  }
  static nlohmann::json Write(const Color& c) { return {c.r, c.g, c.b, c.a}; }
};
template <>
struct FieldCodec<Quat> {
  static constexpr bool kReadsFlatJson = true;
  // [ex, ey, ez] Euler degrees, or [w, x, y, z].
  template <class J>
  static bool Read(const J& v, Quat& out, FieldContext&) {
    float f[4];
    if (detail::ReadFloats(v, f, 3)) {
      out = EulerToQuat(Vec3(f[0], f[1], f[2]));
      return true;
    }
    return detail::ReadFloats(v, f, 4) && FromWxyz(f, out);
  }
  static nlohmann::json Write(const Quat& q) { return {q.w, q.x, q.y, q.z}; }

 private:
  // False for a zero or overflowing quaternion, which has no direction.
  static bool FromWxyz(const float* f, Quat& out);
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static constexpr bool kReadsFlatJson = ReadsFlatJson<E>::value;
  template <class J>
  static bool Read(const J& v, std::vector<E>& out, FieldContext& ctx) {
    if (!v.is_array()) return false;
    out.clear();
    out.resize(v.size());
    bool ok = true;
    size_t i = 0;
    for (const auto& e : v) ok = FieldCodec<E>::Read(e, out[i++], ctx) && ok;
    return ok;
  }
  static nlohmann::json Write(const std::vector<E>& v) {
    nlohmann::json a = nlohmann::json::array();
    for (auto& e : v) a.push_back(FieldCodec<E>::Write(e));
    return a;
  }
};

// References to objects, transforms and components. Resolved once the file's objects exist.
template <class T>
struct FieldCodec<Ref<T>> {
  static constexpr bool kReadsFlatJson = true;
  template <class J>
  static bool Read(const J& v, Ref<T>& out, FieldContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return true;
    }
    if (!v.is_string() && !v.is_object()) return false;
    Ref<T>* target = &out;
    nlohmann::json ref = detail::AsJson(v);
    FieldContext* c = &ctx;
    ctx.Defer([target, ref, c] {
      GameObject* go = c->ResolveObject(ref);
      if (!go) {
        c->Warn("reference " + detail::Shown(ref) + " names no object");
        return;
      }
      T* found = Pick(go, RefTypeSuffix(ref));
      if (!found) c->Warn("reference " + detail::Shown(ref) + " names no matching component");
      *target = found;
    });
    return true;
  }
  static nlohmann::json Write(const Ref<T>&) { return nullptr; }

 private:
  static T* Pick(GameObject* go, const std::string& typeName);
};

// Declared field of a registered type.
struct FieldInfo {
  std::string name;
  std::function<bool(Component&, const nlohmann::json&, FieldContext&)> read;
  // The same straight from a scene file, where the codec can (else empty).
  std::function<bool(Component&, const FlatJson::Value&, FieldContext&)> readFlat;
  std::function<nlohmann::json(const Component&)> write;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  const FieldInfo* FindField(std::string_view n) const {
    for (auto& f : fields)
      if (f.name == n) return &f;
    return nullptr;
  }
};

class ComponentRegistry {
 public:
  template <class T>
  class Builder {
   public:
    explicit Builder(ComponentType* t) : t_(t) {}
    template <class F>
    Builder& Field(const std::string& name, F T::*member) {
      FieldInfo f;
      f.name = name;
      f.read = [member](Component& c, const nlohmann::json& v, FieldContext& ctx) {
        return FieldCodec<F>::Read(v, static_cast<T&>(c).*member, ctx);
      };
      if constexpr (ReadsFlatJson<F>::value) {
        f.readFlat = [member](Component& c, const FlatJson::Value& v, FieldContext& ctx) {
          return FieldCodec<F>::Read(v, static_cast<T&>(c).*member, ctx);
        };
      }
      f.write = [member](const Component& c) {
        return FieldCodec<F>::Write(static_cast<const T&>(c).*member);
      };
      t_->fields.push_back(std::move(f));
      return *this;
    }

   private:
    ComponentType* t_;
  };

  template <class T>
  static Builder<T> Register(const std::string& name) {
    ComponentType t;
    t.name = name;
    t.type = typeid(T);
    t.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    return Builder<T>(Add(std::move(t)));
  }

  static const ComponentType* Find(const std::string& name);
  static const ComponentType* Find(std::type_index type);
  // The registered name of a component's type ("" when not registered).
  static std::string NameOf(const Component& c);
  static std::unique_ptr<Component> Create(const std::string& name);
  static std::vector<std::string> Names();

 private:
  static ComponentType* Add(ComponentType t);
};

template <class T>
T* FieldCodec<Ref<T>>::Pick(GameObject* go, const std::string& typeName) {
  if constexpr (std::is_same_v<T, GameObject>) {
    return go;
  } else if constexpr (std::is_same_v<T, Transform>) {
    return &go->transform();
  } else {
    if (!typeName.empty()) return dynamic_cast<T*>(FindComponentByTypeName(go, typeName));
    return go->template GetComponent<T>();
  }
}

}  // namespace rh
