#pragma once
// How a surface looks: a shader and named colour, float and texture properties.
//
// Shaders:
//   "standard"     lit by the sun, ambient light and point/spot lights, receives shadows, fogged.
//                  _Color (albedo tint), _MainTex; optional _Cube reflection with _Reflectivity.
//                  Every shader applies the scene's fog (emissive ones fade into it).
//   "transparent"  as standard, alpha-blended, drawn after opaque geometry back to front.
//   "emissive"     glowing, unlit, added to what is behind (lamps, sun disc, glow billboards):
//                  2 * _TintColor * _Color * _MainTex; the tint's alpha is the opacity.
//   "unlit"        _Color * _MainTex without lighting; the colour's alpha is the opacity (blended
//                  when it is below 1).
//   "sky"          the sky behind everything: a day and a night gradient mixed by _Blend
//                  (0 day, 1 night) and tinted by 2 * _Tint (0.5 grey = as painted). Colours
//                  _DayTop, _DayHorizon, _NightTop, _NightHorizon, _Ground.
// Material file (content-relative "materials/x.json"):
//   {"shader": "standard", "color": [r, g, b, a], "mainTexture": "textures/x.png",
//    "colors": {"_TintColor": [...]}, "floats": {"_Blend": 0}, "textures": {"_Cube": "..."},
//    "renderQueue": 2000}
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "runtime/core/math.h"
#include "runtime/render/texture.h"

namespace rh {

enum class ShaderKind { Standard, Transparent, Emissive, Unlit, Sky };

class Material {
 public:
  explicit Material(std::string shader = "standard", std::string name = "");
  // A copy (a renderer's own material); the copy gets its own name.
  Material(const Material& other) = default;

  // Shared material by content-relative path, loaded once. A missing or damaged file gives an
  // error line and a standard grey material with the file's name (never nullptr).
  static std::shared_ptr<Material> Load(const std::string& contentRelativePath);
  // From parsed JSON; bad entries are logged (naming `where`) and skipped.
  static std::shared_ptr<Material> FromJson(const nlohmann::json& j, const std::string& name,
                                            const std::string& where);
  static void ClearCache();

  std::string name;
  const std::string& shader() const { return shader_; }
  ShaderKind kind() const { return kind_; }
  // Unknown shader names fall back to "standard" with a warning.
  void SetShader(const std::string& shader);

  // Colour: unset names read as the shader's default (_Color white, _TintColor and _Tint 0.5
  // grey with alpha 0.5, sky colours a clear day and a starless night), or black.
  Color GetColor(const std::string& prop) const;
  void SetColor(const std::string& prop, const Color& c);
  float GetFloat(const std::string& prop) const;  // defaults: _Blend 0, _Reflectivity 0.5, else 0
  void SetFloat(const std::string& prop, float v);
  // nullptr when unset or destroyed (Texture::Destroy): the slot then draws white.
  std::shared_ptr<Texture> GetTexture(const std::string& prop) const;
  // nullptr leaves the slot declared but empty (a file's "textures": {"_Cube": ""} does too).
  void SetTexture(const std::string& prop, std::shared_ptr<Texture> t);
  // A property the shader reads (see the list above; "_Cube" and "_Reflectivity" only where set
  // or declared) or one set on the material.
  bool HasProperty(const std::string& prop) const;
  bool HasColor(const std::string& prop) const { return colors_.count(prop) != 0; }
  bool HasFloat(const std::string& prop) const { return floats_.count(prop) != 0; }
  bool HasTexture(const std::string& prop) const { return textures_.count(prop) != 0; }

  // _Color and _MainTex.
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& c) { SetColor("_Color", c); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> t) { SetTexture("_MainTex", std::move(t)); }

  // 2000 opaque, 3000 blended (transparent, emissive); lower numbers draw first.
  int renderQueue() const;
  void SetRenderQueue(int q) { queue_ = q; }
  bool blended() const;

  // Bumped on every change (batches and caches compare it).
  uint64_t version() const { return version_; }

 private:
  std::string shader_;
  ShaderKind kind_ = ShaderKind::Standard;
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  std::map<std::string, std::shared_ptr<Texture>> textures_;
  int queue_ = -1;
  uint64_t version_ = 1;
};

}  // namespace rh
