#pragma once
// Particle emitter (exhaust smoke, tyre smoke, dust): emits camera-facing billboards from its
// object along its forward axis in a cone; particles live in world space, fade out over their
// life and are drawn with the emitter's material (default: soft grey smoke). Simulated headless
// too, so emission counts can be tested.
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/component.h"
#include "runtime/core/math.h"
#include "runtime/render/material.h"

namespace rh {

struct Particle {
  Vec3 position{0};
  Vec3 velocity{0};
  Color color;
  float size = 1;
  float age = 0;
  float lifetime = 1;
};

class ParticleSystem : public Behaviour<ParticleSystem> {
 public:
  const char* TypeName() const override { return "ParticleSystem"; }

  // Scene fields.
  float emissionRate = 10;   // particles per second of game time
  float startSize = 1;       // metres
  float startSpeed = 5;      // metres per second
  Color startColor{1, 1, 1, 1};
  float startLifetime = 5;   // seconds
  std::string materialPath;  // "material"
  float coneAngle = 25;      // degrees, half angle
  float gravityModifier = 0;
  int maxParticles = 1000;
  bool playOnAwake = true;

  void Play() { playing_ = true; }
  void Stop() { playing_ = false; }
  void Clear() { particles_.clear(); }
  bool isPlaying() const { return playing_; }
  // Emits n particles now.
  void Emit(int n);
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  std::shared_ptr<Material> material();
  void SetMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }

  // Advances the particles by `seconds` (Update calls it with the frame time).
  void Simulate(float seconds);

  void Awake() override;
  void Update() override;

 private:
  std::vector<Particle> particles_;
  std::shared_ptr<Material> material_;
  float carry_ = 0;  // fraction of a particle owed by the emission rate
  bool playing_ = false;
};

}  // namespace rh
