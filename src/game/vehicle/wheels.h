#pragma once
// One wheel of the player's car, beside its physics wheel on a child of the car body. Each
// frame it hands the powertrain's torques and steering angle to the physics wheel, reports its
// speed back (driven wheels), spins, steers and lowers the visible model, probes the ground under
// it and sets the physics wheel's grip and damping from the surface and the tyre slip.
//
// On another player's car (`playerManager` set) it only shows the received spin and steering.
#include <cstdint>
#include <memory>
#include <string>

#include "game/vehicle/car_links.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"

namespace rh {
class WheelCollider;
}

namespace rh::game {

class engine;

class wheels : public Behaviour<wheels> {
 public:
  // --- fields ---
  std::shared_ptr<remote_car> playerManager;  // other players' cars only
  int32_t wheelID = 0;
  Ref<GameObject> wheelcolObject;  // the object whose physics wheel this drives (its own if unset)
  Ref<WheelCollider> wheelcol;     // found at start
  Ref<GameObject> wheeltrans;      // visible wheel model
  Ref<GameObject> wheeltormdisc;   // brake disc of a steered wheel: steers, does not spin
  Vec3 wheelStartPos{0};           // only its height is used: the model's rest height
  float rot = 0;                   // spin angle of the model, degrees, within ±360
  float whSpeed = 0;               // radius * 6 * rpm * 0.0683
  bool povorot = false;            // steers
  bool privod = false;             // driven
  bool tormoz = true;              // service brake
  bool ruchn = false;              // handbrake
  float startX = 0, startY = 0, startZ = 0;  // base Euler angles of the model, degrees
  bool rightleft = false;          // the model spins the other way
  int32_t materialInd = 0;         // ground surface (see wheel_step.h) or terrain layer
  float frictionIntens = 1;
  bool GetGround = false;
  float frict = 1;                 // base friction stiffness
  std::string materialName;
  float brek = 0;
  Ref<engine> SKRengine;
  tyre_slip* SKRskid = nullptr;    // the skid component on this object, if any
  float dmprate = 0.05f;
  float rpm = 0;

  // --- callbacks ---
  void Start() override;
  void Update() override;
  const char* TypeName() const override { return "wheels"; }

 private:
  void ProbeGround();
};

}  // namespace rh::game
