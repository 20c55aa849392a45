#include "support/rng.hpp"

#include <optional>

#include "support/fatal.hpp"

namespace kivo::support {

namespace {

std::optional<std::mt19937_64>& thread_slot() {
  thread_local std::optional<std::mt19937_64> rng;
  return rng;
}

}  // namespace

std::mt19937_64& thread_rng() {
  auto& slot = thread_slot();
  if (!slot) {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    slot.emplace(seed);
  }
  return *slot;
}

void seed_thread_rng(uint64_t seed) { thread_slot().emplace(seed); }

float uniform_unit_f32() {
  // The top 24 bits: an f32 holds every multiple of 2^-24 below 1 exactly.
  return static_cast<float>(thread_rng()() >> 40) * 0x1p-24f;
}

float uniform_f32(float low, float high) {
  if (!(low < high)) fatal("internal error: uniform_f32 needs low < high");
  for (;;) {
    float v = low + (high - low) * uniform_unit_f32();
    if (v < high) return v;
  }
}

float standard_normal_f32() {
  // A distribution built per draw holds no cached second value, so reseeding
  // the thread's generator repeats the stream exactly.
  std::normal_distribution<float> normal(0.0f, 1.0f);
  return normal(thread_rng());
}

uint64_t uniform_below(uint64_t n) {
  if (n == 0) fatal("internal error: uniform_below needs n ≥ 1");
  std::uniform_int_distribution<uint64_t> dist(0, n - 1);
  return dist(thread_rng());
}

}  // namespace kivo::support
