#pragma once
// What the car's components share with components that live in other folders: the chase camera,
// the skid marks, the options, the pause menu and the scene loader. Those classes derive from the
// pieces below, so `CamCar::zadcam` and `camera_view::zadcam` name the same static, and the car
// side finds them with GetComponent without linking against their folders.
//
//   class CamCar : public Behaviour<CamCar>, public camera_view, public car_follower { ... };
//   class skid : public Behaviour<skid>, public tyre_slip { ... };
//   class menuoptions : ..., public steering_option { ... };
//   class menupause : ..., public pause_state, public pause_menu_link { ... };
//   class loadskr : ..., public scene_loading { ... };
//
// Until such a class exists the statics keep their start values (cab view 2 once a camera starts,
// button steering, pause closed, no scene loading).
#include <cstdint>
#include <string>
#include <vector>

#include "game/state/options.h"  // steering_option, the options menu's steering mode
#include "runtime/core/math.h"

namespace rh {
class GameObject;
}

namespace rh::game {

// The chase camera's view: 0 chase, 1 orbit, 2 cab (the default), 3 and 4 fixed anchors. The
// camera key and button add 1; the camera wraps 5 to 0 in its next physics step.
struct camera_view {
  static inline int32_t zadcam = 0;
};

// The chase camera as the car spawner sees it: it takes the player's car root (`CamCar.car`).
class car_follower {
 public:
  virtual void FollowCar(GameObject* carRoot) = 0;
  virtual GameObject* FollowedCar() const = 0;

 protected:
  ~car_follower() = default;
};

// The tyre slip of a wheel's ground contact as the skid component read it this frame (absolute
// values, 0 without contact). The wheel grip weakens with them.
struct tyre_slip {
  float currentFrictionValue = 0;  // |forward slip|
  float currentSidewaysValue = 0;  // |sideways slip|
};

// 1 while the pause menu is open (game time stands still then).
struct pause_state {
  static inline int32_t onoff = 0;
};

// The pause menu on the driver-input object; the pause button opens and closes it.
class pause_menu_link {
 public:
  virtual void OpenPause() = 0;
  virtual void ClosePause() = 0;

 protected:
  ~pause_menu_link() = default;
};

// True while a scene is loading (input is ignored then).
struct scene_loading {
  static inline bool loading = false;
};

// A terrain's surface lookup (Terr): the index of the texture layer that dominates at a world
// point. The wheels ask it when their ground probe hits a terrain.
class terrain_surface {
 public:
  virtual int32_t GetMaterialIndex(const Vec3& worldPoint) const = 0;

 protected:
  ~terrain_surface() = default;
};

// The options menu's open page (menuoptions.ind): 0 closed. The options menu derives from it;
// the paint picker and the garage camera ignore touches while a page is open.
struct options_page {
  static inline int32_t ind = 0;
};

// The interface text of an entry of the localization table in the current language; the
// localization sets the lookup, and until then the English text of the few entries below is used.
struct interface_texts {
  static inline std::string (*lookup)(int entry) = nullptr;
  static std::string Get(int entry, const char* english) {
    std::string t = lookup ? lookup(entry) : std::string();
    return t.empty() ? english : t;
  }
};

// The car paint (CarColor): reloads the stored colours of spawn.numbcar onto the car.
class car_paint {
 public:
  virtual void Read() = 0;

 protected:
  ~car_paint() = default;
};

// Network play: the state received for another player's car (its PlayerManager). When a car's
// components hold one, they show it instead of simulating.
struct remote_car {
  bool isStopLight = false, isReverseLight = false;
  int32_t lightState = 0, turnLightState = 0;
  float steeringAngle = 0;        // degrees
  std::vector<float> wheelRpm;    // by wheelID
};

// Network play: the sender of the own car (its PlayerController); the lights report changes.
class light_sender {
 public:
  virtual void SendLight(int32_t svet) = 0;
  virtual void SendTurnLight(int32_t povorot) = 0;

 protected:
  ~light_sender() = default;
};

}  // namespace rh::game
