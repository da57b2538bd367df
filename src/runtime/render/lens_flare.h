#pragma once
// A glow drawn over a bright lamp, facing the camera; brightness scales it (0 hides it).
// Something solid between the main camera and the lamp hides it: its visibility fades to 0 (and
// back to 1 once the view is clear) at fadeSpeed per second of real time. Whether the view is
// blocked is asked of the occlusion test the application installs (a physics ray cast); without
// one, flares are never hidden.
#include <functional>
#include <memory>

#include "runtime/core/component.h"
#include "runtime/core/math.h"

namespace rh {

// What the renderer draws for a flare: brightness times visibility with an infinite brightness
// held at the largest float and NaN as 0, and the glow's size at `distance` metres (at most 50 m
// across, 0 at the camera itself): always finite, whatever the brightness (a lamp at the camera
// gets size / 0).
float FlareShown(float brightness, float visibility);
float FlareSize(float shown, float distance);

class LensFlare : public Behaviour<LensFlare> {
 public:
  const char* TypeName() const override { return "LensFlare"; }
  float brightness = 1;
  Color color{1, 0.95f, 0.8f, 1};
  float fadeSpeed = 3;

  // 0 hidden .. 1 in full view; the renderer draws brightness * visibility.
  float visibility() const { return visibility_; }
  bool occluded() const { return occluded_; }

  // True when something solid lies between `from` (the camera) and `to` (the lamp). `memo` is
  // the flare's own, kept between its tests for whatever the test wants to remember.
  using OcclusionTest = std::function<bool(const Vec3& from, const Vec3& to, std::shared_ptr<void>& memo)>;
  static void SetOcclusionTest(OcclusionTest test);
  // Tests the lit flares (brightness above 0) against the main camera and moves visibilities on
  // by `seconds` (the render system calls it each frame, headless too): every frame those whose
  // glow may be in the camera's view, every fourth those of them beyond 100 m, every eighth the
  // others.
  static void UpdateAll(float seconds);

 private:
  float visibility_ = 1;
  bool occluded_ = false;
  std::shared_ptr<void> occlusionMemo_;
};

}  // namespace rh
