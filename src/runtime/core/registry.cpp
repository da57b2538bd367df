/*
 * Keeps the registered component types in one list and searches it by name or by C++ type. Loading
 * goes from a name through Find to the type's create function, while NameOf goes back from a live
 * component to its name.
 */
#include "runtime/core/registry.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/game_object.h"
#include "runtime/core/text_format.h"

namespace rh {

namespace {
// Each type has its own allocation, so the pointer a Builder holds survives growth of the vector.
struct RegistryState {
  std::vector<std::unique_ptr<ComponentType>> types;
};
RegistryState& R() {
  static RegistryState r;
  return r;
}
}  // namespace

namespace detail {
std::string Shown(const nlohmann::json& v) {
  // Invalid UTF-8 is replaced; the default handler would throw while a warning is being built.
  return text::Cut(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace detail

bool FieldCodec<Quat>::FromWxyz(const float* f, Quat& out) {
  // Normalising a quaternion without direction would give NaN.
  Quat q(f[0], f[1], f[2], f[3]);
  float len = glm::length(q);
  // Written as !(len > 0) so that a NaN length is rejected too.
  if (!(len > 0) || !std::isfinite(len)) return false;
  out = q / len;
  return true;
}

Component* FindComponentByTypeName(GameObject* go, const std::string& typeName) {
  const ComponentType* t = ComponentRegistry::Find(typeName);
  if (!t) return nullptr;
  for (auto& c : go->components()) {
    const Component& component = *c;
    // Compares the exact dynamic type: a component of a class derived from t->type does not match.
    if (std::type_index(typeid(component)) == t->type) return c.get();
  }
  return nullptr;
}

std::string RefTypeSuffix(const nlohmann::json& ref) {
  if (!ref.is_string()) return "";
  const std::string& s = ref.get_ref<const std::string&>();
  // "Root/a#engine" gives "engine"; with several '#' the last one counts.
  size_t hash = s.rfind('#');
  return hash == std::string::npos ? "" : s.substr(hash + 1);
}

ComponentType* ComponentRegistry::Add(ComponentType t) {
  auto& types = R().types;
  for (auto& existing : types)
    if (existing->name == t.name) {
      *existing = std::move(t);
      // Replaced in place, so pointers handed out earlier stay valid and show the new definition.
      return existing.get();
    }
  types.push_back(std::make_unique<ComponentType>(std::move(t)));
  return types.back().get();
}

const ComponentType* ComponentRegistry::Find(const std::string& name) {
  for (auto& t : R().types)
    if (t->name == name) return t.get();
  return nullptr;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) {
  for (auto& t : R().types)
    if (t->type == type) return t.get();
  return nullptr;
}

std::string ComponentRegistry::NameOf(const Component& c) {
  const ComponentType* t = Find(std::type_index(typeid(c)));
  return t ? t->name : "";
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& name) {
  const ComponentType* t = Find(name);
  return t ? t->create() : nullptr;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& t : R().types) out.push_back(t->name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace rh
