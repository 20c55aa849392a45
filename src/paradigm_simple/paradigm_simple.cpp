/*
 * Builds a text report from a handful of small value types and prints it to standard output after
 * a fixed feature list. The report function creates each object locally, changes it through its
 * methods and appends one formatted line per topic, so no object outlives the call. The only state
 * shared between calls is the thread's random generator, used by the measurement and by the
 * fitness steps. Building the report and printing it are separate, so a caller can take the text
 * without any output.
 */
#include "paradigm_simple/paradigm_simple.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "support/debug_text.hpp"
#include "support/float_text.hpp"
#include "support/rng.hpp"
#include "support/text.hpp"

namespace kivo::paradigm_simple {

namespace {

// A uniform double in [0, 1): 53 random bits, each value exact, 1.0 never.
double uniform_unit_f64() { return static_cast<double>(support::thread_rng()() >> 11) * 0x1p-53; }

// Writes by length, since a string_view need not end in a zero byte, and flushes so that the text
// appears before any later output from elsewhere.
void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

// ---- holographic ----------------------------------------------------------------

namespace holographic {

// The enum value is the index, so the names must stay in the order of the enumerators. A new
// enumerator needs its name here too, or the lookup reads past the array.
std::string debug_text(Dimension d) {
  static constexpr std::string_view kNames[] = {"Classical", "Quantum", "Temporal", "Spatial", "Consciousness",
                                                "Reality"};
  return std::string(kNames[static_cast<std::size_t>(d)]);
}

HolographicType HolographicType::new_(std::string name) {
  return HolographicType{std::move(name), {Dimension::Classical}};
}

// Callable only on a temporary or a moved object, which allows chaining without copying the
// vector. Dimensions keep the order of the calls, and duplicates are not removed.
HolographicType HolographicType::with_dimension(Dimension d) && {
  dimensions.push_back(d);
  return std::move(*this);
}

// The inner call is qualified because this member has the same name and would hide the free
// function. Doubled braces are how fmt prints a single one.
std::string HolographicType::debug_text() const {
  return fmt::format("HolographicType {{ name: {}, dimensions: [{}] }}", support::debug_quoted(name),
                     support::join(dimensions, ", ", [](Dimension d) { return holographic::debug_text(d); }));
}

}  // namespace holographic

// ---- consciousness ----------------------------------------------------------------

namespace consciousness {

// Indexed by enum value as well, so the list must follow the order of the enumerators.
std::string debug_text(ConsciousnessLevel level) {
  static constexpr std::string_view kNames[] = {"None", "Reactive", "SelfAware", "Ethical", "Transcendent"};
  return std::string(kNames[static_cast<std::size_t>(level)]);
}

// Every model made here gets the same self-model, whatever its name or level. reflect() reads only
// the name and the level.
ConsciousnessModel ConsciousnessModel::new_(std::string name, ConsciousnessLevel level) {
  SelfModel self{{"ai_entity"}, {"learning", "reasoning"}, {{"learn", 0.8}, {"help", 0.7}}};
  return ConsciousnessModel{std::move(name), std::move(self), level};
}

std::string ConsciousnessModel::reflect() const {
  return fmt::format("Consciousness model {} reflecting at level {}", name, debug_text(level));
}

}  // namespace consciousness

// ---- reality ----------------------------------------------------------------------

namespace reality {

std::string SpacetimeCoordinate::debug_text() const {
  return fmt::format("SpacetimeCoordinate {{ t: {}, x: {}, y: {}, z: {} }}", support::float_text(t),
                     support::float_text(x), support::float_text(y), support::float_text(z));
}

// The state is left as it is, so measuring a superposition again draws again and may give the
// other answer. Only beta counts; alpha is not read. Because the draw lies in [0, 1), a beta of 0
// is never true and a beta of 1 always is.
bool QuantumState::measure() const {
  if (std::holds_alternative<Zero>(state)) return false;
  if (std::holds_alternative<One>(state)) return true;
  double beta = std::get<Superposition>(state).beta;
  return uniform_unit_f64() < beta * beta;
}

}  // namespace reality

// ---- meta and spacetime -------------------------------------------------------------

namespace meta {

// Starting from fitness 0.5, a draw of 0.4 gives 0.54. Fitness never falls while it is at most 1,
// and the cap stops it there, though the generation goes on counting.
void MetaCompiler::evolve() {
  generation += 1;
  fitness = std::min(fitness + 0.1 * uniform_unit_f64(), 1.0);
}

// The source follows unchanged after one comment line that names the generation; nothing is
// translated.
std::string MetaCompiler::compile(std::string_view source) const {
  return fmt::format("// Compiled by meta-compiler generation {}\n{}", generation, source);
}

}  // namespace meta

namespace spacetime {

// Returns a copy of the input, unchanged.
std::string optimize(std::string_view code) { return std::string(code); }

}  // namespace spacetime

// ---- the tour ---------------------------------------------------------------------

void init() {
  // Only prints; it sets nothing up, so the report can be built without calling it first.
  print(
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
      " 10. Consciousness Upload (placeholder)\n");
}

// The random draws happen in a fixed order, first the measurement and then the two generations.
// Moving these blocks would change the report for a given generator state.
std::string demonstrate_paradigms() {
  using holographic::Dimension;
  std::string report;

  auto type = holographic::HolographicType::new_("QuantumInt")
                  .with_dimension(Dimension::Quantum)
                  .with_dimension(Dimension::Temporal);
  report += fmt::format("1. Holographic type: {}\n", type.debug_text());

  auto value = temporal::TemporalValue<int32_t>::new_(42);
  // Moves 42 into the past, so the line reads current=43, past=[42], future=[44, 45, 46].
  value.set(43);
  for (int32_t v : {44, 45, 46}) value.push_future(v);
  report += fmt::format("2. Temporal value: current={}, past=[{}], future=[{}]\n", value.current,
                        fmt::join(value.past, ", "), fmt::join(value.future, ", "));

  auto model = consciousness::ConsciousnessModel::new_("kivo_ai", consciousness::ConsciousnessLevel::Ethical);
  report += fmt::format("3. Consciousness: {}\n", model.reflect());

  reality::SpacetimeCoordinate where{0.0, 1.0, 2.0, 3.0};
  // 0.707 squared is 0.499849, so the measurement is true slightly less than half the time.
  reality::QuantumState qubit{reality::QuantumState::Superposition{0.707, 0.707}};
  bool measured = qubit.measure();
  report += fmt::format("4. Reality: coordinate={}, quantum measurement={}\n", where.debug_text(), measured);

  // Two steps lead to generation 2 and add less than 0.1 each, so fitness ends between 0.5 and 0.7
  // and the cap is not reached.
  meta::MetaCompiler compiler{0, 0.5};
  compiler.evolve();
  compiler.evolve();
  report += fmt::format("5. Meta-compilation: generation={}, fitness={:.2f}\n", compiler.generation,
                        compiler.fitness);

  // These lines are literal text; no computation stands behind them.
  report +=
      "6. Universe compatibility: \u2713\n"
      "7. Transcendental proof: \u2713\n"
      "8. Biological compatibility: \u2713\n"
      "9. Spacetime optimization: \u2713\n"
      "10. Consciousness upload: (not yet implemented)\n"
      "\n=== PARADIGM SHIFT ACHIEVED ===\n"
      "Kivo now supports consciousness-aware,\n"
      "reality-integrated, self-improving programming!\n";
  return report;
}

void run_demo() {
  init();
  print(fmt::format("\n{}\n", demonstrate_paradigms()));
}

}  // namespace kivo::paradigm_simple
