// The demonstration module: `run_demo` prints a fixed tour of "paradigm"
// features and a numbered report built from small toy types. Three random
// draws (one quantum measurement, two meta-compiler generations) come from
// the calling thread's generator; everything else is fixed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kivo::paradigm_simple {

namespace holographic {

enum class Dimension : uint8_t { Classical, Quantum, Temporal, Spatial, Consciousness, Reality };
std::string debug_text(Dimension d);

struct HolographicType {
  std::string name;
  std::vector<Dimension> dimensions;

  // Starts in the Classical dimension.
  static HolographicType new_(std::string name);
  HolographicType with_dimension(Dimension d) &&;
  // `HolographicType { name: "QuantumInt", dimensions: [Classical] }`
  std::string debug_text() const;
};

}  // namespace holographic

namespace temporal {

// A value with its history and the values queued after it.
template <class T>
struct TemporalValue {
  T current;
  std::vector<T> past;
  std::vector<T> future;

  static TemporalValue new_(T value) { return TemporalValue{std::move(value), {}, {}}; }
  // The old current value moves to the end of `past`.
  void set(T value) {
    past.push_back(std::move(current));
    current = std::move(value);
  }
  void push_future(T value) { future.push_back(std::move(value)); }
};

}  // namespace temporal

namespace consciousness {

enum class ConsciousnessLevel : uint8_t { None, Reactive, SelfAware, Ethical, Transcendent };
std::string debug_text(ConsciousnessLevel level);

struct SelfModel {
  std::vector<std::string> identity;
  std::vector<std::string> capabilities;
  std::vector<std::pair<std::string, double>> goals;
};

struct ConsciousnessModel {
  std::string name;
  SelfModel self_model;
  ConsciousnessLevel level = ConsciousnessLevel::None;

  // With the fixed self-model: an "ai_entity" that learns and reasons.
  static ConsciousnessModel new_(std::string name, ConsciousnessLevel level);
  std::string reflect() const;
};

}  // namespace consciousness

namespace reality {

struct SpacetimeCoordinate {
  double t = 0;
  double x = 0;
  double y = 0;
  double z = 0;

  // `SpacetimeCoordinate { t: 0.0, x: 1.0, y: 2.0, z: 3.0 }`
  std::string debug_text() const;
};

struct QuantumState {
  struct Zero {};
  struct One {};
  struct Superposition {
    double alpha = 0;
    double beta = 0;
  };
  std::variant<Zero, One, Superposition> state;

  // Zero and One draw nothing; a superposition is true with probability beta².
  bool measure() const;
};

}  // namespace reality

namespace meta {

struct MetaCompiler {
  uint64_t generation = 0;
  double fitness = 0;

  // One generation on; fitness grows by a tenth of a uniform draw, capped at 1.
  void evolve();
  std::string compile(std::string_view source) const;
};

}  // namespace meta

namespace spacetime {

std::string optimize(std::string_view code);

}  // namespace spacetime

// Prints the eleven lines of the feature list.
void init();
// The numbered report; prints nothing.
std::string demonstrate_paradigms();
// `init`, then the report between two line feeds.
void run_demo();

}  // namespace kivo::paradigm_simple
