// Profiler: consumes a project directory, settings and a target name;
// produces one ProfileResult and its two report files under "profiles".
// Nothing is measured but the wall time of the placeholder workloads.
#include "workflows/profiling.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/fd.hpp"
#include "support/json/json.hpp"
#include "support/overloaded.hpp"
#include "workflows/files.hpp"

namespace kivo::workflows::profiling {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

namespace {

constexpr std::string_view kCompileProbe = "fn main() { let x = 42; }";

void sleep_for(milliseconds ms) { std::this_thread::sleep_for(ms); }

// The probe source goes to "test_compile.k" unless the project holds a file
// of that name; then to a fresh unique name beside it. Either way the file
// is created exclusively, so the only file ever deleted is the one made here.
void compile_once(const fs::path& dir) {
  fs::path probe = dir / "test_compile.k";
  int raw = support::retry_on_eintr(
      [&] { return ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
  if (raw < 0 && errno == EEXIST) {
    std::string pattern = (dir / "test_compile_XXXXXX.k").native();
    raw = ::mkstemps(pattern.data(), 2);
    probe = pattern;
  }
  support::Fd fd(raw);
  // Write failures are ignored: the workload only stands for a compile.
  if (fd.ok()) {
    (void)support::write_all(fd.get(), kCompileProbe);
    fd.close();
  }
  sleep_for(milliseconds(20));
  if (raw >= 0) ::unlink(probe.c_str());
}

struct Workload {
  std::string_view target;
  std::string_view result_name;
  bool fixed_figures;  // adds the fixed memory and CPU figures
  void (*iteration)(const fs::path& dir);
};

constexpr Workload kWorkloads[] = {
    {"test", "Test Execution", true, [](const fs::path&) { sleep_for(milliseconds(5)); }},
    {"build", "Build Process", true, [](const fs::path&) { sleep_for(milliseconds(10)); }},
    {"compile", "Compilation", false, compile_once},
};

const Workload* find_workload(std::string_view target) {
  for (const Workload& w : kWorkloads) {
    if (w.target == target) return &w;
  }
  return nullptr;
}

// Whole seconds plus the nanoseconds over 1e9, so a duration of whole
// milliseconds reads as its shortest decimal.
double seconds_of(nanoseconds d) {
  return static_cast<double>(d.count() / 1'000'000'000) + static_cast<double>(d.count() % 1'000'000'000) / 1e9;
}

// A figure JSON cannot hold as a number is written as the integer 0.
nlohmann::ordered_json finite_or_zero(double v) {
  if (std::isfinite(v)) return v;
  return 0;
}

std::string markdown_rows(const ProfileMetric& metric) {
  return std::visit(
      support::Overloaded{
          [](const ExecutionTime& m) {
            return fmt::format("| Execution Time | {:.6f} seconds |\n", seconds_of(m.duration));
          },
          [](const MemoryUsage& m) {
            return fmt::format("| Memory Usage | {:.2f} MB |\n", static_cast<double>(m.bytes) / 1024.0 / 1024.0);
          },
          [](const CpuUsage& m) { return fmt::format("| CPU Usage | {:.1f}% |\n", m.percent); },
          [](const CacheStats& m) {
            return fmt::format("| Cache Hits | {} |\n| Cache Misses | {} |\n| Cache Hit Ratio | {:.2f}% |\n", m.hits,
                               m.misses, m.ratio * 100.0);
          },
          [](const Throughput& m) { return fmt::format("| Throughput | {:.0f} ops/sec |\n", m.per_second); },
      },
      metric);
}

nlohmann::ordered_json json_metric(const ProfileMetric& metric) {
  auto entry = [](const char* type, nlohmann::ordered_json value) {
    nlohmann::ordered_json out;
    out["metric_type"] = type;
    out["value"] = std::move(value);
    return out;
  };
  return std::visit(
      support::Overloaded{
          [&](const ExecutionTime& m) { return entry("execution_time", finite_or_zero(seconds_of(m.duration))); },
          [&](const MemoryUsage& m) { return entry("memory_usage", m.bytes); },
          [&](const CpuUsage& m) { return entry("cpu_usage", finite_or_zero(m.percent)); },
          [&](const CacheStats& m) {
            nlohmann::ordered_json stats;
            stats["hits"] = m.hits;
            stats["misses"] = m.misses;
            stats["ratio"] = m.ratio;  // the writer puts null for a ratio that is not finite
            return entry("cache_stats", std::move(stats));
          },
          [&](const Throughput& m) { return entry("throughput", finite_or_zero(m.per_second)); },
      },
      metric);
}

}  // namespace

ProfileResult ProfileResult::new_(std::string name) { return {std::move(name), LocalTime::now(), {}}; }

void ProfileResult::add_metric(ProfileMetric metric) { metrics.push_back(metric); }

std::string ProfileResult::to_markdown() const {
  std::string out = fmt::format("## {}\n\n*Timestamp: {}*\n\n", name, timestamp.format("%Y-%m-%d %H:%M:%S"));
  out += "| Metric | Value |\n|--------|-------|\n";
  for (const ProfileMetric& m : metrics) out += markdown_rows(m);
  return out;
}

std::string ProfileResult::to_json() const {
  nlohmann::ordered_json out;
  out["name"] = name;
  out["timestamp"] = timestamp.rfc3339();
  out["metrics"] = nlohmann::ordered_json::array();
  for (const ProfileMetric& m : metrics) out["metrics"].push_back(json_metric(m));
  return support::json::write_pretty(out);
}

WorkflowResult<std::vector<ProfileResult>> run_profiler(const fs::path& project_dir, const ProfilerConfig& config,
                                                        std::string_view target) {
  const Workload* workload = find_workload(target);
  if (!workload) return WorkflowError::Profiling(fmt::format("Unknown profiling target: {}", target));
  // The mean divides by the count.
  if (config.iterations == 0) return WorkflowError::Profiling("Iterations must be at least 1");

  ProfileResult result = ProfileResult::new_(std::string(workload->result_name));
  for (uint32_t i = 0; i < config.warmup_iterations; ++i) workload->iteration(project_dir);
  auto start = std::chrono::steady_clock::now();
  for (uint32_t i = 0; i < config.iterations; ++i) workload->iteration(project_dir);
  nanoseconds elapsed = std::chrono::steady_clock::now() - start;

  result.add_metric(ExecutionTime{elapsed / config.iterations});
  result.add_metric(Throughput{static_cast<double>(config.iterations) / seconds_of(elapsed)});
  if (workload->fixed_figures) {
    result.add_metric(MemoryUsage{1048576});
    result.add_metric(CpuUsage{15.5});
  }
  std::vector<ProfileResult> results;
  results.push_back(std::move(result));

  fs::path profiles = project_dir / "profiles";
  if (auto made = make_directories(profiles); !made) return made.error();
  std::string stamp = LocalTime::now().format("%Y%m%d_%H%M%S");
  std::string markdown = "# Performance Profile Report\n\n";
  for (const ProfileResult& r : results) {
    markdown += r.to_markdown();
    markdown += "\n\n";
    // The JSON file is a by-product: a failed write is not reported.
    (void)replace_file(profiles / fmt::format("{}_{}.json", r.name, stamp), r.to_json());
  }
  if (auto written = replace_file(profiles / fmt::format("profile_{}_{}.md", target, stamp), markdown); !written) {
    return written.error();
  }
  print_out("Profiling completed. Results saved to profiles/ directory.\n");
  return results;
}

}  // namespace kivo::workflows::profiling
