/*
 * Checks the demo's printed text and returned report, then the small types behind them. Output is
 * caught with capture_stdout, which separates what a function prints from what it returns. Random
 * results are handled in three ways: by a pattern that allows each possible value, by counting
 * over many runs, and by reseeding the thread's generator to see whether a draw took place.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "paradigm_simple/paradigm_simple.hpp"
#include "runtime/stdout_capture.hpp"
#include "support/rng.hpp"

namespace {

using namespace kivo::paradigm_simple;
using kivo::test::capture_stdout;

// Shared by two tests: it is the whole output of init and the opening of run_demo's output.
const std::string kInitLines =
    "[Kivo] Paradigm-shifting features initialized:\n"
    "  1. Holographic Type System\n"
    "  2. Temporal Programming\n"
    "  3. Consciousness Simulation\n"
    "  4. Reality Integration\n"
    "  5. Meta-Compilation\n"
    "  6. Universe Simulation (placeholder)\n"
    "  7. Transcendental Mathematics (placeholder)\n"
    "  8. Biological Integration (placeholder)\n"
    "  9. Spacetime Manipulation (placeholder)\n"
    " 10. Consciousness Upload (placeholder)\n";

TEST(ParadigmDemo, InitPrintsTheFeatureListOnly) { EXPECT_EQ(capture_stdout(init), kInitLines); }

TEST(ParadigmDemo, ReportIsFixedButForItsTwoDrawnValues) {
  std::string report;
  // The report is only returned; the empty capture shows that building it prints nothing.
  EXPECT_EQ(capture_stdout([&] { report = demonstrate_paradigms(); }), "");
  const std::regex shape(
      "1\\. Holographic type: HolographicType \\{ name: \"QuantumInt\", dimensions: \\[Classical, Quantum, "
      "Temporal\\] \\}\n"
      "2\\. Temporal value: current=43, past=\\[42\\], future=\\[44, 45, 46\\]\n"
      "3\\. Consciousness: Consciousness model kivo_ai reflecting at level Ethical\n"
      "4\\. Reality: coordinate=SpacetimeCoordinate \\{ t: 0\\.0, x: 1\\.0, y: 2\\.0, z: 3\\.0 \\}, quantum "
      "measurement=(true|false)\n"
      "5\\. Meta-compilation: generation=2, fitness=0\\.(5\\d|6\\d|70)\n"
      "6\\. Universe compatibility: \u2713\n"
      "7\\. Transcendental proof: \u2713\n"
      "8\\. Biological compatibility: \u2713\n"
      "9\\. Spacetime optimization: \u2713\n"
      "10\\. Consciousness upload: \\(not yet implemented\\)\n"
      "\n=== PARADIGM SHIFT ACHIEVED ===\n"
      "Kivo now supports consciousness-aware,\n"
      "reality-integrated, self-improving programming!\n");
  EXPECT_TRUE(std::regex_match(report, shape)) << report;

  // run_demo prints the feature list, a blank line and the report. The report ends in one newline,
  // so the second one at the end is added by run_demo.
  std::string printed = capture_stdout(run_demo);
  EXPECT_TRUE(printed.starts_with(kInitLines + "\n1. Holographic type: ")) << printed;
  EXPECT_TRUE(printed.ends_with("self-improving programming!\n\n")) << printed;
}

TEST(ParadigmDemo, MeasurementIsTrueAboutHalfTheTime) {
  int truths = 0;
  for (int i = 0; i < 2000; ++i) {
    truths += demonstrate_paradigms().find("quantum measurement=true") != std::string::npos;
  }
  // For an even chance, 2000 draws average 1000 with a standard deviation of about 22, so a margin
  // of 100 is roughly 4.5 deviations and a chance failure is very rare.
  EXPECT_GE(truths, 900);
  EXPECT_LE(truths, 1100);
}

TEST(ParadigmTypes, BehaveAsTheirTextsSay) {
  using holographic::Dimension;
  using holographic::HolographicType;
  // The quote and the newline must come out escaped; in the raw string, \n is a backslash and a
  // letter. Classical is present from the start, and adding Reality twice lists it twice.
  EXPECT_EQ(HolographicType::new_("a\"b\n").debug_text(), R"(HolographicType { name: "a\"b\n", dimensions: [Classical] })");
  EXPECT_EQ(HolographicType::new_("").with_dimension(Dimension::Reality).with_dimension(Dimension::Reality).debug_text(),
            R"(HolographicType { name: "", dimensions: [Classical, Reality, Reality] })");

  // Starts just below the limit, so that growth over 50 generations would pass 1.0 if it were not
  // capped.
  meta::MetaCompiler compiler{0, 0.95};
  for (uint64_t i = 1; i <= 50; ++i) {
    compiler.evolve();
    ASSERT_EQ(compiler.generation, i);
    ASSERT_LE(compiler.fitness, 1.0) << "after " << i << " generations";
  }
  // The heading line appears even for empty source, and no newline is added after the source.
  EXPECT_EQ((meta::MetaCompiler{2, 0.5}).compile(""), "// Compiled by meta-compiler generation 2\n");
  EXPECT_EQ((meta::MetaCompiler{2, 0.5}).compile("fn main() {}"),
            "// Compiled by meta-compiler generation 2\nfn main() {}");
  EXPECT_EQ(spacetime::optimize(""), "");
  EXPECT_EQ(spacetime::optimize("x\n"), "x\n");

  using reality::QuantumState;
  // All the weight is on one outcome, so the answer is certain; repeating guards against passing
  // by a lucky draw.
  for (int i = 0; i < 200; ++i) {
    EXPECT_TRUE((QuantumState{QuantumState::Superposition{0.0, 1.0}}).measure());
    EXPECT_FALSE((QuantumState{QuantumState::Superposition{1.0, 0.0}}).measure());
  }
  // Zero and One draw nothing: the thread's stream is where it was.
  kivo::support::seed_thread_rng(7);
  // Records the first value after seeding with 7. After the same seed and two measurements the
  // next value must be equal; had either one drawn, it would be a later value of the stream.
  uint64_t expected = kivo::support::thread_rng()();
  kivo::support::seed_thread_rng(7);
  EXPECT_FALSE((QuantumState{QuantumState::Zero{}}).measure());
  EXPECT_TRUE((QuantumState{QuantumState::One{}}).measure());
  EXPECT_EQ(kivo::support::thread_rng()(), expected);

  auto model = consciousness::ConsciousnessModel::new_("m", consciousness::ConsciousnessLevel::SelfAware);
  EXPECT_EQ(model.reflect(), "Consciousness model m reflecting at level SelfAware");
  // Vectors compare in order, so the sequence of the capabilities is fixed as well.
  EXPECT_EQ(model.self_model.capabilities, (std::vector<std::string>{"learning", "reasoning"}));
}

}  // namespace
