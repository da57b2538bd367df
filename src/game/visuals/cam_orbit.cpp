/*
 * Each late update turns touches, or idle time, into the wanted angles and the distance, smooths
 * the angles into x2 and y2 and blends the camera toward the orbit pose around the target. Touches
 * and the idle turn are skipped while options_page::ind is not 0, but smoothing, placement and
 * telemetry go on.
 */
#include "game/visuals/cam_orbit.h"

#include <algorithm>
#include <cmath>

#include "game/vehicle/car_links.h"
#include "game/visuals/car_color.h"
#include "runtime/app/telemetry.h"
#include "runtime/core/time.h"
#include "runtime/core/transform.h"
#include "runtime/input/input.h"
#include "runtime/physics/rigidbody.h"
#include "runtime/render/screen.h"

namespace rh::game {

namespace {
nlohmann::ordered_json J(const Vec3& v) { return {v.x, v.y, v.z}; }
// Angles of QuatToEuler run 0..360; the pitch is wanted as -180..180.
float Signed(float a) { return a > 180 ? a - 360 : a; }
}  // namespace

float camorbit::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, max);
}

void camorbit::Start() {
  Vec3 e = QuatToEuler(transform().rotation());
  x = e.y;
  // A pitch of 350 becomes -10, inside the default limits; left unsigned, it would be clamped to
  // 80.
  y = Signed(e.x);
  if (auto* rb = gameObject()->GetComponent<Rigidbody>()) rb->freezeRotation = true;
}

void camorbit::AutoTurn(float dt) {
  if (timemovex > 0) {
    timemovex -= dt;
  } else {
    timemovex = 0;
    x += kAutoTurn * dt;
  }
}

void camorbit::LateUpdate() {
  const float dt = Time::Delta();
  if (!target) {
    Transform* parent = transform().parent();
    if (parent) target = parent->gameObject();
  }
  if (options_page::ind == 0) {
    const auto& touches = Input::touches();
    if (touches.empty()) {
      AutoTurn(dt);
    } else if (touches.size() == 1) {
      const Touch& t = touches[0];
      bool onPalette = false;
      // While the picker is open, a finger on the palette must not turn the camera. Touch rows
      // count from the bottom and _text from the top, hence the flipped y.
      if (CarColor::ind != 0) {
        if (auto* paint = gameObject()->GetComponent<CarColor>())
          onPalette = paint->_text.Contains(Vec2(t.position.x, static_cast<float>(Screen::height()) - t.position.y));
      }
      if (t.phase == TouchPhase::Moved && !onPalette) {
        timemovex = kHold;
        x += t.deltaPosition.x * xSpeed * 0.1f;
        y += t.deltaPosition.y * ySpeed * -0.1f;
      } else {
        // A resting finger counts as idle, so the hold runs down under it.
        AutoTurn(dt);
      }
    } else if (touches.size() == 2) {
      timemovex = kHold;
      Vec2 gap = touches[0].position - touches[1].position;
      float d = std::sqrt(gap.x * gap.x + gap.y * gap.y);
      bool began = touches[0].phase == TouchPhase::Began || touches[1].phase == TouchPhase::Began;
      // The first pinch frame only records the gap, since magn still belongs to an earlier
      // gesture. Closing the fingers from 300 to 250 pixels adds 0.5 to the distance. The limits
      // apply only here, so the default 10 stays until a pinch brings it to 4.5 or less.
      if (!began && d != magn) distance = std::clamp(distance + (magn - d) * 0.01f, MinDist, MaxDist);
      magn = d;
    }
  }
  y = ClampAngle(y, yMinLimit, yMaxLimit);
  // x is not wrapped, because x2 follows by plain difference and a jump of 360 in x would swing
  // the view a full turn.
  x2 += (x - x2) * dt * speedPlavn;
  y2 += (y - y2) * dt * speedPlavn;
  if (target) {
    Quat r = EulerToQuat(Vec3(y2, x2, 0));
    Vec3 wanted = target->transform().position() + r * Vec3(0, 0.5f, -distance);
    // From time 1 on, T is 1 and the camera takes the orbit pose in full.
    float T = std::clamp(static_cast<float>(Time::Now()), 0.0f, 1.0f);
    Transform* tr = &transform();
    tr->SetRotation(Slerp(tr->rotation(), r, T));
    tr->SetPosition(tr->position() + (wanted - tr->position()) * T);
    Telemetry::Set("orbit.target", J(target->transform().position()));
  }
  Telemetry::Set("orbit.x", x);
  Telemetry::Set("orbit.y", y);
  Telemetry::Set("orbit.x2", x2);
  Telemetry::Set("orbit.y2", y2);
  Telemetry::Set("orbit.distance", distance);
  Telemetry::Set("orbit.timemovex", timemovex);
  Telemetry::Set("orbit.pos", J(transform().position()));
}

}  // namespace rh::game
