/*
 * Keeps a material's properties in maps keyed by name and answers reads of unset names with
 * built-in defaults. Load keeps one shared object per path and hands the parsed file to FromJson,
 * which applies the entries through the same setters that running code uses. Setting a shader,
 * colour, float or texture raises the version, which is how users of the material notice the
 * change.
 */
#include "runtime/render/material.h"

#include "runtime/core/files.h"
#include "runtime/core/log.h"
#include "runtime/core/paths.h"

namespace rh {

namespace {
std::map<std::string, std::shared_ptr<Material>>& Cache() {
  static std::map<std::string, std::shared_ptr<Material>> c;
  return c;
}

bool ReadColor(const nlohmann::json& v, Color* c) {
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) return false;
  // Alpha starts at 1, so [1, 0, 0] reads as opaque red. The result is written only after every
  // element has passed, so a rejected array leaves the caller's colour as it was.
  float f[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    f[i] = v[i].get<float>();
  }
  *c = Color(f[0], f[1], f[2], f[3]);
  return true;
}

// "materials/x.json" gives "x". Without a slash, npos + 1 wraps to 0 and the search result keeps
// the whole string; without a dot nothing is cut off.
std::string BaseName(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  return base.substr(0, base.find_last_of('.'));
}
}  // namespace

// The shader is set in the body, once the name is in place, because the warning for an unknown
// shader prints the name.
Material::Material(std::string shader, std::string n) : name(std::move(n)) { SetShader(shader); }

void Material::SetShader(const std::string& s) {
  static const std::map<std::string, ShaderKind> kinds = {
      {"standard", ShaderKind::Standard}, {"transparent", ShaderKind::Transparent},
      {"emissive", ShaderKind::Emissive}, {"unlit", ShaderKind::Unlit}, {"sky", ShaderKind::Sky}};
  auto it = kinds.find(s);
  if (it == kinds.end()) {
    Log::Warning("Unknown shader \"" + s + "\" in material " + name + ": using standard");
    shader_ = "standard";
    kind_ = ShaderKind::Standard;
  } else {
    shader_ = s;
    kind_ = it->second;
  }
  ++version_;
}

Color Material::GetColor(const std::string& p) const {
  if (auto it = colors_.find(p); it != colors_.end()) return it->second;
  if (p == "_Color") return Color(1, 1, 1, 1);
  if (p == "_TintColor" || p == "_Tint") return Color(0.5f, 0.5f, 0.5f, 0.5f);
  if (p == "_DayTop") return Color(0.25f, 0.47f, 0.85f, 1);
  if (p == "_DayHorizon") return Color(0.72f, 0.82f, 0.93f, 1);
  if (p == "_NightTop") return Color(0.01f, 0.015f, 0.04f, 1);
  if (p == "_NightHorizon") return Color(0.05f, 0.06f, 0.1f, 1);
  if (p == "_Ground") return Color(0.35f, 0.35f, 0.33f, 1);
  // Any other unset name reads as black with alpha 0, not as opaque black.
  return Color(0, 0, 0, 0);
}
void Material::SetColor(const std::string& p, const Color& c) {
  colors_[p] = c;
  ++version_;
}
float Material::GetFloat(const std::string& p) const {
  if (auto it = floats_.find(p); it != floats_.end()) return it->second;
  if (p == "_Reflectivity") return 0.5f;
  return 0;
}
void Material::SetFloat(const std::string& p, float v) {
  floats_[p] = v;
  ++version_;
}
std::shared_ptr<Texture> Material::GetTexture(const std::string& p) const {
  auto it = textures_.find(p);
  // A slot may be declared with no texture, or its texture may have been destroyed by another
  // holder. Both read as nullptr here, while HasTexture still reports the slot.
  if (it == textures_.end() || !it->second || it->second->destroyed()) return nullptr;
  return it->second;
}
void Material::SetTexture(const std::string& p, std::shared_ptr<Texture> t) {
  textures_[p] = std::move(t);
  ++version_;
}
bool Material::HasProperty(const std::string& p) const {
  if (HasColor(p) || HasFloat(p) || HasTexture(p)) return true;
  if (p == "_Color" || p == "_MainTex") return kind_ != ShaderKind::Sky;
  // From here on the name was never set, so the answer depends on what the current shader reads;
  // it can change after SetShader.
  switch (kind_) {
    case ShaderKind::Emissive: return p == "_TintColor";
    case ShaderKind::Sky:
      return p == "_Blend" || p == "_Tint" || p == "_DayTop" || p == "_DayHorizon" ||
             p == "_NightTop" || p == "_NightHorizon" || p == "_Ground";
    default: return false;
  }
}

int Material::renderQueue() const {
  // A negative queue means automatic: the value then follows the shader and, for unlit, the
  // colour's alpha.
  if (queue_ >= 0) return queue_;
  return blended() ? 3000 : 2000;
}
// An unlit material is judged by its current colour: alpha 0.5 makes it blended (automatic queue
// 3000), alpha 1 opaque (2000). SetColor alone can therefore move it between the two.
bool Material::blended() const {
  return kind_ == ShaderKind::Transparent || kind_ == ShaderKind::Emissive ||
         (kind_ == ShaderKind::Unlit && color().a < 0.999f);
}

std::shared_ptr<Material> Material::FromJson(const nlohmann::json& j, const std::string& n,
                                             const std::string& where) {
  auto m = std::make_shared<Material>("standard", n);
  if (!j.is_object()) {
    Log::Error(where + ": a material must be a JSON object");
    return m;
  }
  auto warn = [&](const std::string& what) { Log::Warning(where + ": " + what + " ignored"); };
  if (j.contains("shader")) {
    if (j["shader"].is_string()) m->SetShader(j["shader"].get<std::string>());
    else warn("\"shader\" that is not a name");
  }
  Color c;
  if (j.contains("color")) {
    if (ReadColor(j["color"], &c)) m->SetColor("_Color", c);
    else warn("\"color\" that is not [r, g, b, a]");
  }
  if (j.contains("mainTexture")) {
    if (j["mainTexture"].is_string()) m->SetMainTexture(Texture::Load(j["mainTexture"]));
    else warn("\"mainTexture\" that is not a path");
  }
  // Read after "color", so a "_Color" entry here replaces the short form. In the same way
  // "_MainTex" under "textures" replaces "mainTexture".
  if (j.contains("colors") && j["colors"].is_object()) {
    for (auto& [k, v] : j["colors"].items()) {
      if (ReadColor(v, &c)) m->SetColor(k, c);
      else warn("colour " + k);
    }
  }
  if (j.contains("floats") && j["floats"].is_object()) {
    for (auto& [k, v] : j["floats"].items()) {
      if (v.is_number()) m->SetFloat(k, v.get<float>());
      else warn("float " + k);
    }
  }
  if (j.contains("textures") && j["textures"].is_object()) {
    for (auto& [k, v] : j["textures"].items()) {
      if (v.is_string() && v.get<std::string>().empty()) m->SetTexture(k, nullptr);
      else if (v.is_string()) m->SetTexture(k, Texture::Load(v.get<std::string>()));
      else warn("texture " + k);
    }
  }
  if (j.contains("renderQueue")) {
    // Only JSON integers pass: 2000 is taken, 2000.0 is ignored with a warning. A negative number
    // keeps the automatic queue.
    if (j["renderQueue"].is_number_integer()) m->SetRenderQueue(j["renderQueue"].get<int>());
    else warn("\"renderQueue\" that is not a whole number");
  }
  return m;
}

std::shared_ptr<Material> Material::Load(const std::string& rel) {
  auto& cache = Cache();
  if (auto it = cache.find(rel); it != cache.end()) return it->second;
  std::shared_ptr<Material> m;
  std::string name = BaseName(rel);
  files::JsonFileError why;
  if (auto j = files::ReadJson(Paths::ContentFile(rel), &why)) m = FromJson(*j, name, rel);
  else if (why == files::JsonFileError::Invalid) Log::Error(rel + ": material is not valid JSON");
  else Log::Error("Material not found: " + rel);
  if (!m) {
    m = std::make_shared<Material>("standard", name);
    m->SetColor(Color(0.6f, 0.6f, 0.6f, 1));
  }
  cache[rel] = m;
  return m;
}

// Drops only the cache's own references. Materials held elsewhere live on, and a later Load of the
// same path makes a separate object.
void Material::ClearCache() { Cache().clear(); }

}  // namespace rh
