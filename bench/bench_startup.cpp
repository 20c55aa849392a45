// kivoc's start-up: how much of a run on the smallest program goes before
// parsing begins (process start, dynamic loading and relocation, static
// initialisers, the runtime's start). The part before parsing is a run whose
// input file does not exist: it fails at the first read of the input.
// Run by hand: build with -DKIVO_BUILD_BENCH=ON, then ./bench_startup; set
// KIVOC=/path/to/kivoc to time another build of kivoc the same way.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string kivoc_path() {
  if (const char* chosen = std::getenv("KIVOC")) return chosen;
  return (fs::read_symlink("/proc/self/exe").parent_path() / "kivoc").string();
}

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto secs = [](timeval t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return secs(usage.ru_utime) + secs(usage.ru_stime);
}

// Runs kivoc on `input` with its output thrown away, once per iteration; the
// counter "cpu_ms" is kivoc's own CPU time per run.
void time_kivoc(benchmark::State& state, const fs::path& input) {
  const std::string kivoc = kivoc_path();
  const std::string input_text = input.string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* const argv[] = {const_cast<char*>(kivoc.c_str()), const_cast<char*>(input_text.c_str()), nullptr};
  const double cpu_before = children_cpu_seconds();
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, kivoc.c_str(), &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError(("cannot start " + kivoc).c_str());
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.counters["cpu_ms"] = benchmark::Counter((children_cpu_seconds() - cpu_before) * 1e3,
                                                benchmark::Counter::kAvgIterations);
  posix_spawn_file_actions_destroy(&actions);
}

fs::path bench_dir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("kivo_bench_startup_" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::ofstream(d / "smallest.k") << "fn main() -> i64 { 0 }\n";
    return d;
  }();
  return dir;
}

void BM_KivocUntilParsing(benchmark::State& state) { time_kivoc(state, bench_dir() / "missing.k"); }
void BM_KivocSmallestProgram(benchmark::State& state) { time_kivoc(state, bench_dir() / "smallest.k"); }

BENCHMARK(BM_KivocUntilParsing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KivocSmallestProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
