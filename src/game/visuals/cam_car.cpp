/*
 * Moves the camera in two stages. The physics step turns the wanted angles x and y into the
 * smoothed x2 and y2 and eases the camera to the pose they give, while the late update copies an
 * anchor's pose outright for views 2 to 4. The shared zadcam selects the path. Zooming changes the
 * per-car distance arrays in place, so each car keeps its own zoom.
 */
#include "game/visuals/cam_car.h"

#include <string>

#include "game/state/selected_car.h"
#include "game/vehicle/vehicle_module.h"
#include "game/visuals/chase_view.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/input/input.h"
#include "runtime/render/camera.h"

namespace rh::game {

namespace cv = chase_view;

void CamCar::Start() {
  if (!Instance) Instance = this;
  lowPassValue = Input::acceleration();
  zadcam = cv::kCabView;
  // A scene that sets no distances gets those of the car files.
  for (int i = 0; i < kCarCount; ++i) {
    if (distanceByCarManual.size() < static_cast<size_t>(kCarCount))
      distanceByCarManual.push_back(CarSettings(i).distanceManual);
    if (distanceByCarAuto.size() < static_cast<size_t>(kCarCount))
      distanceByCarAuto.push_back(CarSettings(i).distanceAuto);
  }
}

float CamCar::Distance(std::vector<float>& arr, float add, const char* which) {
  const int32_t n = selected_car::numbcar;
  // The index comes from shared state, so it is checked before use. The fallback is returned
  // without `add`, so such a car cannot be zoomed.
  if (n < 0 || static_cast<size_t>(n) >= arr.size()) {
    if (!warnedDistance_)
      Log::Warning(std::string("CamCar: no ") + which + " for car " + std::to_string(n) + "; using " +
                std::to_string(static_cast<int>(kFallbackDistance)) + " m");
    warnedDistance_ = true;
    return kFallbackDistance;
  }
  arr[n] += add;
  return arr[n];
}

void CamCar::Place(float distance) {
  Transform& t = transform();
  const Quat view = cv::ViewRotation(y2, x2);
  const cv::Pose wanted{cv::WantedPosition(car->transform().position(), view, distance), view};
  // The clock value itself is the blend factor, which Approach limits to 0..1: at 0.25 the camera
  // covers a quarter of the remaining way, and from 1 on it takes the wanted pose at once, leaving
  // x2 and y2 as the only smoothing.
  const cv::Pose now = cv::Approach({t.position(), t.rotation()}, wanted,
                                    static_cast<float>(Time::Now()));
  t.SetPositionAndRotation(now.position, now.rotation);
  if (auto* cam = gameObject()->GetComponent<Camera>()) cam->fieldOfView = DefaultFOV;
}

void CamCar::FixedUpdate() {
  const float dt = Time::FixedDelta();
  // Wrapping comes first so that a 5 left by the button already runs as view 0 in this step.
  zadcam = cv::WrapView(zadcam);
  // Scroll notches zoom views 0 and 1 by 5 m per unit of the wheel axis (0.5 m a notch).
  const float zoom = Input::GetAxis("Mouse ScrollWheel") * -5.0f;

  if (zadcam == 0) {
    x = car ? car->transform().eulerAngles().y : x;
    y = 16;
    const float d = Distance(distanceByCarManual, zoom, "distanceByCarManual");
    // Must run before Place, which reads x2 and y2. With a step of 0.02 s and rate 1, each step
    // closes 2% of the gap.
    cv::SmoothAngles(&x2, &y2, x, y, dt * speedPlavnAuto);
    if (car) Place(d);
  }
  if (zadcam == 1) {
    if (Input::touchCount() == 1) {
      const Touch touch = Input::GetTouch(0);
      // A drag moves only the wanted angles; the smoothing below brings the view after them.
      if (touch.phase == TouchPhase::Moved) cv::OrbitDrag(&x, &y, touch.deltaPosition);
    }
    const float d = Distance(distanceByCarAuto, zoom, "distanceByCarAuto");
    cv::SmoothAngles(&x2, &y2, x, y, dt * speedPlavnManual);
    if (car) Place(d);
  }

  // The roll follows Place because Place sets the rotation anew without roll; once its blend
  // factor is 1, the roll does not add up from step to step.
  if (steering_option::rulen == 1) {
    lowPassValue = cv::LowPass(lowPassValue, Input::acceleration(), LowPassFilterFactor);
    const Vec3 e = transform().eulerAngles();
    transform().SetEulerAngles(Vec3(e.x, e.y, e.z + cv::TiltRollDegrees(lowPassValue.x)));
  }
  lastzadcam = zadcam;
}

Transform* CamCar::FindAnchor(int view) {
  const char* name = cv::AnchorName(view);
  if (!name || !car) return nullptr;
  Transform* anchor = car->transform().Find(name);
  // LateUpdate searches again each frame while there is no anchor, so the remembered view keeps
  // this from logging every frame.
  if (!anchor && warnedAnchorView_ != view) {
    Log::Warning(std::string("CamCar: the car \"") + car->name() + "\" has no child \"" + name + "\"");
    warnedAnchorView_ = view;
  }
  return anchor;
}

void CamCar::LateUpdate() {
  if (zadcam < 2 || zadcam > 4) return;
  // Also when the view changed before a physics step caught up with it (lastzadcam then
  // already equals the new view while the target is the old anchor).
  if (!target || lastzadcam != zadcam || targetView_ != zadcam) {
    Transform* anchor = FindAnchor(zadcam);
    target = anchor ? anchor->gameObject() : nullptr;
    targetView_ = zadcam;
  }
  // Without an anchor the camera stays where it is.
  if (!target) return;
  transform().SetPositionAndRotation(target->transform().position(),
                                     target->transform().rotation());
}

}  // namespace rh::game
