#pragma once
// One seedable source of random numbers for the whole game (main thread).
#include <cstdint>

namespace rh::Random {

void Seed(uint64_t seed);
// Uniform integer in [min, max); returns min when max <= min.
int Range(int min, int max);
// Uniform float in [min, max] (both ends can come up).
float Range(float min, float max);
// Uniform float in [0, 1].
float Value();

}  // namespace rh::Random
