// What checked indexing costs a loop: summing a fixed array of 1,000
// elements 1,000 times, with every index checked where the compiler cannot
// see the loop's bound, where it can (the check folds away), and as plain
// C++ without checks; then the same sum through indexes read from a second
// array, checked in kivo and unchecked in C++. The C++ is built like the
// rest of the project (-O2, generic x86-64); the JIT optimises at O3 for
// the host CPU. Run by hand: build with -DKIVO_BUILD_BENCH=ON, then
// ./bench_bounds_checks.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "jit_program.hpp"

namespace {

using kivo::bench::Program;

// The bound is read from memory the optimiser cannot follow, so every
// `a[i]` keeps its check. Each round changes one element, so no round's sum
// can be reused.
const char* kCheckedSum = R"(
fn sum(a: [i64; 1000], n: i64) -> i64 {
    let mut s = 0;
    for i in 0..n {
        s = s + a[i];
    }
    s
}
fn main() -> i64 {
    let mut a = [0; 1000];
    let mut bound = [1000; 1];
    for i in 0..1000 { a[i] = i % 13; }
    let mut total = 0;
    let mut r = 0;
    while r < 1000 {
        a[r] = r;
        total = total + sum(a, bound[0]);
        r = r + 1;
    }
    total
}
)";

// The loop runs over the array's own length: every index is provably in
// range and the optimiser drops the checks.
const char* kProvableSum = R"(
fn sum(a: [i64; 1000]) -> i64 {
    let mut s = 0;
    for i in 0..1000 {
        s = s + a[i];
    }
    s
}
fn main() -> i64 {
    let mut a = [0; 1000];
    for i in 0..1000 { a[i] = i % 13; }
    let mut total = 0;
    let mut r = 0;
    while r < 1000 {
        a[r] = r;
        total = total + sum(a);
        r = r + 1;
    }
    total
}
)";

// Indexes read from another array: nothing about them is known, so each
// `a[order[i]]` keeps its check whatever the optimiser does with the loop.
const char* kCheckedGather = R"(
fn sum(a: [i64; 1000], order: [i64; 1000]) -> i64 {
    let mut s = 0;
    for i in 0..1000 {
        s = s + a[order[i]];
    }
    s
}
fn main() -> i64 {
    let mut a = [0; 1000];
    let mut order = [0; 1000];
    for i in 0..1000 {
        a[i] = i % 13;
        order[i] = (i * 7) % 1000;
    }
    let mut total = 0;
    let mut r = 0;
    while r < 1000 {
        a[r] = r;
        total = total + sum(a, order);
        r = r + 1;
    }
    total
}
)";

__attribute__((noinline)) int64_t sum_plain(const int64_t* a, int64_t n) {
  int64_t s = 0;
  for (int64_t i = 0; i < n; ++i) s += a[i];
  return s;
}

int64_t c_sum() {
  std::array<int64_t, 1000> a{};
  for (int64_t i = 0; i < 1000; ++i) a[static_cast<size_t>(i)] = i % 13;
  int64_t total = 0;
  for (int64_t r = 0; r < 1000; ++r) {
    a[static_cast<size_t>(r)] = r;
    benchmark::DoNotOptimize(a.data());
    total += sum_plain(a.data(), 1000);
  }
  return total;
}

__attribute__((noinline)) int64_t gather_plain(const int64_t* a, const int64_t* order) {
  int64_t s = 0;
  for (int64_t i = 0; i < 1000; ++i) s += a[order[i]];
  return s;
}

int64_t c_gather() {
  std::array<int64_t, 1000> a{};
  std::array<int64_t, 1000> order{};
  for (int64_t i = 0; i < 1000; ++i) {
    a[static_cast<size_t>(i)] = i % 13;
    order[static_cast<size_t>(i)] = (i * 7) % 1000;
  }
  int64_t total = 0;
  for (int64_t r = 0; r < 1000; ++r) {
    a[static_cast<size_t>(r)] = r;
    benchmark::DoNotOptimize(a.data());
    total += gather_plain(a.data(), order.data());
  }
  return total;
}

void run(benchmark::State& state, const char* source) {
  Program program(source);
  for (auto _ : state) benchmark::DoNotOptimize(program.main());
}

void BM_CheckedIndexSum(benchmark::State& state) { run(state, kCheckedSum); }
void BM_ProvablyInRangeSum(benchmark::State& state) { run(state, kProvableSum); }
void BM_PlainCppSum(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(c_sum());
}

void BM_CheckedGatherSum(benchmark::State& state) { run(state, kCheckedGather); }
void BM_PlainCppGatherSum(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(c_gather());
}

BENCHMARK(BM_CheckedIndexSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProvablyInRangeSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCppSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckedGatherSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainCppGatherSum)->Unit(benchmark::kMicrosecond);

}  // namespace
