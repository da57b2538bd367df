#include "runtime/physics/wheel_collider.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/core/game_object.h"
#include "runtime/physics/bullet_convert.h"
#include "runtime/physics/physics.h"
#include "runtime/physics/physics_world.h"
#include "runtime/physics/rigidbody.h"

namespace rh {

bool WheelCollider::GetGroundHit(WheelHit* hit) const {
  if (!grounded_) return false;
  if (hit) {
    *hit = hit_;
    hit->collider = hitCollider_.get();
  }
  return true;
}

void WheelCollider::GetWorldPose(Vec3* position, Quat* rotation) const {
  Rigidbody* rb = attachedRigidbody();
  Vec3 pos;
  Quat bodyRot;
  if (rb && rb->rec_ && rb->rec_->body) {
    const btTransform& t = rb->rec_->body->getWorldTransform();
    bodyRot = physics_detail::ToGlm(t.getRotation());
    pos = physics_detail::ToGlm(t * physics_detail::ToBt(mountLocal_));
  } else {
    bodyRot = rb ? rb->transform().rotation() : transform().rotation();
    pos = transform().TransformPoint(center);
  }
  Vec3 up = bodyRot * kUp;
  if (position) *position = pos - up * travel_;
  if (rotation)
    *rotation = bodyRot * AngleAxis(steerAngle, kUp) * AngleAxis(spinAngle_, kRight);
}

}  // namespace rh

namespace rh::physics_detail {

namespace {

// Speeds below this count as standing still when slips are formed (m/s). Small, so that the tyre
// grips a parked car firmly instead of letting it creep.
constexpr float kStill = 0.01f;
constexpr int kIterations = 3;

struct WheelWork {
  WheelCollider* w;
  btVector3 rel;      // contact point relative to the centre of mass
  btVector3 f, s;     // rolling and sideways directions in the ground plane
  btVector3 angF, angS;  // I⁻¹ (rel × dir)
  float kF = 0, kS = 0;  // inverse effective mass along f and s
  float load = 0;
  float lamF = 0, lamS = 0;  // friction impulses so far (N·s)
  float omegaFree = 0;       // spin after motor and damping, before brake and ground
  float brakeOmega = 0;      // spin the brake can take away this step
  float radius = 0, invI = 0;
  btVector3 groundVel{0, 0, 0};
  btRigidBody* ground = nullptr;
  btVector3 point, normal;
  bool grounded = false;
};

float Shrink(float x, float by) {
  if (x > by) return x - by;
  if (x < -by) return x + by;
  return 0;
}

// A root of fn on [0, hi], where fn(0) and fn(hi) have opposite signs (Illinois method).
template <class F>
float SolveImpulse(float hi, F fn) {
  float a = 0, fa = fn(0.0f);
  if (fa == 0) return 0;
  float b = hi, fb = fn(hi);
  if (fa * fb > 0) return hi;  // no sign change: take the impulse that stops all slip
  int side = 0;
  const float tol = std::abs(hi) * 1e-3f + 1e-9f;
  for (int i = 0; i < 20; ++i) {
    float x = (a * fb - b * fa) / (fb - fa);
    float fx = fn(x);
    if (std::abs(fx) < tol || std::abs(b - a) < tol) return x;
    if (fx * fb > 0) {
      b = x;
      fb = fx;
      if (side == -1) fa *= 0.5f;
      side = -1;
    } else {
      a = x;
      fa = fx;
      if (side == 1) fb *= 0.5f;
      side = 1;
    }
  }
  return 0.5f * (a + b);
}

float SlipRatio(float omega, float radius, float vLong) {
  float surface = omega * radius;
  float ref = std::max({std::abs(surface), std::abs(vLong), kStill});
  return (surface - vLong) / ref;
}

// atan to about 1e-5 rad, several times cheaper than the library's (the tyre solve calls it often).
float FastAtan(float x) {
  const float a = std::abs(x);
  const bool inv = a > 1;
  const float t = inv ? 1 / a : a, t2 = t * t;
  float r = t * (0.99997726f + t2 * (-0.33262347f + t2 * (0.19354346f + t2 * (-0.11643287f + t2 * (0.05265332f + t2 * -0.01172120f)))));
  if (inv) r = 1.57079633f - r;
  return x < 0 ? -r : r;
}

float SlipAngle(float vLat, float vLong) { return FastAtan(vLat / std::max(std::abs(vLong), kStill)); }

}  // namespace

void StepWheels(BodyRec* b, float dt) {
  btRigidBody* body = b->body.get();
  PhysicsWorld& world = PhysicsWorld::Get();
  // Wake the car when the driver does something; a parked car may sleep.
  bool input = false;
  for (WheelCollider* w : b->wheels) {
    if (w->motorTorque != 0) input = true;
  }
  if (input) body->activate(true);
  if (!body->isActive()) {
    for (WheelCollider* w : b->wheels) {
      w->omega_ = 0;
      w->rpm_ = 0;
    }
    return;
  }

  static std::vector<WheelWork> work;
  work.resize(b->wheels.size());

  const btTransform& T = body->getWorldTransform();
  const btMatrix3x3& B = T.getBasis();
  const btVector3 up = B.getColumn(1);
  const btVector3 fwd = B.getColumn(2);
  const btVector3 com = T.getOrigin();
  const float invM = body->getInvMass();
  const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
  const btVector3 v0 = body->getLinearVelocity();
  const btVector3 w0 = body->getAngularVelocity();

  // Rays first: how many wheels share the load.
  int grounded = 0;
  for (size_t i = 0; i < b->wheels.size(); ++i) {
    WheelCollider* w = b->wheels[i];
    WheelWork& k = work[i];
    k = WheelWork{};
    k.w = w;
    k.radius = std::max(w->radius, 0.01f);
    const float travel = std::max(w->suspensionDistance, 0.0f);
    const btVector3 mount = T * ToBt(w->mountLocal_);
    RaycastHitOut hit;
    if (world.Raycast(ToGlm(mount), ToGlm(-up), travel + k.radius, &hit,
                      Layers::kDefaultRaycastLayers, body)) {
      k.grounded = true;
      ++grounded;
      k.point = ToBt(hit.point);
      k.normal = ToBt(hit.normal);
      // Suspension state and the hit, kept for the component.
      w->travel_ = std::clamp(hit.distance - k.radius, 0.0f, travel);
      w->hitCollider_ = hit.collider;
      if (hit.object && hit.object->getUserIndex() == kObjBody) {
        btRigidBody* g = const_cast<btRigidBody*>(btRigidBody::upcast(hit.object));
        if (g && g->getInvMass() > 0) k.ground = g;
        if (g) k.groundVel = g->getVelocityInLocalPoint(k.point - g->getCenterOfMassPosition());
      }
      // Bottomed out: the ground is above the fully compressed wheel.
      k.load = std::max(k.radius - hit.distance, 0.0f);
    } else {
      w->travel_ = travel;
      w->hitCollider_ = nullptr;
    }
  }

  // Suspension: spring towards the target position, damper on the travel speed.
  btVector3 vP = v0 + body->getGravity() * dt;
  btVector3 wP = w0;
  for (WheelWork& k : work) {
    if (!k.grounded) continue;
    WheelCollider* w = k.w;
    const float travel = std::max(w->suspensionDistance, 0.0f);
    const float compression = travel - w->travel_;
    const float target = std::clamp(w->targetPosition, 0.0f, 1.0f) * travel;
    const float spring = std::max(w->spring, 0.0f);
    const float bottomed = k.load;
    k.rel = k.point - com;
    const btVector3 vRel = v0 + w0.cross(k.rel) - k.groundVel;
    const float closing = -vRel.dot(up);  // compression speed
    const btVector3 rxu = k.rel.cross(up);
    const float kN = invM + rxu.dot(invI * rxu);
    // Damping may at most stop the travel within the step, shared by the wheels on the ground.
    const float limit = std::abs(closing) / (kN * dt * static_cast<float>(grounded));
    const float damp = std::clamp(std::max(w->damper, 0.0f) * closing, -limit, limit);
    float force = spring * (compression - target) + 4 * spring * bottomed + damp;
    k.load = std::isfinite(force) ? std::max(force, 0.0f) : 0.0f;
    const btVector3 j = up * (k.load * dt);
    vP += j * invM;
    wP += invI * k.rel.cross(j);
  }

  // Tyre directions and the wheel spin before the ground acts.
  for (WheelWork& k : work) {
    WheelCollider* w = k.w;
    const float inertia = std::max(0.5f * std::max(w->mass, 0.01f) * k.radius * k.radius, 1e-4f);
    k.invI = 1.0f / inertia;
    float omega = w->omega_ + w->motorTorque * dt * k.invI;
    omega /= 1.0f + std::max(w->wheelDampingRate, 0.0f) * dt * k.invI;
    k.omegaFree = std::isfinite(omega) ? omega : 0.0f;
    k.brakeOmega = std::max(w->brakeTorque, 0.0f) * dt * k.invI;
    if (!k.grounded) continue;
    const btVector3 steered = fwd.rotate(up, w->steerAngle * kDeg2Rad);
    btVector3 f = steered - k.normal * steered.dot(k.normal);
    if (f.length2() < 1e-8f) f = up.cross(k.normal).cross(k.normal);
    k.f = f.normalized();
    k.s = k.normal.cross(k.f);
    const btVector3 rf = k.rel.cross(k.f), rs = k.rel.cross(k.s);
    k.angF = invI * rf;
    k.angS = invI * rs;
    k.kF = invM + rf.dot(k.angF);
    k.kS = invM + rs.dot(k.angS);
  }

  // Friction: each row solved exactly against the curve for the velocities the step will end
  // with, wheel after wheel, a few rounds (the wheels share one body).
  for (int it = 0; it < kIterations; ++it) {
    for (WheelWork& k : work) {
      if (!k.grounded || k.load <= 0) continue;
      WheelCollider* w = k.w;
      const float maxImpulse = k.load * dt;
      const WheelFrictionCurve fc = w->forwardFriction();
      const WheelFrictionCurve sc = w->sidewaysFriction();
      {
        const btVector3 vc = vP + wP.cross(k.rel) - k.groundVel;
        const float vOther = vc.dot(k.f) - k.lamF * k.kF;
        auto spinAt = [&](float lam) { return Shrink(k.omegaFree - lam * k.radius * k.invI, k.brakeOmega); };
        auto residual = [&](float lam) {
          float vLong = vOther + lam * k.kF;
          return lam - maxImpulse * fc.Evaluate(SlipRatio(spinAt(lam), k.radius, vLong));
        };
        const float sv0 = spinAt(0) * k.radius - vOther;
        const float lam = std::abs(sv0) < 1e-7f ? 0.0f : SolveImpulse(sv0 / k.kF, residual);
        const float d = lam - k.lamF;
        vP += k.f * (d * invM);
        wP += k.angF * d;
        k.lamF = lam;
      }
      {
        const btVector3 vc = vP + wP.cross(k.rel) - k.groundVel;
        const float vLong = vc.dot(k.f);
        const float vOther = vc.dot(k.s) - k.lamS * k.kS;
        auto residual = [&](float lam) {
          return lam + maxImpulse * sc.Evaluate(SlipAngle(vOther + lam * k.kS, vLong));
        };
        const float lam = std::abs(vOther) < 1e-7f ? 0.0f : SolveImpulse(-vOther / k.kS, residual);
        const float d = lam - k.lamS;
        vP += k.s * (d * invM);
        wP += k.angS * d;
        k.lamS = lam;
      }
    }
  }

  // Forces for Bullet's step, and what the wheels report.
  for (WheelWork& k : work) {
    WheelCollider* w = k.w;
    float omega;
    if (k.grounded) {
      omega = Shrink(k.omegaFree - k.lamF * k.radius * k.invI, k.brakeOmega);
      const btVector3 force = up * k.load + (k.f * k.lamF + k.s * k.lamS) / dt;
      body->applyForce(force, k.rel);
      if (k.ground) {
        k.ground->applyForce(-force, k.point - k.ground->getCenterOfMassPosition());
        k.ground->activate(true);
      }
      const btVector3 vc = vP + wP.cross(k.rel) - k.groundVel;
      const float vLong = vc.dot(k.f);
      WheelHit& h = w->hit_;
      h.point = ToGlm(k.point);
      h.normal = ToGlm(k.normal);
      h.forwardDir = ToGlm(k.f);
      h.sidewaysDir = ToGlm(k.s);
      h.force = k.load;
      h.forwardSlip = SlipRatio(omega, k.radius, vLong);
      h.sidewaysSlip = SlipAngle(vc.dot(k.s), vLong);
    } else {
      omega = Shrink(k.omegaFree, k.brakeOmega);
      w->hit_ = WheelHit{};
    }
    w->grounded_ = k.grounded;
    w->omega_ = omega;
    w->rpm_ = omega * 60.0f / (2.0f * kPi);
    w->spinAngle_ = std::fmod(w->spinAngle_ + omega * dt * kRad2Deg, 360.0f);
  }
}

}  // namespace rh::physics_detail
