/*
 * Draws every number from one shared 64-bit Mersenne Twister, seeded from the system until Seed
 * restarts it; the same seed and order of calls then repeat the same integers.
 */
#include "runtime/core/random.h"

#include <random>

namespace rh::Random {
namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 e(std::random_device{}());
  return e;
}
}  // namespace

void Seed(uint64_t seed) { Engine().seed(seed); }

int Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int64_t> d(min, static_cast<int64_t>(max) - 1);
  return static_cast<int>(d(Engine()));
}

float Range(float min, float max) {
  if (max <= min) return min;
  // 24 random bits over [0, 2^24] inclusive, so both ends are reachable.
  std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
  // A float holds whole numbers up to 2^24 exactly, so t reaches exactly 0 and 1.
  float t = static_cast<float>(d(Engine())) / static_cast<float>(1u << 24);
  return min + (max - min) * t;
}

float Value() { return Range(0.0f, 1.0f); }

}  // namespace rh::Random
