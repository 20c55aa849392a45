// The front end over generated programs of 25k, 50k and 100k lines: parsing,
// macro expansion, registration and type checking, each timed apart. Each
// stage should scale linearly (twice the input within 2.2x the time), and
// the three checking stages together should pass 200,000 lines/s at 100k
// lines. The "lines/s" counter is per stage; add the checking stages' times
// to compare with the target.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <memory>
#include <string>

#include "diagnostics/reporter.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/resolver/resolver.hpp"

namespace {

namespace ast = kivo::frontend::ast;
using kivo::middle::resolver::Resolver;

// Small functions with lets, arithmetic, `if`, `while` and calls, and a
// closure every fourth function; about 10 lines each.
std::string generated_program(int lines) {
  std::string out;
  int n = 0;
  int written = 0;
  while (written < lines) {
    out += fmt::format("fn f{}(a: i64, b: i64) -> i64 {{\n", n);
    out += "    let mut s = a + b * 2;\n";
    out += "    let mut i = 0;\n";
    out += "    while i < 10 {\n        s = s + i;\n        i = i + 1;\n    }\n";
    out += "    if s > 100 {\n        s = s - 100;\n    }\n";
    written += 10;
    if (n % 4 == 3) {
      out += "    let g = |x| x + 1;\n";
      ++written;
    }
    out += n > 0 ? fmt::format("    s + f{}(a, 1)\n}}\n", n - 1) : std::string("    s\n}\n");
    written += 2;
    ++n;
  }
  out += "fn main() -> i64 { f0(1, 2) }\n";
  return out;
}

ast::Nodes parsed(const std::string& source) {
  auto r = kivo::frontend::parser::top_level::parse_kivo(source);
  if (!r.ok()) return {};
  return std::move(r).value();
}

void set_lines(benchmark::State& state) {
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void clear_reporter() {
  kivo::diagnostics::TL_REPORTER.with([](kivo::diagnostics::DiagnosticReporter& r) { r.clear(); });
}

void BM_Parse(benchmark::State& state) {
  const std::string source = generated_program(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(parsed(source).size());
  set_lines(state);
}

void BM_ExpandMacros(benchmark::State& state) {
  const ast::Nodes items = parsed(generated_program(static_cast<int>(state.range(0))));
  Resolver resolver;
  for (auto _ : state) benchmark::DoNotOptimize(resolver.expand_macros(items).ok());
  set_lines(state);
}

void BM_Register(benchmark::State& state) {
  const ast::Nodes items = parsed(generated_program(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    auto resolver = std::make_unique<Resolver>();
    state.ResumeTiming();
    for (const ast::AstNode& item : items) resolver->register_(item);
    state.PauseTiming();
    resolver.reset();
    state.ResumeTiming();
  }
  set_lines(state);
}

void BM_Typecheck(benchmark::State& state) {
  const ast::Nodes items = parsed(generated_program(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    auto resolver = std::make_unique<Resolver>();
    for (const ast::AstNode& item : items) resolver->register_(item);
    clear_reporter();
    state.ResumeTiming();
    benchmark::DoNotOptimize(resolver->typecheck(items));
    state.PauseTiming();
    resolver.reset();
    state.ResumeTiming();
  }
  set_lines(state);
}

// Parsing runs on a thread of its own: the main thread's CPU time would leave
// it out, so every stage is timed by the wall clock.
void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_Parse)->Apply(sizes);
BENCHMARK(BM_ExpandMacros)->Apply(sizes);
BENCHMARK(BM_Register)->Apply(sizes);
BENCHMARK(BM_Typecheck)->Apply(sizes);
