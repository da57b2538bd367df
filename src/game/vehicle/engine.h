#pragma once
// The powertrain of the player's car, on the car body: turns the driver's inputs into motor,
// brake and handbrake torques and a steering angle for the wheels, and drives the cab (steering
// wheel, needles, speed/rpm/gear/fuel texts, brake and reverse lamps, engine sound, mirrors and
// the cab view). The rules are those of `powertrain`; this adds the scene.
//
// Each frame: reads control (driver inputs) and realspeed, runs powertrain::Frame, then sets the
// objects. The wheels read mottorq, brktorq, sptorq and strangl in the same frame and report
// their speeds, which this reads in the next one. On another player's car (`playerManager` set)
// it only shows the received brake and reverse lamps.
#include <memory>
#include <vector>

#include "game/state/live_values.h"
#include "game/vehicle/car_links.h"
#include "game/vehicle/powertrain.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class Rigidbody;
class AudioSource;
}  // namespace rh

namespace rh::game {

class wheels;
class realspeed;
class crush;
class instrument_text;

class engine : public Behaviour<engine>, public powertrain, public progress_fuel {
 public:
  // --- fields (tuning and running state come from powertrain) ---
  std::shared_ptr<remote_car> playerManager;  // set only on other players' cars
  std::vector<Ref<wheels>> wheelsArray;
  Ref<instrument_text> geartextui, speedtextui, obortextui, bnztextui;
  Ref<GameObject> audio1;       // carries the engine sound source
  Ref<GameObject> campos;       // cab camera pivot
  Quat camstartrot{1, 0, 0, 0};
  Ref<GameObject> stop_off, stop, zads_off, zads;  // brake and reverse lamps
  Ref<GameObject> ruchn;        // handbrake warning lamp
  Ref<GameObject> com;          // its local position is the body's centre of mass
  Ref<realspeed> SKRrealspeed;
  Ref<Rigidbody> SKRrigidbody;
  Ref<GameObject> rul;          // steering wheel model
  Quat rulStartAngle{1, 0, 0, 0};
  Ref<GameObject> pribTh, pribSp, pribBnz;  // tachometer, speedometer, fuel needles
  Quat locrotpribTh{1, 0, 0, 0}, locrotpribSp{1, 0, 0, 0}, locrotpribBnz{1, 0, 0, 0};
  Ref<GameObject> bnzlamp;      // low-fuel lamp
  Ref<GameObject> camL, camR, otrazh;  // mirror cameras and the plain mirror
  Ref<GameObject> CarCanvas;    // the car's instrument canvas
  // The engine sound as last set (pitch zvukaccel, volume from powertrain::volume).
  float soundPitch = 0, soundVolume = 0;

  // --- operations ---
  // EngStart with the car's health.
  void EngStart();
  void UpdateInMultiplpayerForOtherPlayer();
  // Sets the needles from obor1, |realsp| and kolvobnz.
  void SetNeedles();
  float ProgressFuel() const override { return kolvobnz; }

  // --- callbacks ---
  void Start() override;
  void Update() override;
  void OnGUI() override;
  const char* TypeName() const override { return "engine"; }

 private:
  void ShowObjects();
  Ref<crush> damage_;
  Ref<AudioSource> sound_;
};

}  // namespace rh::game
