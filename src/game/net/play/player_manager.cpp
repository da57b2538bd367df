/*
 * Smooths other players' cars between the poses that arrive, and gathers the own car's state for
 * sending. SetPositionAndRotationInFirstTime seeds a history of three poses,
 * SetPositionAndRotation shifts it and restarts currentTime, and FixedUpdate advances that clock
 * and draws what BlendedPose makes of it. None of the setters consults TakeCounter, so refusing
 * late updates is up to the caller. Sending and TickInterval look the client up on each call;
 * without one, sends do nothing and the interval is one second.
 */
#include "game/net/play/player_manager.h"

#include <cmath>

#include "game/net/client_send.h"
#include "game/net/play/net_objects.h"
#include "game/vehicle/engine.h"
#include "game/vehicle/wheels.h"
#include "runtime/core/game_object.h"
#include "runtime/core/log.h"
#include "runtime/core/time.h"
#include "runtime/physics/wheel_collider.h"
#ifdef RH_VISUALS_SKID
#include "game/visuals/skid.h"
#endif

namespace rh::game::Multiplayer {

namespace {

// Normalised linear blend along the shorter arc; t is not clamped.
Quat Nlerp(const Quat& a, Quat b, float t) {
  // q and -q are the same rotation; a negative dot product means b lies the long way round, so its
  // sign is flipped.
  if (glm::dot(a, b) < 0) b = -b;
  Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
  const float len = glm::length(q);
  return len > 0 ? q / len : a;
}

Client* LiveClient() {
  ClientComponent* c = ClientComponent::Instance.get();
  return c ? &c->client() : nullptr;
}

}  // namespace

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool NormaliseRotation(Quat& q) {
  if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) return false;
  // Squaring in double keeps large finite floats from overflowing: 1e30 squared fits a double but
  // not a float. On failure q is left untouched.
  const double len = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
  if (!(len > 1e-12) || !std::isfinite(len)) return false;
  q = Quat(float(q.w / len), float(q.x / len), float(q.y / len), float(q.z / len));
  return true;
}

// Members are listed by hand, so a new field missing here would silently take its default in
// copies. o.state must not be null.
PlayerManager::PlayerManager(const PlayerManager& o)
    : Behaviour<PlayerManager>(o),
      positionFromServer(o.positionFromServer),
      rotationFromServer(o.rotationFromServer),
      id(o.id),
      username(o.username),
      spawnCarNumber(o.spawnCarNumber),
      state(std::make_shared<remote_car>(*o.state)),
      wheels(o.wheels),
      currentTime(o.currentTime),
      pastPositionFromServer(o.pastPositionFromServer),
      prePastPositionFromServer(o.prePastPositionFromServer),
      pastRotationFromServer(o.pastRotationFromServer),
      prePastRotationFromServer(o.prePastRotationFromServer),
      isLocal(o.isLocal),
      newestCounter(o.newestCounter),
      hasCounter(o.hasCounter) {}

// With three equal poses every blend gives the same result, so the car stands still until the next
// update.
void PlayerManager::SetPositionAndRotationInFirstTime(const Vec3& position, const Quat& rotation) {
  positionFromServer = pastPositionFromServer = prePastPositionFromServer = position;
  rotationFromServer = pastRotationFromServer = prePastRotationFromServer = rotation;
  currentTime = 0;
  transform().SetPositionAndRotation(position, rotation);
}

// Blending restarts from the drawn pose, so an early or late update causes no jump. The past pose
// must be saved before the newest is overwritten.
void PlayerManager::SetPositionAndRotation(const Vec3& position, const Quat& rotation) {
  prePastPositionFromServer = transform().position();
  pastPositionFromServer = positionFromServer;
  positionFromServer = position;
  prePastRotationFromServer = transform().rotation();
  pastRotationFromServer = rotationFromServer;
  rotationFromServer = rotation;
  currentTime = 0;
}

void PlayerManager::SetWheels(const std::vector<WheelMultiplayerInfo>& received) {
  state->wheelRpm.resize(wheels.size());
  // Surplus received wheels are ignored; wheels missing from the update keep their last values.
  for (size_t i = 0; i < wheels.size() && i < received.size(); ++i) {
    wheels[i] = received[i];
    state->wheelRpm[i] = received[i].rpm;
  }
}

bool PlayerManager::TakeCounter(int32_t counter) {
  // Only a smaller counter is refused: after 7, 6 is dropped while 7 and 9 are taken.
  if (hasCounter && counter < newestCounter) return false;
  newestCounter = counter;
  hasCounter = true;
  return true;
}

void PlayerManager::BlendedPose(float T, Vec3& position, Quat& rotation) const {
  // With T = 0.05, currentTime 0.02 gives t = 0.4, 40% of the way to the past pose; 0.075 gives t
  // = 1.5, so u = 0.5, halfway from past to newest.
  const float t = currentTime / T;
  if (t < 1) {
    position = prePastPositionFromServer + (pastPositionFromServer - prePastPositionFromServer) * t;
    rotation = Nlerp(prePastRotationFromServer, pastRotationFromServer, t);
  } else if (t < 2) {
    const float u = t - 1;
    position = pastPositionFromServer + (positionFromServer - pastPositionFromServer) * u;
    rotation = Nlerp(pastRotationFromServer, rotationFromServer, u);
  } else {
    // Nothing is extrapolated: when updates stop, the car rests at the newest pose.
    position = positionFromServer;
    rotation = rotationFromServer;
  }
}

void PlayerManager::FixedUpdate() {
  if (isLocal) return;
  // Catches the own car by id even if isLocal is unset; a myId of 0 must not match cars still
  // holding the default id 0.
  if (Client* c = LiveClient(); c && c->myId == id && c->myId != 0) return;
  currentTime += Time::FixedDelta();
  Vec3 p;
  Quat r;
  BlendedPose(TickInterval(), p, r);
  transform().SetPositionAndRotation(p, r);
}

float TickInterval() {
  Client* c = LiveClient();
  const int32_t rate = c && c->TickRate > 0 ? c->TickRate : 1;
  return 1.0f / static_cast<float>(rate);
}

Routine ExecuteFunctionTimesPerSecond(std::function<void()> function, int timesPerSecond) {
  // The rate is read once, so a later change does not reach a running routine.
  const float wait = 1.0f / static_cast<float>(timesPerSecond > 0 ? timesPerSecond : 1);
  while (true) {
    function();
    co_await WaitSeconds{wait};
  }
}

void PlayerController::SendPositionAndRotationToServer() {
  Client* c = LiveClient();
  engine* e = engineScript.get();
  if (!c || !e) return;
  std::vector<WheelMultiplayerInfo> wheelInfo;
  wheelInfo.reserve(e->wheelsArray.size());
  for (const Ref<wheels>& w : e->wheelsArray) {
    WheelMultiplayerInfo info;
    if (w) {
      info.rpm = w->wheelcol ? w->wheelcol->rpm() : w->rpm;
#ifdef RH_VISUALS_SKID
      if (auto* s = w->gameObject()->GetComponent<skid>()) info.isSkid = s->isSkid;
#endif
    }
    // A null wheel still adds a default entry, keeping each index in step with wheelsArray.
    wheelInfo.push_back(info);
  }
  const Transform& t = e->transform();
  ClientSend::PlayerPositionAndRotation(*c, t.position(), t.rotation(), e->strangl, wheelInfo, e->stopsign,
                                        e->zadsign);
}

void PlayerController::SendLight(int32_t light) {
  if (Client* c = LiveClient()) ClientSend::PlayerLight(*c, light);
}

void PlayerController::SendTurnLight(int32_t light) {
  if (Client* c = LiveClient()) ClientSend::PlayerTurnLight(*c, light);
}

void NicknameObjectController::LateUpdate() {
  // Copies the camera's rotation instead of aiming at its position, so tags stay parallel to the
  // view.
  if (GameObject* cam = GameObject::FindWithTag("MainCamera")) transform().SetRotation(cam->transform().rotation());
}

}  // namespace rh::game::Multiplayer
