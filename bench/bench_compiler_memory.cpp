// Peak resident memory of a whole kivoc run on programs that grow in one
// direction: many one-line functions, and one long operand chain. Both
// should grow linearly and stay in the low hundreds of MB. The figure is the
// child's peak RSS, reported as the counter "peak_MB".
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef KIVOC_PATH
#define KIVOC_PATH "build/kivoc"
#endif

namespace {

namespace fs = std::filesystem;

std::string one_line_functions(int64_t n) {
  std::string out;
  for (int64_t i = 0; i < n; ++i) out += "fn f" + std::to_string(i) + "(x: i64) -> i64 { x + " + std::to_string(i) + " }\n";
  return out + "fn main() -> i64 { f1(1) }\n";
}

std::string addition_chain(int64_t n) {
  std::string out = "fn main() -> i64 { let x = 3; x";
  for (int64_t i = 0; i < n; ++i) out += " + 1";
  return out + " }\n";
}

// Runs kivoc on `source` with its output discarded; the peak RSS in MB.
double peak_mb_of_kivoc(const std::string& source) {
  const fs::path file = fs::temp_directory_path() / ("kivo_bench_memory_" + std::to_string(::getpid()) + ".k");
  std::ofstream(file) << source;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::freopen("/dev/null", "w", stdout);
    ::freopen("/dev/null", "w", stderr);
    ::execl(KIVOC_PATH, "kivoc", file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  fs::remove(file);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_KivocOneLineFunctions(benchmark::State& state) {
  const std::string source = one_line_functions(state.range(0));
  double peak = 0;
  for (auto _ : state) peak = peak_mb_of_kivoc(source);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_KivocOneLineFunctions)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_KivocAdditionChain(benchmark::State& state) {
  const std::string source = addition_chain(state.range(0));
  double peak = 0;
  for (auto _ : state) peak = peak_mb_of_kivoc(source);
  state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_KivocAdditionChain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
