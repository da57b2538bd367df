#pragma once
// The town's main camera. Five views, switched in a ring by the camera key and button:
//   0 chase: behind the car, following its heading, 16 degrees down; the scroll wheel zooms
//   1 orbit: one finger turns it round the car; the scroll wheel zooms
//   2 cab (the default), 3 and 4: fixed to the car's children "camcar4", "camcar5", "camcar6"
// The ring runs 2 → 3 → 4 → 0 → 1 → 2; the button only adds 1 and the next physics step wraps 5 to
// 0. In tilt steering the chase and orbit views roll with the phone.
//
// It is also how other components reach the player's car: the spawner sets `car`, and the save,
// the warehouses and network play read it. `Instance` is the first chase camera that started.
//
// Views 0 and 1 and the roll move in the physics step; the fixed views follow their anchor late
// in the frame, after the car's own components (the powertrain turns the cab anchor) have run.
#include <cstdint>
#include <vector>

#include "game/state/live_values.h"
#include "game/vehicle/car_links.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class GameObject;
}

namespace rh::game {

class CamCar : public Behaviour<CamCar>, public camera_view, public car_follower, public progress_camera {
 public:
  // --- fields ---
  static inline Ref<CamCar> Instance;
  Ref<GameObject> car;                      // the player's car root (set by the spawner)
  Ref<GameObject> target;                   // anchor of the current fixed view
  // Metres behind the car in view 0 and from it in view 1, per car number; cars the scene gives
  // no distance take theirs from the car files when the camera starts.
  std::vector<float> distanceByCarManual;
  std::vector<float> distanceByCarAuto;
  float DefaultFOV = 60;                    // degrees, set in views 0 and 1
  // zadcam (static, from camera_view): the view, 0..4; 2 once a chase camera starts.
  int32_t lastzadcam = 0;                   // the view at the end of the last physics step
  float LowPassFilterFactor = 0;            // tilt smoothing, 0..1 (0: the roll never moves)
  Vec3 lowPassValue{0};                     // smoothed acceleration, g
  float x = 0, y = 0;                       // wanted yaw and pitch of views 0 and 1, degrees
  float x2 = 0, y2 = 0;                     // smoothed yaw and pitch, degrees
  float speedPlavnAuto = 1;                 // smoothing rate of view 0, per second
  float speedPlavnManual = 1;               // smoothing rate of view 1, per second

  // Used when a car number has no distance in the arrays, metres.
  static constexpr float kFallbackDistance = 6;

  // --- car_follower ---
  void FollowCar(GameObject* carRoot) override { car = carRoot; }
  GameObject* FollowedCar() const override { return car.get(); }
  // --- progress_camera: the save copies this car's pose, fuel and health ---
  GameObject* ProgressCar() const override { return car.get(); }

  // --- callbacks ---
  void Start() override;
  void FixedUpdate() override;  // views 0 and 1, the tilt roll
  void LateUpdate() override;   // the fixed views

  const char* TypeName() const override { return "CamCar"; }

 private:
  // Distance of the current car in `arr`, after adding `add`; a missing entry logs once.
  float Distance(std::vector<float>& arr, float add, const char* which);
  void Place(float distance);
  Transform* FindAnchor(int view);
  bool warnedDistance_ = false;
  int warnedAnchorView_ = -1;
  int targetView_ = -1;  // the view `target` was looked up for
};

}  // namespace rh::game
