// JIT-compiled kivo against the same C, and kivoc's start-up to a result.
// Targets: a trivial program well under 100 ms wall; fib(30), a counting
// loop and a sieve over a million cells within 1.1x of the C versions.
// Run by hand: build with -DKIVO_BUILD_BENCH=ON, then ./bench_jit.
#include <benchmark/benchmark.h>
#include <llvm-c/Core.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "jit_program.hpp"

namespace {

using kivo::bench::Program;

// The work is nearly all calls: reaching fib(30) = 832040 takes 2,692,537 of them, so call
// overhead decides the time.
const char* kFib = R"(
fn fib(n: i64) -> i64 {
    if n < 2 { return n; }
    fib(n - 1) + fib(n - 2)
}
fn main() -> i64 { fib(30) }
)";

// Each full cycle of seven adds 21. Ten million steps make 1,428,571 cycles plus the remainders 0,
// 1 and 2, so main returns 29,999,994.
const char* kCount = R"(
fn main() -> i64 {
    let mut s = 0;
    let mut i = 0;
    while i < 10000000 {
        s = s + i % 7;
        i = i + 1;
    }
    s
}
)";

// A zero cell means not struck out yet, so a cell still zero when i reaches it is prime and gets
// its multiples marked.
const char* kSieve = R"(
fn main() -> i64 {
    let n = 1000000;
    let mut a = [0; 1000000];
    let mut count = 0;
    let mut i = 2;
    while i < n {
        if a[i] == 0 {
            count = count + 1;
            let mut j = i * 2;
            while j < n {
                a[j] = 1;
                j = j + i;
            }
        }
        i = i + 1;
    }
    count
}
)";

// Compilation happens once, before the timed loop, so the figures cover only calls of the finished
// main.
void run_jit(benchmark::State& state, const char* source) {
  Program program(source);
  for (auto _ : state) benchmark::DoNotOptimize(program.main());
}

__attribute__((noinline)) int64_t c_fib(int64_t n) { return n < 2 ? n : c_fib(n - 1) + c_fib(n - 2); }

__attribute__((noinline)) int64_t c_count() {
  int64_t s = 0;
  for (int64_t i = 0; i < 10000000; ++i) {
    // Makes i observable at every step, so the compiler has to run the loop rather than fold or
    // vectorise it.
    benchmark::DoNotOptimize(i);
    s += i % 7;
  }
  return s;
}

__attribute__((noinline)) int64_t c_sieve() {
  const int64_t n = 1000000;
  // Allocated and zeroed afresh in each call, so that cost is part of the measured time.
  std::vector<int64_t> a(n, 0);
  int64_t count = 0;
  for (int64_t i = 2; i < n; ++i) {
    if (a[i] == 0) {
      ++count;
      // Starts at 2 * i as the kivo source does, to keep the work equal; from i = 500000 on there
      // is nothing left to mark.
      for (int64_t j = i * 2; j < n; j += i) a[j] = 1;
    }
  }
  return count;
}

void BM_JitFib30(benchmark::State& state) { run_jit(state, kFib); }
void BM_CFib30(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(c_fib(30));
}
void BM_JitCountingLoop(benchmark::State& state) { run_jit(state, kCount); }
void BM_CCountingLoop(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(c_count());
}
void BM_JitSieve(benchmark::State& state) { run_jit(state, kSieve); }
void BM_CSieve(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(c_sieve());
}

// kivoc as a user runs it: start, compile, JIT, print.
void BM_KivocTrivialProgram(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / ("kivo_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "t.k") << "fn main() -> i64 { 40 + 2 }\n";
  // Expects kivoc in the same directory as the running benchmark binary.
  const auto kivoc = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kivoc";
  const std::string command = "cd '" + dir.string() + "' && '" + kivoc.string() + "' t.k >/dev/null 2>&1";
  // The time includes the shell that system starts. kivoc runs in a child process, so the wall
  // time is the column to read, not the CPU time.
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_JitFib30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CFib30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JitCountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CCountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JitSieve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CSieve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KivocTrivialProgram)->Unit(benchmark::kMillisecond);

}  // namespace
