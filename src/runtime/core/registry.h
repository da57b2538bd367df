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
// registering a type again replaces it. Field values are JSON: numbers, booleans, strings,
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

namespace detail {
// A value as a warning quotes it: its JSON text, cut to 200 characters.
std::string Shown(const nlohmann::json& v);

// Reads exactly n numbers, each finite within float range; false (out untouched) otherwise.
bool ReadFloats(const nlohmann::json& v, float* out, int n);

// Whether a JSON number fits F: a float field takes finite values within its range, an integer
// field whole numbers in its range or fractions that truncate into it. Converting anything else
// would give infinity or be undefined.
template <class F>
bool NumberFits(const nlohmann::json& v) {
  using L = std::numeric_limits<F>;
  if (v.is_number_unsigned()) {
    if constexpr (std::is_floating_point_v<F>) return true;
    else return v.get<uint64_t>() <= static_cast<uint64_t>(L::max());
  }
  if (v.is_number_integer()) {
    if constexpr (std::is_floating_point_v<F>) {
      return true;
    } else {
      int64_t i = v.get<int64_t>();
      if constexpr (std::is_signed_v<F>) return i >= int64_t{L::min()} && i <= int64_t{L::max()};
      else return i >= 0 && static_cast<uint64_t>(i) <= uint64_t{L::max()};
    }
  }
  if (!v.is_number_float()) return false;
  double d = v.get<double>();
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
  static bool Read(const nlohmann::json& v, bool& out, FieldContext&) {
    if (v.is_boolean()) out = v.get<bool>();
    else if (v.is_number_unsigned()) out = v.get<uint64_t>() != 0;
    else if (v.is_number_integer()) out = v.get<int64_t>() != 0;
    else return false;
    return true;
  }
  static nlohmann::json Write(const bool& v) { return v; }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_arithmetic_v<F> && !std::is_same_v<F, bool>>> {
  static bool Read(const nlohmann::json& v, F& out, FieldContext&) {
    if (v.is_boolean()) {
      out = static_cast<F>(v.get<bool>() ? 1 : 0);
      return true;
    }
    if (!detail::NumberFits<F>(v)) return false;
    out = v.get<F>();
    return true;
  }
  static nlohmann::json Write(const F& v) { return v; }
};

template <class F>
struct FieldCodec<F, std::enable_if_t<std::is_enum_v<F>>> {
  static bool Read(const nlohmann::json& v, F& out, FieldContext&) {
    if (!v.is_number_integer() || !detail::NumberFits<std::underlying_type_t<F>>(v)) return false;
    out = static_cast<F>(v.get<int64_t>());
    return true;
  }
  static nlohmann::json Write(const F& v) { return static_cast<int64_t>(v); }
};

template <>
struct FieldCodec<std::string> {
  static bool Read(const nlohmann::json& v, std::string& out, FieldContext&) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
  }
  static nlohmann::json Write(const std::string& v) { return v; }
};

template <>
struct FieldCodec<Vec2> {
  static bool Read(const nlohmann::json& v, Vec2& out, FieldContext&) {
    return detail::ReadFloats(v, &out.x, 2);
  }
  static nlohmann::json Write(const Vec2& v) { return {v.x, v.y}; }
};
template <>
struct FieldCodec<Vec3> {
  static bool Read(const nlohmann::json& v, Vec3& out, FieldContext&) {
    return detail::ReadFloats(v, &out.x, 3);
  }
  static nlohmann::json Write(const Vec3& v) { return {v.x, v.y, v.z}; }
};
template <>
struct FieldCodec<Vec4> {
  static bool Read(const nlohmann::json& v, Vec4& out, FieldContext&) {
    return detail::ReadFloats(v, &out.x, 4);
  }
  static nlohmann::json Write(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
};
template <>
struct FieldCodec<Color> {
  static bool Read(const nlohmann::json& v, Color& out, FieldContext&);
  static nlohmann::json Write(const Color& c) { return {c.r, c.g, c.b, c.a}; }
};
template <>
struct FieldCodec<Quat> {
  // [ex, ey, ez] Euler degrees, or [w, x, y, z].
  static bool Read(const nlohmann::json& v, Quat& out, FieldContext&);
  static nlohmann::json Write(const Quat& q) { return {q.w, q.x, q.y, q.z}; }
};

template <class E>
struct FieldCodec<std::vector<E>> {
  static bool Read(const nlohmann::json& v, std::vector<E>& out, FieldContext& ctx) {
    if (!v.is_array()) return false;
    out.clear();
    out.resize(v.size());
    bool ok = true;
    for (size_t i = 0; i < v.size(); ++i) ok = FieldCodec<E>::Read(v[i], out[i], ctx) && ok;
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
  static bool Read(const nlohmann::json& v, Ref<T>& out, FieldContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return true;
    }
    if (!v.is_string() && !v.is_object()) return false;
    Ref<T>* target = &out;
    nlohmann::json ref = v;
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
