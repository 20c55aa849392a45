// The variational eigensolver's skeleton: a layered ansatz and an optimiser
// that jitters its parameters. No energy is measured (every energy is 0.0).
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "std/quantum/mod.hpp"

namespace kivo::stdlib::quantum::hybrid {

struct VariationalAnsatz {
  uint64_t num_qubits = 0;
  uint64_t num_layers = 0;

  // An H per qubit; then per layer an RY per qubit taking the next unused
  // parameter (none once they run out) and CNOT(q - 1, q) for q = 1 .. n - 1.
  QuantumCircuit build_circuit(std::span<const double> parameters) const;
};

struct VariationalQuantumEigensolver {
  QuantumOperator hamiltonian;
  std::vector<double> parameters;  // qubits x layers, all 0.0 at first
  VariationalAnsatz ansatz;

  static VariationalQuantumEigensolver new_(QuantumOperator hamiltonian, uint64_t qubits, uint64_t layers);
  // (best energy, best parameters): the largest finite double and the
  // initial parameters for 0 iterations.
  std::pair<double, std::vector<double>> optimize(uint64_t iterations);
};

}  // namespace kivo::stdlib::quantum::hybrid
