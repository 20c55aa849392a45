// Textbook algorithm builders over the simulator: Shor's factoring with a
// classical order search, Grover's search and the quantum Fourier transform.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "std/quantum/mod.hpp"

namespace kivo::stdlib::quantum::algorithms {

// Modular products are exact (128-bit) and the order search takes about
// 2·sqrt(n) products, so any n below 2^32 is factored in milliseconds; above
// 2^32 only orders up to 2^32 are searched, and a larger one gives nothing.
struct ShorsAlgorithm {
  uint64_t n = 0;
  uint64_t a = 0;  // the base

  // For n >= 3 the smallest base >= 2 coprime to n (n - 1 when none below n
  // is); for n < 3, n - 1 wrapping.
  static ShorsAlgorithm new_(uint64_t n);
  // (p, n / p) for a non-trivial factor p, or nothing.
  std::optional<std::pair<uint64_t, uint64_t>> factor() const;
  // `qubits` qubits with qubits / 2 H gates.
  QuantumCircuit build_quantum_circuit(uint64_t qubits) const;
};

struct GroversAlgorithm {
  std::vector<uint64_t> marked_items;
  uint64_t search_space_size = 0;

  // round(pi / 4 theta), at least 1; 0 with nothing marked.
  uint64_t optimal_iterations() const;
  // sin^2((2k + 1) theta); 0 with nothing marked.
  double success_probability(uint64_t k) const;
  // An H on every qubit, then a measurement of each.
  QuantumCircuit build_quantum_circuit(uint64_t qubits) const;
};

struct QuantumFourierTransform {
  uint64_t num_qubits = 0;

  QuantumCircuit build_circuit() const;
  // Appends the transform's H gates and then its swaps.
  void apply(QuantumCircuit& circuit) const;
  // Appends the swaps first, then the H gates.
  void inverse(QuantumCircuit& circuit) const;
};

}  // namespace kivo::stdlib::quantum::algorithms
