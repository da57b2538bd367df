#pragma once
// Scene-file fields that name content by path: textures ("textures/x.png"), materials
// ("materials/x.json") and meshes ("meshes/x.mesh" or "primitive:box"). Include this before
// registering a component with such a field. A null value clears the field.
#include <memory>

#include "runtime/core/registry.h"
#include "runtime/render/material.h"
#include "runtime/render/mesh.h"
#include "runtime/render/texture.h"

namespace rh {

template <class A>
struct AssetFieldCodec {
  static bool Read(const nlohmann::json& v, std::shared_ptr<A>& out, FieldContext&) {
    if (v.is_null()) return out = nullptr, true;
    if (!v.is_string()) return false;
    out = A::Load(v.get<std::string>());
    return true;
  }
  static nlohmann::json Write(const std::shared_ptr<A>& a) {
    return a ? nlohmann::json(a->name()) : nlohmann::json();
  }
};

template <>
struct FieldCodec<std::shared_ptr<Texture>> : AssetFieldCodec<Texture> {};
template <>
struct FieldCodec<std::shared_ptr<Mesh>> : AssetFieldCodec<Mesh> {};
template <>
struct FieldCodec<std::shared_ptr<Material>> {
  static bool Read(const nlohmann::json& v, std::shared_ptr<Material>& out, FieldContext&) {
    if (v.is_null()) return out = nullptr, true;
    if (!v.is_string()) return false;
    out = Material::Load(v.get<std::string>());
    return true;
  }
  static nlohmann::json Write(const std::shared_ptr<Material>& m) {
    return m ? nlohmann::json(m->name) : nlohmann::json();
  }
};

}  // namespace rh
