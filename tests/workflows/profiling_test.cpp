/*
 * Checks the profiler from its refusal of bad arguments to the Markdown and JSON files it saves.
 * Most tests run a real workload in a scratch directory with standard output captured, then
 * compare the returned metrics with the files under profiles. Durations are tested only against
 * lower bounds, so a slow machine cannot make them fail. The rendering tests build results by hand
 * instead, which gives exact values for rounding, numbers that are not finite, and time offsets.
 */
#include "workflows/profiling.hpp"

#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "runtime/stdout_capture.hpp"
#include "workflows/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::capture_stdout;
using kivo::test::Scratch;
using kivo::test::UtcZone;
using namespace kivo::workflows::profiling;
using std::chrono::milliseconds;

struct ProfileRun {
  kivo::workflows::WorkflowResult<std::vector<ProfileResult>> result;
  std::string out;
};

// The result is built inside the callback and moved out after the capture, so it can be returned
// together with the text printed during the run.
ProfileRun profile(const Scratch& s, ProfilerConfig config, const std::string& target) {
  std::optional<kivo::workflows::WorkflowResult<std::vector<ProfileResult>>> result;
  std::string out = capture_stdout([&] { result.emplace(run_profiler(s.root, config, target)); });
  return {std::move(*result), out};
}

// Counts lines that begin with a pipe and a space. The rule under the table head begins with a
// pipe and a dash, so it is left out: a table with two metrics gives 3, one for the head and two
// for the metrics.
int count_rows(const std::string& markdown) {
  int rows = 0;
  for (std::size_t at = markdown.find("\n| "); at != std::string::npos; at = markdown.find("\n| ", at + 1)) ++rows;
  return rows;
}

std::string display(const ProfileRun& run) { return run.result ? "ok" : run.result.error().display(); }

// Target names are matched exactly, with no trimming or change of case, and the message repeats
// them as given. The target is checked before the iteration count, so nope with zero iterations
// reports the target.
TEST(WorkflowsProfiling, RefusesBeforeAnyWork) {
  struct Case {
    std::string target;
    ProfilerConfig config;
    std::string expected;
  };
  // The first number is the iteration count. A zero there is refused even when the second number
  // is 2.
  const Case cases[] = {
      {"Build", {3, 0}, "Profiling error: Unknown profiling target: Build"},
      {"TEST", {3, 0}, "Profiling error: Unknown profiling target: TEST"},
      {" test", {3, 0}, "Profiling error: Unknown profiling target:  test"},
      {"", {3, 0}, "Profiling error: Unknown profiling target: "},
      {"nope", {0, 0}, "Profiling error: Unknown profiling target: nope"},
      {"test", {0, 0}, "Profiling error: Iterations must be at least 1"},
      {"compile", {0, 2}, "Profiling error: Iterations must be at least 1"},
  };
  for (const auto& c : cases) {
    Scratch s;
    ProfileRun run = profile(s, c.config, c.target);
    EXPECT_EQ(display(run), c.expected) << "target: '" << c.target << "'";
    EXPECT_EQ(run.out, "") << "target: '" << c.target << "'";
    // Not even the profiles directory may exist after a refusal.
    EXPECT_TRUE(s.names().empty()) << "target: '" << c.target << "' left files behind";
  }
}

TEST(WorkflowsProfiling, BuildWritesMarkdownAndJsonUnderOneStamp) {
  // The JSON pattern further down expects the offset +00:00, so the zone has to be in place before
  // the run takes its timestamp.
  UtcZone utc;
  Scratch s;
  ProfileRun run = profile(s, {3, 1}, "build");
  ASSERT_TRUE(run.result) << display(run);
  EXPECT_EQ(run.out, "Profiling completed. Results saved to profiles/ directory.\n");
  ASSERT_EQ(run.result->size(), 1u);
  const ProfileResult& result = run.result->front();
  EXPECT_EQ(result.name, "Build Process");
  // Fatal, because the metrics are read by position below. std::get also throws if a position
  // holds another kind of metric.
  ASSERT_EQ(result.metrics.size(), 4u);
  // Each iteration sleeps at least 10 ms, so the mean cannot be less.
  EXPECT_GE(std::get<ExecutionTime>(result.metrics[0]).duration, milliseconds(10));
  EXPECT_GT(std::get<Throughput>(result.metrics[1]).per_second, 0.0);

  auto files = s.names("profiles");
  ASSERT_EQ(files.size(), 2u);
  std::smatch md, json;
  const std::string json_name = *files.begin(), md_name = *files.rbegin();  // "B" sorts before "p"
  ASSERT_TRUE(std::regex_match(md_name, md, std::regex(R"(profile_build_(\d{8}_\d{6})\.md)"))) << md_name;
  ASSERT_TRUE(std::regex_match(json_name, json, std::regex(R"(Build Process_(\d{8}_\d{6})\.json)"))) << json_name;
  // Both file names must carry the same stamp. Reading the clock once for each file could give two
  // different seconds.
  EXPECT_EQ(md[1], json[1]);

  std::string markdown = s.read("profiles/" + md_name);
  const std::string head = "# Performance Profile Report\n\n## Build Process\n\n*Timestamp: ";
  EXPECT_EQ(markdown.substr(0, head.size()), head) << markdown;
  EXPECT_TRUE(std::regex_search(markdown, std::regex(R"(\*Timestamp: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\*\n\n)")))
      << markdown;
  // Memory and CPU are fixed figures for this target, so their rows can be compared exactly. The
  // 1048576 bytes in the JSON are the 1.00 MB shown here.
  for (const char* row : {"| Metric | Value |\n|--------|-------|\n", "| Memory Usage | 1.00 MB |\n",
                          "| CPU Usage | 15.5% |\n"}) {
    EXPECT_NE(markdown.find(row), std::string::npos) << "missing " << row << " in:\n" << markdown;
  }
  std::smatch time;
  ASSERT_TRUE(std::regex_search(markdown, time, std::regex(R"(\| Execution Time \| (\d+\.\d{6}) seconds \|\n)")))
      << markdown;
  EXPECT_GT(std::stod(time[1]), 0.0) << markdown;
  EXPECT_TRUE(markdown.ends_with("% |\n\n\n")) << markdown;

  std::string text = s.read("profiles/" + json_name);
  // Memory is written as an integer number of bytes, with no decimal point.
  EXPECT_NE(text.find("\"metric_type\": \"memory_usage\",\n      \"value\": 1048576\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"value\": 15.5\n"), std::string::npos) << text;
  auto tree = nlohmann::json::parse(text);
  // The fraction of a second may be absent or have 3, 6 or 9 digits, depending on the moment at
  // which the run took place.
  EXPECT_TRUE(std::regex_match(tree["timestamp"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
      << tree["timestamp"];
  EXPECT_EQ(tree["name"], "Build Process");
  EXPECT_GE(tree["metrics"][0]["value"].get<double>(), 0.010);
  EXPECT_EQ(text.back(), '}');
}

// Each workload lasts at least its sleep per iteration, so the mean of the
// timed iterations cannot be less (a lower bound, never a speed).
TEST(WorkflowsProfiling, EachIterationLastsItsWorkload) {
  struct Case {
    std::string target;
    milliseconds at_least;
  };
  // The bounds are per iteration. With two iterations of at least 5 ms each, the total is at least
  // 10 ms and the mean at least 5 ms.
  for (const Case& c : {Case{"test", milliseconds(5)}, Case{"build", milliseconds(10)},
                        Case{"compile", milliseconds(20)}}) {
    Scratch s;
    ProfileRun run = profile(s, {2, 0}, c.target);
    ASSERT_TRUE(run.result) << c.target << ": " << display(run);
    EXPECT_GE(std::get<ExecutionTime>(run.result->front().metrics[0]).duration, c.at_least) << c.target;
  }
}

TEST(WorkflowsProfiling, CompileNeverTouchesTheProjectsOwnProbeFile) {
  struct Case {
    std::string label;
    bool project_has_probe;
  };
  for (const Case& c : {Case{"project holds test_compile.k", true}, Case{"no test_compile.k", false}}) {
    Scratch s;
    // The user's file has the name that a compile probe might use. It must be neither overwritten
    // nor removed.
    if (c.project_has_probe) s.write("test_compile.k", "keep me");
    ProfileRun run = profile(s, {3, 0}, "compile");
    ASSERT_TRUE(run.result) << c.label << ": " << display(run);
    if (c.project_has_probe) {
      EXPECT_EQ(s.read("test_compile.k"), "keep me") << c.label;
      // Comparing the full set of names also shows that no temporary file is left in the project.
      EXPECT_EQ(s.names(), (std::set<std::string>{"profiles", "test_compile.k"})) << c.label;
    } else {
      EXPECT_EQ(s.names(), (std::set<std::string>{"profiles"})) << c.label;
    }
    const auto& metrics = run.result->front().metrics;
    EXPECT_EQ(metrics.size(), 2u) << c.label;
    for (const std::string& name : s.names("profiles")) {
      std::string text = s.read("profiles/" + name);
      if (name.ends_with(".md")) {
        // The head row and one row per metric.
        EXPECT_EQ(count_rows(text), 3) << c.label << ":\n" << text;
        EXPECT_NE(text.find("## Compilation\n"), std::string::npos) << text;
      } else {
        // The JSON file is named after the result, Compilation, and not after the target, compile.
        EXPECT_TRUE(name.starts_with("Compilation_")) << name;
        EXPECT_EQ(nlohmann::json::parse(text)["metrics"].size(), 2u) << text;
      }
    }
  }
}

TEST(WorkflowsProfiling, RendersEachMetricKind) {
  UtcZone utc;
  ProfileResult r = ProfileResult::new_("Hand");
  // 10200 microseconds are 0.0102 seconds. Markdown pads this to six decimals, while JSON writes
  // the shortest form.
  r.add_metric(ExecutionTime{std::chrono::microseconds(10200)});
  // One cache metric becomes three table rows but stays a single object in the JSON.
  r.add_metric(CacheStats{3, 1, 0.75});
  r.add_metric(CpuUsage{std::nan("")});
  r.add_metric(Throughput{98.04});
  // This is 1572864 bytes, or 1.50 MB at 1048576 bytes to the megabyte.
  r.add_metric(MemoryUsage{3 * 1048576 / 2});

  std::string markdown = r.to_markdown();
  const std::string rows =
      "| Metric | Value |\n|--------|-------|\n"
      "| Execution Time | 0.010200 seconds |\n"
      "| Cache Hits | 3 |\n"
      "| Cache Misses | 1 |\n"
      "| Cache Hit Ratio | 75.00% |\n";
  EXPECT_NE(markdown.find(rows), std::string::npos) << markdown;
  EXPECT_TRUE(markdown.starts_with("## Hand\n\n*Timestamp: ")) << markdown;
  // Throughput is shown without decimals, so 98.04 becomes 98. The JSON keeps the full value.
  EXPECT_TRUE(markdown.ends_with("| Throughput | 98 ops/sec |\n| Memory Usage | 1.50 MB |\n")) << markdown;

  std::string json = r.to_json();
  // The metrics appear in the order in which they were added. The CPU value that is not a number
  // becomes 0, since JSON has no way to write it.
  const std::string metrics = R"("metrics": [
    {
      "metric_type": "execution_time",
      "value": 0.0102
    },
    {
      "metric_type": "cache_stats",
      "value": {
        "hits": 3,
        "misses": 1,
        "ratio": 0.75
      }
    },
    {
      "metric_type": "cpu_usage",
      "value": 0
    },
    {
      "metric_type": "throughput",
      "value": 98.04
    },
    {
      "metric_type": "memory_usage",
      "value": 1572864
    }
  ]
})";
  EXPECT_TRUE(json.starts_with("{\n  \"name\": \"Hand\",\n  \"timestamp\": \"")) << json;
  EXPECT_TRUE(json.ends_with(metrics)) << json;

  ProfileResult odd = ProfileResult::new_("Odd");
  // A cache ratio that is not a number becomes null, unlike CPU usage and throughput, where a
  // value that is not finite becomes 0.
  odd.add_metric(CacheStats{0, 0, std::nan("")});
  odd.add_metric(Throughput{INFINITY});
  odd.add_metric(CpuUsage{20});
  std::string odd_json = odd.to_json();
  EXPECT_NE(odd_json.find("\"ratio\": null"), std::string::npos) << odd_json;
  EXPECT_NE(odd_json.find("\"metric_type\": \"throughput\",\n      \"value\": 0\n"), std::string::npos) << odd_json;
  // A whole CPU percentage keeps its decimal point in the JSON, so 20 is written as 20.0.
  EXPECT_NE(odd_json.find("\"value\": 20.0\n"), std::string::npos) << odd_json;
  // With no metrics, the list is still present and is written as empty brackets on one line.
  EXPECT_NE(ProfileResult::new_("Empty").to_json().find("\"metrics\": []\n}"), std::string::npos);
}

TEST(WorkflowsProfiling, TimestampFollowsTheOffsetTakenAtCreation) {
  struct Case {
    int64_t utc_ns;
    int offset_s;
    std::string rfc3339, table;
  };
  // The offset is added to the UTC time before formatting. 23:59:59 on 31 January plus 3600
  // seconds gives 00:59:59 on 1 February, and minus 19800 seconds gives 18:29:59 with the offset
  // -05:30. The fraction takes 3, 6 or 9 digits, as few as hold it exactly, and is dropped when
  // zero. The table form shows neither fraction nor offset.
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00+00:00", "1970-01-01 00:00:00"},
      {1'706'745'599'250'000'000, 3600, "2024-02-01T00:59:59.250+01:00", "2024-02-01 00:59:59"},
      {1'706'745'599'000'001'000, -19800, "2024-01-31T18:29:59.000001-05:30", "2024-01-31 18:29:59"},
      {1'706'745'599'123'456'789, 0, "2024-01-31T23:59:59.123456789+00:00", "2024-01-31 23:59:59"},
  };
  for (const auto& c : cases) {
    ProfileResult r{"T", {}, {}};
    // Setting both parts by hand makes the expected text independent of the clock and the zone of
    // the machine.
    r.timestamp.utc = std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(c.utc_ns));
    r.timestamp.offset = std::chrono::seconds(c.offset_s);
    EXPECT_NE(r.to_json().find("\"timestamp\": \"" + c.rfc3339 + "\""), std::string::npos) << r.to_json();
    EXPECT_NE(r.to_markdown().find("*Timestamp: " + c.table + "*"), std::string::npos) << r.to_markdown();
  }
}

TEST(WorkflowsProfiling, UnwritableProfilesDirectoryFailsAfterTheWorkload) {
  Scratch s;
  // A plain file takes the place of the directory for the results, so saving them cannot succeed.
  s.write("profiles", "a plain file");
  ProfileRun run = profile(s, {2, 0}, "test");
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().kind, kivo::workflows::WorkflowError::Kind::FileSystem);
  EXPECT_TRUE(display(run).starts_with("File system error: ")) << display(run);
  // The message about completion belongs to a successful save, so a failed one prints nothing.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(s.read("profiles"), "a plain file");
}

}  // namespace
