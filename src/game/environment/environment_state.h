#pragma once
// The lighting of the scene as the day-night clock sees it: a transition's targets and a
// snapshot of what is applied. Colours are (r, g, b, a).
#include "runtime/core/math.h"
#include "runtime/core/registry.h"

namespace rh::game {

// A timed lighting change, filled in the scene (GameTime's list).
struct TimeOfDayTransition {
  bool enabled = true;         // only enabled transitions are ever started
  float startHour = 0;         // hour of day (0..24) at which the window opens
  float durationInHours = 1;   // length of the window and of the blend
  Color ambientLight{0, 0, 0, 1};
  float skyboxBlendValue = 0;  // sky "_Blend": 0 day sky, 1 night sky
  Color skyboxTintColor{0.5f, 0.5f, 0.5f, 1};  // sky "_Tint"
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0;        // 0 switches fog off
  Color sunColor{1, 1, 1, 1};  // the sun light
  float sunIntensity = 1;
  Color sunTintColor{0.5f, 0.5f, 0.5f, 1};   // sun disc "_TintColor"
  Color moonTintColor{1, 1, 1, 1};           // moon disc "_Color"
  Color auxColor1{0, 0, 0, 1}, auxColor2{0, 0, 0, 1};  // blended along, applied to nothing
};

// A snapshot of the lighting; made fresh and never changed once filled.
struct EnvironmentState {
  float skyboxBlendValue = 0;
  Color skyboxTintColor{0.5f, 0.5f, 0.5f, 1};
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogDensity = 0;
  float sunIntensity = 1;
  Color sunColor{1, 1, 1, 1};
  Color sunTintColor{0.5f, 0.5f, 0.5f, 1};
  Color ambientLight{0, 0, 0, 1};
  Color moonTintColor{1, 1, 1, 1};
  Color auxColor1{0, 0, 0, 1}, auxColor2{0, 0, 0, 1};

  // source + (target - source) * c for every field and colour channel.
  static EnvironmentState Lerp(const EnvironmentState& source, const EnvironmentState& target, float c);
  // The eleven fields by name, colours as [r, g, b, a].
  nlohmann::ordered_json ToJson() const;
};

}  // namespace rh::game

namespace rh {
template <>
struct FieldCodec<game::TimeOfDayTransition> {
  static bool Read(const nlohmann::json& v, game::TimeOfDayTransition& out, FieldContext& ctx);
  static nlohmann::json Write(const game::TimeOfDayTransition& t);
};
}  // namespace rh
