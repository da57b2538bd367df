#include "runtime/physics/wheel_collider.h"

#include <LinearMath/btTransformUtil.h>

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

void WheelCollider::OnDisable() {
  Collider::OnDisable();
  ClearState();
}

void WheelCollider::ClearState() {
  omega_ = rpm_ = 0;
  lamF_ = lamS_ = 0;
  slopeF_ = slopeS_ = 1;
  travel_ = std::max(suspensionDistance, 0.0f);
  grounded_ = false;
  hit_ = WheelHit{};
  hitCollider_ = nullptr;
}

}  // namespace rh

namespace rh::physics_detail {

namespace {

// Speeds below this count as standing still when slips are formed (m/s). Small, so that the tyre
// grips a parked car firmly instead of letting it creep.
constexpr float kStill = 0.01f;
// Rounds over the wheels of a car until the impulses settle (they start from the last step's,
// so one or two usually do), at most this many.
constexpr int kMaxRounds = 8;

// A friction curve with what Evaluate derives from its fields worked out once per step.
struct Curve {
  float xe = 1, invXe = 1, xa = 1, invSpan = 0, ve = 0, dv = 0, va = 0, k = 0;
  explicit Curve(const WheelFrictionCurve& c) {
    if (!(c.stiffness > 0)) return;  // k = 0: no grip
    xe = std::max(c.extremumSlip, 1e-4f);
    xa = std::max(c.asymptoteSlip, xe);
    invXe = 1 / xe;
    invSpan = xa > xe ? 1 / (xa - xe) : 0;
    ve = c.extremumValue;
    va = c.asymptoteValue;
    dv = va - ve;
    k = c.stiffness;
  }
  // As WheelFrictionCurve::Evaluate.
  float Eval(float slip) const {
    if (k == 0 || !std::isfinite(slip)) return 0;
    const float s = std::abs(slip);
    float v;
    if (s <= xe) {
      const float w = 1 - s * invXe;
      v = ve * (1 - w * w * w);
    } else if (s < xa) {
      const float u = (s - xe) * invSpan;
      v = ve + dv * u * u * (3 - 2 * u);
    } else {
      v = va;
    }
    return (slip < 0 ? -v : v) * k;
  }
  // No impulse this curve can give exceeds this many times the load impulse.
  float Peak() const { return std::max(std::abs(ve), std::abs(va)) * k; }
};

struct WheelWork {
  WheelCollider* w;
  btVector3 rel;      // contact point relative to the centre of mass
  btVector3 f, s;     // rolling and sideways directions in the ground plane
  btVector3 angF, angS;  // I⁻¹ (rel × dir)
  float kF = 0, kS = 0;  // inverse effective mass along f and s
  float load = 0;
  float lamF = 0, lamS = 0;  // friction impulses so far (N·s)
  float maxImpulse = 0;      // load × step
  const Curve* fc = nullptr;
  const Curve* sc = nullptr;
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

// A root of fn between a and b, where fa = fn(a) and fb = fn(b) have opposite signs (Illinois
// method).
template <class F>
float Illinois(float a, float fa, float b, float fb, float tol, F fn) {
  int side = 0;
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

// A root of fn on [0, hi], where fn(0) and fn(hi) normally have opposite signs (fn is a
// friction row's residual: the impulse minus what the curve gives at the slip it leaves),
// starting from `guess` (the last step's or round's impulse) and the residual's slope last seen
// there (updated): secant steps while they stay on the segment, then the bracketing search on
// the tightest bracket seen.
template <class F>
float SolveImpulse(float hi, float guess, float& slope, F fn) {
  const float lo = std::min(0.0f, hi), up = std::max(0.0f, hi);
  // Tight: what a round leaves here, the next step starts from.
  const float tol = std::abs(hi) * 1e-5f + 1e-9f;
  const float sgn = hi < 0 ? -1.0f : 1.0f;
  // The bracket so far: a point below the root (fn of the sign at 0) and one above.
  float a = 0, fa = 0, b = hi, fb = 0;
  bool haveA = false, haveB = false;
  auto note = [&](float x, float fx) {
    if (fx * sgn < 0) {
      if (!haveA || std::abs(x - b) < std::abs(a - b)) a = x, fa = fx, haveA = true;
    } else {
      if (!haveB || std::abs(x - a) < std::abs(b - a)) b = x, fb = fx, haveB = true;
    }
  };
  float x0 = std::clamp(guess, lo, up), f0 = fn(x0);
  if (std::abs(f0) < tol) return x0;
  note(x0, f0);
  // A Newton step on the remembered slope (the residual grows at least about as fast as the
  // impulse, so 1 when there is none); a step below the tolerance is taken as it is.
  if (!(slope >= 0.5f && slope < 1e6f)) slope = 1;
  float x1 = std::clamp(x0 - f0 / slope, lo, up);
  if (std::abs(x1 - x0) < tol) return x1;
  if (x1 != x0) {
    float f1 = fn(x1);
    note(x1, f1);
    for (int i = 0; i < 6; ++i) {
      if (std::abs(f1) < tol) return x1;
      if (f1 == f0) break;
      const float sl = (f1 - f0) / (x1 - x0);
      if (sl >= 0.5f) slope = sl;
      const float x2 = x1 - f1 / sl;
      if (!(x2 >= lo && x2 <= up)) break;
      if (std::abs(x2 - x1) < tol) return x2;
      x0 = x1;
      f0 = f1;
      x1 = x2;
      f1 = fn(x1);
      note(x1, f1);
    }
  }
  if (!haveA) {
    fa = fn(0.0f);
    if (fa == 0) return 0;
    if (fa * sgn > 0) return hi;  // no sign change: take the impulse that stops all slip
    a = 0;
  }
  if (!haveB) {
    fb = fn(hi);
    if (fb * sgn < 0) return hi;
    b = hi;
  }
  return Illinois(a, fa, b, fb, tol, fn);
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

// The wheel's ray: down from its mount, as long as the travel and the radius.
Physics::Ray WheelRay(const WheelCollider* w, const btTransform& T, const btVector3& up) {
  Physics::Ray q;
  q.origin = ToGlm(T * ToBt(w->mountLocal_));
  q.direction = ToGlm(-up);
  q.maxDistance = std::max(w->suspensionDistance, 0.0f) + std::max(w->radius, 0.01f);
  return q;
}

// Takes the wheel's ray hit (if any) into k (point, normal, the ground's velocity there, a
// dynamic ground body, how far the ground is above the fully compressed wheel in k.load) and
// the wheel's travel and hit collider.
bool TakeHit(const RaycastHitOut* hit, WheelWork& k) {
  WheelCollider* w = k.w;
  k.radius = std::max(w->radius, 0.01f);
  const float travel = std::max(w->suspensionDistance, 0.0f);
  if (!hit) {
    w->travel_ = travel;
    w->hitCollider_ = nullptr;
    return false;
  }
  k.grounded = true;
  k.point = ToBt(hit->point);
  k.normal = ToBt(hit->normal);
  w->travel_ = std::clamp(hit->distance - k.radius, 0.0f, travel);
  w->hitCollider_ = hit->collider;
  if (hit->object && hit->object->getUserIndex() == kObjBody) {
    btRigidBody* g = const_cast<btRigidBody*>(btRigidBody::upcast(hit->object));
    if (g && g->getInvMass() > 0) k.ground = g;
    if (g) k.groundVel = g->getVelocityInLocalPoint(k.point - g->getCenterOfMassPosition());
  }
  k.load = std::max(k.radius - hit->distance, 0.0f);
  return true;
}

// Casts one wheel's ray (see TakeHit).
bool CastWheel(PhysicsWorld& world, const btRigidBody* body, const btTransform& T,
               const btVector3& up, WheelWork& k) {
  const Physics::Ray q = WheelRay(k.w, T, up);
  RaycastHitOut hit;
  const bool got =
      world.Raycast(q.origin, q.direction, q.maxDistance, &hit, Layers::kDefaultRaycastLayers, body);
  return TakeHit(got ? &hit : nullptr, k);
}

// Rolling (f) and sideways (s) directions of the steered wheel in the ground plane.
void GroundDirections(const btVector3& fwd, const btVector3& up, WheelWork& k) {
  const btVector3 steered = fwd.rotate(up, k.w->steerAngle * kDeg2Rad);
  btVector3 f = steered - k.normal * steered.dot(k.normal);
  if (f.length2() < 1e-8f) f = up.cross(k.normal).cross(k.normal);
  k.f = f.normalized();
  k.s = k.normal.cross(k.f);
}

// Spin inverse inertia of the wheel.
float WheelInvInertia(const WheelCollider* w, float radius) {
  return 1.0f / std::max(0.5f * std::max(w->mass, 0.01f) * radius * radius, 1e-4f);
}

// What the wheel reports after a step: the contact in k (if any) and its spin.
void Report(WheelWork& k, float omega, const btVector3& vc, float dt) {
  WheelCollider* w = k.w;
  if (k.grounded) {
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
    w->hit_ = WheelHit{};
  }
  w->grounded_ = k.grounded;
  w->omega_ = omega;
  w->rpm_ = omega * 60.0f / (2.0f * kPi);
  w->spinAngle_ = std::fmod(w->spinAngle_ + omega * dt * kRad2Deg, 360.0f);
}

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

  // Rays first, the car's together: how many wheels share the load.
  static std::vector<Physics::Ray> rays;
  static std::vector<RaycastHitOut> hits;
  const size_t n = b->wheels.size();
  rays.resize(n);
  hits.resize(n);
  for (size_t i = 0; i < n; ++i) rays[i] = WheelRay(b->wheels[i], T, up);
  world.RaycastMany(rays.data(), static_cast<int>(n), hits.data(), Layers::kDefaultRaycastLayers,
                    body);
  int grounded = 0;
  for (size_t i = 0; i < n; ++i) {
    WheelWork& k = work[i];
    k = WheelWork{};
    k.w = b->wheels[i];
    if (TakeHit(hits[i].object ? &hits[i] : nullptr, k)) ++grounded;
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
    k.invI = WheelInvInertia(w, k.radius);
    float omega = w->omega_ + w->motorTorque * dt * k.invI;
    omega /= 1.0f + std::max(w->wheelDampingRate, 0.0f) * dt * k.invI;
    k.omegaFree = std::isfinite(omega) ? omega : 0.0f;
    k.brakeOmega = std::max(w->brakeTorque, 0.0f) * dt * k.invI;
    if (!k.grounded) continue;
    GroundDirections(fwd, up, k);
    const btVector3 rf = k.rel.cross(k.f), rs = k.rel.cross(k.s);
    k.angF = invI * rf;
    k.angS = invI * rs;
    k.kF = invM + rf.dot(k.angF);
    k.kS = invM + rs.dot(k.angS);
  }

  // Friction: each row solved exactly against the curve for the velocities the step will end
  // with, wheel after wheel, in rounds until no impulse moves (the wheels share one body).
  // Starting from the last step's impulses keeps the rounds few, and solving to rest makes the
  // result the same whichever wheel comes first, so a straight car runs straight and a mirrored
  // car runs mirrored.
  static std::vector<Curve> curves;
  curves.clear();
  for (WheelWork& k : work) {
    curves.emplace_back(k.w->forwardFriction());
    curves.emplace_back(k.w->sidewaysFriction());
  }
  for (size_t i = 0; i < work.size(); ++i) {
    WheelWork& k = work[i];
    k.fc = &curves[2 * i];
    k.sc = &curves[2 * i + 1];
    if (!k.grounded || k.load <= 0) continue;
    k.maxImpulse = k.load * dt;
    const float limF = k.maxImpulse * k.fc->Peak(), limS = k.maxImpulse * k.sc->Peak();
    k.lamF = std::clamp(k.w->lamF_, -limF, limF);
    k.lamS = std::clamp(k.w->lamS_, -limS, limS);
    vP += (k.f * k.lamF + k.s * k.lamS) * invM;
    wP += k.angF * k.lamF + k.angS * k.lamS;
  }
  for (int round = 0; round < kMaxRounds; ++round) {
    bool settled = true;
    for (WheelWork& k : work) {
      if (!k.grounded || k.load <= 0) continue;
      const float maxImpulse = k.maxImpulse;
      const float settle = maxImpulse * 1e-3f + 1e-7f;
      {
        const btVector3 vc = vP + wP.cross(k.rel) - k.groundVel;
        const float vOther = vc.dot(k.f) - k.lamF * k.kF;
        auto spinAt = [&](float lam) { return Shrink(k.omegaFree - lam * k.radius * k.invI, k.brakeOmega); };
        auto residual = [&](float lam) {
          float vLong = vOther + lam * k.kF;
          return lam - maxImpulse * k.fc->Eval(SlipRatio(spinAt(lam), k.radius, vLong));
        };
        const float sv0 = spinAt(0) * k.radius - vOther;
        const float lam =
            std::abs(sv0) < 1e-7f ? 0.0f : SolveImpulse(sv0 / k.kF, k.lamF, k.w->slopeF_, residual);
        const float d = lam - k.lamF;
        vP += k.f * (d * invM);
        wP += k.angF * d;
        k.lamF = lam;
        if (std::abs(d) > settle) settled = false;
      }
      {
        const btVector3 vc = vP + wP.cross(k.rel) - k.groundVel;
        const float vLong = vc.dot(k.f);
        const float vOther = vc.dot(k.s) - k.lamS * k.kS;
        const float den = std::max(std::abs(vLong), kStill);
        auto residual = [&](float lam) {
          return lam + maxImpulse * k.sc->Eval(FastAtan((vOther + lam * k.kS) / den));
        };
        const float lam =
            std::abs(vOther) < 1e-7f ? 0.0f : SolveImpulse(-vOther / k.kS, k.lamS, k.w->slopeS_, residual);
        const float d = lam - k.lamS;
        vP += k.s * (d * invM);
        wP += k.angS * d;
        k.lamS = lam;
        if (std::abs(d) > settle) settled = false;
      }
    }
    if (settled) break;
  }

  // Forces for Bullet's step, and what the wheels report.
  for (WheelWork& k : work) {
    k.w->lamF_ = k.lamF;
    k.w->lamS_ = k.lamS;
    if (!k.grounded) {
      Report(k, Shrink(k.omegaFree, k.brakeOmega), btVector3(0, 0, 0), dt);
      continue;
    }
    const float omega = Shrink(k.omegaFree - k.lamF * k.radius * k.invI, k.brakeOmega);
    const btVector3 force = up * k.load + (k.f * k.lamF + k.s * k.lamS) / dt;
    body->applyForce(force, k.rel);
    if (k.ground) {
      k.ground->applyForce(-force, k.point - k.ground->getCenterOfMassPosition());
      k.ground->activate(true);
    }
    Report(k, omega, vP + wP.cross(k.rel) - k.groundVel, dt);
  }
}

void StepKinematicWheels(BodyRec* b, float dt) {
  btRigidBody* body = b->body.get();
  PhysicsWorld& world = PhysicsWorld::Get();
  const btTransform& T = body->getWorldTransform();
  const btMatrix3x3& B = T.getBasis();
  const btVector3 up = B.getColumn(1);
  const btVector3 fwd = B.getColumn(2);
  const btVector3 com = T.getOrigin();
  // The body travels from its last pose to this one over the step (as Bullet will take it).
  btVector3 v, av;
  btTransformUtil::calculateVelocity(body->getInterpolationWorldTransform(), T, dt, v, av);
  for (WheelCollider* w : b->wheels) {
    WheelWork k{};
    k.w = w;
    if (!CastWheel(world, body, T, up, k)) {
      // A lifted wheel runs down as a free one does.
      const float invI = WheelInvInertia(w, k.radius);
      Report(k, w->omega_ / (1.0f + std::max(w->wheelDampingRate, 0.0f) * dt * invI), v, dt);
      continue;
    }
    // Nothing moves the suspension but the pose: the load is the spring's alone.
    const float travel = std::max(w->suspensionDistance, 0.0f);
    const float spring = std::max(w->spring, 0.0f);
    const float target = std::clamp(w->targetPosition, 0.0f, 1.0f) * travel;
    const float load = spring * (travel - w->travel_ - target) + 4 * spring * k.load;
    k.load = std::isfinite(load) ? std::max(load, 0.0f) : 0.0f;
    GroundDirections(fwd, up, k);
    // The tyre rolls with the ground.
    const btVector3 vc = v + av.cross(k.point - com) - k.groundVel;
    const float omega = vc.dot(k.f) / k.radius;
    Report(k, std::isfinite(omega) ? omega : 0.0f, vc, dt);
  }
}

}  // namespace rh::physics_detail
