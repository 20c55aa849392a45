// Timing reports for three fixed placeholder workloads of a project: the
// workloads sleep (and "compile" writes and deletes one small source file);
// nothing real is built or run, and the memory and CPU figures are fixed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "workflows/error.hpp"
#include "workflows/local_time.hpp"

namespace kivo::workflows::profiling {

struct ProfilerConfig {
  uint32_t iterations = 0;
  uint32_t warmup_iterations = 0;
};

// Mean time of one iteration.
struct ExecutionTime {
  std::chrono::nanoseconds duration{0};
};
struct MemoryUsage {
  uint64_t bytes = 0;
};
struct CpuUsage {
  double percent = 0;
};
struct CacheStats {
  uint64_t hits = 0;
  uint64_t misses = 0;
  double ratio = 0;  // a fraction, 0 to 1
};
// Iterations per second.
struct Throughput {
  double per_second = 0;
};

using ProfileMetric = std::variant<ExecutionTime, MemoryUsage, CpuUsage, CacheStats, Throughput>;

struct ProfileResult {
  std::string name;
  LocalTime timestamp;
  std::vector<ProfileMetric> metrics;

  // Timestamped now, with no metrics.
  static ProfileResult new_(std::string name);

  void add_metric(ProfileMetric metric);

  // "## {name}", the timestamp line and a table with a row per figure; ends
  // with the last row's line feed.
  std::string to_markdown() const;

  // {"name", "timestamp" (RFC 3339), "metrics": [{"metric_type", "value"}]},
  // pretty-printed.
  std::string to_json() const;
};

// Runs the workload "test", "build" or "compile" in `project_dir`, writes
// "profiles/profile_{target}_{stamp}.md" and "profiles/{name}_{stamp}.json"
// and prints one line. Always one result on success.
WorkflowResult<std::vector<ProfileResult>> run_profiler(const std::filesystem::path& project_dir,
                                                        const ProfilerConfig& config, std::string_view target);

}  // namespace kivo::workflows::profiling
