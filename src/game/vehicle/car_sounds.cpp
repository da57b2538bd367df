#include "game/vehicle/car_sounds.h"

#include <cmath>
#include <random>
#include <vector>

#include "runtime/audio/audio_clip.h"
#include "runtime/core/math.h"

namespace rh::game {

namespace {
constexpr int kRate = 22050;

// The samples are worked out when the sound is first loaded into the device (never headless).
std::shared_ptr<AudioClip> Make(float seconds, const char* name, float (*sample)(float t, float noise)) {
  const auto frames = static_cast<size_t>(seconds * kRate);
  return std::make_shared<AudioClip>(
      frames, kRate,
      [frames, sample] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1, 1);
        std::vector<float> s(frames);
        for (size_t i = 0; i < s.size(); ++i) s[i] = sample(static_cast<float>(i) / kRate, u(rng));
        return s;
      },
      name);
}
}  // namespace

std::shared_ptr<AudioClip> EngineClip() {
  // Firing pulses at 40 Hz with a few harmonics: an idling four-cylinder at pitch 1. One second
  // holds whole periods of every partial, so the loop has no seam.
  static auto clip = Make(1.0f, "engine", [](float t, float n) {
    float w = 2 * kPi * 40 * t;
    return 0.45f * std::sin(w) + 0.25f * std::sin(2 * w + 0.5f) + 0.15f * std::sin(3 * w + 1.1f) +
           0.08f * std::sin(5 * w) + 0.04f * n;
  });
  return clip;
}

std::shared_ptr<AudioClip> CrashClip() {
  static auto clip = Make(0.7f, "crash", [](float t, float n) {
    float env = std::exp(-t * 7);
    return env * (0.7f * n + 0.3f * std::sin(2 * kPi * 70 * t));
  });
  return clip;
}

std::shared_ptr<AudioClip> SquealClip() {
  static auto clip = Make(1.0f, "squeal", [](float t, float n) {
    float wobble = std::sin(2 * kPi * 6 * t) * 0.02f;
    return 0.35f * std::sin(2 * kPi * 900 * t * (1 + wobble)) + 0.15f * std::sin(2 * kPi * 1800 * t) + 0.1f * n;
  });
  return clip;
}

std::shared_ptr<AudioClip> RollClip() {
  static auto clip = Make(1.0f, "roll", [](float t, float n) {
    return 0.3f * n * (0.6f + 0.4f * std::sin(2 * kPi * 3 * t)) + 0.1f * std::sin(2 * kPi * 55 * t);
  });
  return clip;
}

}  // namespace rh::game
