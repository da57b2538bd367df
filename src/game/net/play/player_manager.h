#pragma once
// The players of network play on their cars.
//
// PlayerManager sits on every player's car, the own one included. On another player's car it
// holds what the network reported (the light modes, steering, wheel spin and skid, brake and
// reverse lamps, which the car's own components show through `state`) and moves the car between
// the poses that arrive: each physics step it draws the car on the way from where it was when the
// newest pose came towards the pose before it (t = currentTime / T < 1), then on to the newest
// one (t < 2), then at the newest; T is one tick interval of the server. So a remote car is shown
// one to two tick intervals behind its driver.
//
// PlayerController sits on the own car: a routine sends its pose and wheels at the server's tick
// rate (game time, so nothing goes while the game is paused) and the car's lights report their
// changes through it.
//
// NicknameObjectController turns a name tag to the main camera every frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/net/protocol.h"
#include "game/vehicle/car_links.h"
#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/core/object.h"
#include "runtime/core/routine.h"

namespace rh::game {
class engine;
}

namespace rh::game::Multiplayer {

class PlayerManager : public Behaviour<PlayerManager> {
 public:
  PlayerManager() = default;
  // A copy gets a state of its own (the car's components hold the original's).
  PlayerManager(const PlayerManager& o);

  // --- fields ---
  Vec3 positionFromServer{0};          // newest pose received
  Quat rotationFromServer{1, 0, 0, 0};
  int32_t id = 0;
  std::string username;
  int32_t spawnCarNumber = 0;          // car model number
  // lightState, turnLightState, steeringAngle, isStopLight, isReverseLight and the wheel spin as
  // the car's engine, lights and wheels read them.
  std::shared_ptr<remote_car> state = std::make_shared<remote_car>();
  std::vector<WheelMultiplayerInfo> wheels;  // by wheel id (the car engine's wheel list order)
  float currentTime = 0;               // seconds since the newest pose arrived
  Vec3 pastPositionFromServer{0};      // the pose received before the newest
  Vec3 prePastPositionFromServer{0};   // where the car was drawn when the newest came
  Quat pastRotationFromServer{1, 0, 0, 0};
  Quat prePastRotationFromServer{1, 0, 0, 0};
  bool isLocal = false;                // the own car: not moved, not written by the network
  // The newest position update counter taken since the spawn (none yet: hasCounter false).
  int32_t newestCounter = 0;
  bool hasCounter = false;

  // --- operations ---
  // All three poses := the given one; the car is placed there at once.
  void SetPositionAndRotationInFirstTime(const Vec3& position, const Quat& rotation);
  // Takes a new pose: pre-past := drawn, past := newest, newest := the given one; currentTime 0.
  void SetPositionAndRotation(const Vec3& position, const Quat& rotation);
  // The wheel states of an update (as many as the list holds); the spin goes to `state`.
  void SetWheels(const std::vector<WheelMultiplayerInfo>& received);
  // Where the blending draws the car `currentTime` after the newest pose, with tick interval
  // `T` seconds.
  void BlendedPose(float T, Vec3& position, Quat& rotation) const;
  // Whether an update with `counter` may be taken (none older than the newest taken); takes it.
  bool TakeCounter(int32_t counter);

  void FixedUpdate() override;
  const char* TypeName() const override { return "PlayerManager"; }
};

// Seconds between two ticks of the server this client is connected to (at least a tick a second).
float TickInterval();

// A routine that calls `function` at once and then every 1 / timesPerSecond seconds of game time
// for as long as its owner lives.
Routine ExecuteFunctionTimesPerSecond(std::function<void()> function, int timesPerSecond);

class PlayerController : public Behaviour<PlayerController>, public light_sender {
 public:
  Ref<engine> engineScript;  // the own car's powertrain

  // Sends the car's pose, steering, wheels and brake and reverse lamps (UDP).
  void SendPositionAndRotationToServer();
  // light_sender: the lights call these when the mode changes (TCP).
  void SendLight(int32_t light) override;
  void SendTurnLight(int32_t light) override;
  const char* TypeName() const override { return "PlayerController"; }
};

class NicknameObjectController : public Behaviour<NicknameObjectController> {
 public:
  void LateUpdate() override;
  const char* TypeName() const override { return "NicknameObjectController"; }
};

// The own car: the one the chase camera follows (nullptr before it exists).
GameObject* LocalCar();

// Normalised `q`, or false when it cannot be (not finite, or of length 0).
bool NormaliseRotation(Quat& q);
bool Finite(const Vec3& v);

}  // namespace rh::game::Multiplayer
