/*
 * Holds the arithmetic and the JSON forms of the lighting data. Lerp blends two snapshots field by
 * field for the day-night clock, and ToJson writes a snapshot for the report. The FieldCodec part
 * reads and writes the transitions listed in a scene. Every lighting field is spelled out in each
 * of these functions, so a new one has to be added to all of them, or it silently keeps its
 * default or goes unsaved.
 */
#include "game/environment/environment_state.h"

namespace rh::game {

namespace {
// Does not clamp c, so the caller keeps it within 0..1 to stay between the two values. From 0.2 to
// 0.8 at c = 0.25 the result is 0.2 + 0.6 * 0.25 = 0.35.
float Mix(float s, float t, float c) { return s + (t - s) * c; }
Color Mix(const Color& s, const Color& t, float c) {
  return Color(Mix(s.r, t.r, c), Mix(s.g, t.g, c), Mix(s.b, t.b, c), Mix(s.a, t.a, c));
}
nlohmann::ordered_json J(const Color& c) { return {c.r, c.g, c.b, c.a}; }
}  // namespace

// Starts from a default snapshot and overwrites each field; neither input is changed, so both can
// be shared with other holders.
EnvironmentState EnvironmentState::Lerp(const EnvironmentState& s, const EnvironmentState& t, float c) {
  EnvironmentState e;
  e.skyboxBlendValue = Mix(s.skyboxBlendValue, t.skyboxBlendValue, c);
  e.skyboxTintColor = Mix(s.skyboxTintColor, t.skyboxTintColor, c);
  e.fogColor = Mix(s.fogColor, t.fogColor, c);
  e.fogDensity = Mix(s.fogDensity, t.fogDensity, c);
  e.sunIntensity = Mix(s.sunIntensity, t.sunIntensity, c);
  e.sunColor = Mix(s.sunColor, t.sunColor, c);
  e.sunTintColor = Mix(s.sunTintColor, t.sunTintColor, c);
  e.ambientLight = Mix(s.ambientLight, t.ambientLight, c);
  e.moonTintColor = Mix(s.moonTintColor, t.moonTintColor, c);
  e.auxColor1 = Mix(s.auxColor1, t.auxColor1, c);
  e.auxColor2 = Mix(s.auxColor2, t.auxColor2, c);
  return e;
}

nlohmann::ordered_json EnvironmentState::ToJson() const {
  nlohmann::ordered_json j;
  j["skyboxBlendValue"] = skyboxBlendValue;
  j["skyboxTintColor"] = J(skyboxTintColor);
  j["fogColor"] = J(fogColor);
  j["fogDensity"] = fogDensity;
  j["sunIntensity"] = sunIntensity;
  j["sunColor"] = J(sunColor);
  j["sunTintColor"] = J(sunTintColor);
  j["ambientLight"] = J(ambientLight);
  j["moonTintColor"] = J(moonTintColor);
  j["auxColor1"] = J(auxColor1);
  j["auxColor2"] = J(auxColor2);
  return j;
}

}  // namespace rh::game

namespace rh {

namespace {
// An absent field counts as success and leaves out as it was, so a scene may list just the values
// that differ from the defaults. A value its codec refuses gives a warning naming the field, and
// false.
template <class F>
bool ReadField(const nlohmann::json& v, const char* name, F& out, FieldContext& ctx) {
  if (!v.contains(name)) return true;
  if (FieldCodec<F>::Read(v[name], out, ctx)) return true;
  ctx.Warn(std::string("transition field ") + name + " has the wrong type; kept its default");
  return false;
}
}  // namespace

// Refuses anything but an object before touching t. Otherwise it reads as many fields as it can
// and returns false if one or more had the wrong type.
bool FieldCodec<game::TimeOfDayTransition>::Read(const nlohmann::json& v, game::TimeOfDayTransition& t,
                                                 FieldContext& ctx) {
  if (!v.is_object()) return false;
  bool ok = true;
  // The call stands to the left of && on purpose: with ok first, one bad field would stop the
  // reading of all the later ones and hide their warnings.
  ok = ReadField(v, "enabled", t.enabled, ctx) && ok;
  ok = ReadField(v, "startHour", t.startHour, ctx) && ok;
  ok = ReadField(v, "durationInHours", t.durationInHours, ctx) && ok;
  ok = ReadField(v, "ambientLight", t.ambientLight, ctx) && ok;
  ok = ReadField(v, "skyboxBlendValue", t.skyboxBlendValue, ctx) && ok;
  ok = ReadField(v, "skyboxTintColor", t.skyboxTintColor, ctx) && ok;
  ok = ReadField(v, "fogColor", t.fogColor, ctx) && ok;
  ok = ReadField(v, "fogDensity", t.fogDensity, ctx) && ok;
  ok = ReadField(v, "sunColor", t.sunColor, ctx) && ok;
  ok = ReadField(v, "sunIntensity", t.sunIntensity, ctx) && ok;
  ok = ReadField(v, "sunTintColor", t.sunTintColor, ctx) && ok;
  ok = ReadField(v, "moonTintColor", t.moonTintColor, ctx) && ok;
  ok = ReadField(v, "auxColor1", t.auxColor1, ctx) && ok;
  ok = ReadField(v, "auxColor2", t.auxColor2, ctx) && ok;
  return ok;
}

// The keys have to match those in Read, since Read takes an unknown or misspelt key as absent and
// says nothing. Colours go through their own codec, so both directions share one colour format.
nlohmann::json FieldCodec<game::TimeOfDayTransition>::Write(const game::TimeOfDayTransition& t) {
  auto c = [](const Color& x) { return FieldCodec<Color>::Write(x); };
  return {{"enabled", t.enabled},
          {"startHour", t.startHour},
          {"durationInHours", t.durationInHours},
          {"ambientLight", c(t.ambientLight)},
          {"skyboxBlendValue", t.skyboxBlendValue},
          {"skyboxTintColor", c(t.skyboxTintColor)},
          {"fogColor", c(t.fogColor)},
          {"fogDensity", t.fogDensity},
          {"sunColor", c(t.sunColor)},
          {"sunIntensity", t.sunIntensity},
          {"sunTintColor", c(t.sunTintColor)},
          {"moonTintColor", c(t.moonTintColor)},
          {"auxColor1", c(t.auxColor1)},
          {"auxColor2", c(t.auxColor2)}};
}

}  // namespace rh
