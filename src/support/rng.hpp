// The calling thread's random-number generator, for libraries that draw
// random values (weight initialisation, dropout masks, shuffles, jitter).
// Each thread has its own stream, so no draw takes a lock.
//
// The generator is made and seeded from std::random_device at the thread's
// first draw, never at start-up: kivoc links the whole core archive, and a
// program that never draws must not pay for it.
#pragma once

#include <cstdint>
#include <random>

namespace kivo::support {

// The calling thread's generator, seeded on first use.
std::mt19937_64& thread_rng();

// Reseeds the calling thread's generator, so that a run can be repeated.
void seed_thread_rng(uint64_t seed);

// A draw from [0, 1) with 24 bits of resolution, so every value is an exact
// f32 and 1.0 never occurs.
float uniform_unit_f32();

// A draw from [low, high); needs low < high, both finite, and high - low
// finite. Never returns high, even where rounding of low + (high - low)·u
// would.
float uniform_f32(float low, float high);

// A draw from the standard normal distribution N(0, 1).
float standard_normal_f32();

// A uniform draw from 0 .. n - 1; needs n ≥ 1.
uint64_t uniform_below(uint64_t n);

}  // namespace kivo::support
