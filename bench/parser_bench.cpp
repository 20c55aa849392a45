// Parsing speed on ordinary code: about 50,000 generated lines of
// functions, calls, if/else, loops, match, structs and impls. Run by hand:
//   cmake -DKIVO_BUILD_BENCH=ON ... && ./parser_bench
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "frontend/parser/top_level.hpp"
#include "support/stack_headroom.hpp"

namespace {

// One unit is 25 lines; the source repeats it with fresh names.
std::string generate(size_t units) {
  std::string out;
  for (size_t i = 0; i < units; ++i) {
    out += fmt::format(
        "struct Point{0} {{ x: i64, y: i64 }}\n"
        "impl Point{0} {{\n"
        "    pub fn norm(&self) -> i64 {{ self.x * self.x + self.y * self.y }}\n"
        "}}\n"
        "enum Shape{0} {{ Circle(i64), Rect {{ w: i64, h: i64 }} }}\n"
        "fn work{0}(n: i64, p: &Point{0}) -> i64 {{\n"
        "    let mut total = 0;\n"
        "    for i in 0..n {{\n"
        "        if i % 3 == 0 {{\n"
        "            total += helper(i, p.norm());\n"
        "        }} else if i % 5 == 0 || i > 100 {{\n"
        "            total -= i * 2;\n"
        "        }} else {{\n"
        "            total = total + compute(i, [1, 2, 3]);\n"
        "        }}\n"
        "    }}\n"
        "    while total > 1000 {{ total = total / 2; }}\n"
        "    let kind = match total {{\n"
        "        0 => 1,\n"
        "        1..=9 => {{ total * 2 }},\n"
        "        _ => other(total),\n"
        "    }};\n"
        "    println!(\"{{}}\", kind);\n"
        "    return kind + total;\n"
        "}}\n",
        i);
  }
  return out;
}

void BM_ParseKivo(benchmark::State& state) {
  const std::string source = generate(2000);  // 50,000 lines
  const size_t lines = size_t(std::count(source.begin(), source.end(), '\n'));
  // The parse runs on a thread of its own, whose CPU time the benchmark's own
  // CPU column does not see; on a shared machine that time says more than
  // the wall clock.
  // The wall-clock rate also counts the fresh stack and dropping the tree;
  // the CPU of the drop is reported on its own.
  double parse_cpu_seconds = 0;
  double drop_cpu_seconds = 0;
  auto cpu_now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
  };
  for (auto _ : state) {
    bool whole = false;
    kivo::support::run_on_fresh_stack(
        [&] {
          double start = cpu_now();
          std::optional r(kivo::frontend::parser::top_level::parse_kivo(source));
          double parsed = cpu_now();
          parse_cpu_seconds += parsed - start;
          whole = r->ok() && r->rest().empty();
          benchmark::DoNotOptimize(*r);
          r.reset();
          drop_cpu_seconds += cpu_now() - parsed;
        },
        size_t(512) << 20);
    if (!whole) {
      state.SkipWithError("the generated source did not parse whole");
      break;
    }
  }
  state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsIterationInvariantRate);
  if (parse_cpu_seconds > 0) {
    state.counters["cpu_lines/s"] = double(lines) * double(state.iterations()) / parse_cpu_seconds;
    state.counters["drop_cpu_ms"] = drop_cpu_seconds * 1e3 / double(state.iterations());
  }
}
BENCHMARK(BM_ParseKivo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
