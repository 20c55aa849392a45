// The variational ansatz and the eigensolver's parameter search.
#include "std/quantum/hybrid.hpp"

#include <limits>

namespace kivo::stdlib::quantum::hybrid {

// Turns a flat parameter list into a layered circuit, and keeps that list as state that the
// optimiser shifts at random. The ansatz reads parameters layer by layer, qubit by qubit, so their
// order is part of the contract.
QuantumCircuit VariationalAnsatz::build_circuit(std::span<const double> parameters) const {
  QuantumCircuit circuit = QuantumCircuit::new_(num_qubits);
  for (uint64_t q = 0; q < num_qubits; ++q) circuit.h();
  size_t next = 0;
  for (uint64_t layer = 0; layer < num_layers; ++layer) {
    // The index runs on across layers: with 2 qubits, 2 layers and 3 parameters, layer 0 takes two
    // and layer 1 one. The CNOTs are added regardless.
    for (uint64_t q = 0; q < num_qubits && next < parameters.size(); ++q) circuit.ry(parameters[next++]);
    for (uint64_t q = 1; q < num_qubits; ++q) circuit.cnot(q - 1, q);
  }
  return circuit;
}

VariationalQuantumEigensolver VariationalQuantumEigensolver::new_(QuantumOperator hamiltonian, uint64_t qubits,
                                                                  uint64_t layers) {
  return {std::move(hamiltonian), std::vector<double>(qubits * layers, 0.0), VariationalAnsatz{qubits, layers}};
}

std::pair<double, std::vector<double>> VariationalQuantumEigensolver::optimize(uint64_t iterations) {
  double best_energy = std::numeric_limits<double>::max();
  std::vector<double> best_parameters = parameters;
  for (uint64_t i = 0; i < iterations; ++i) {
    double energy = 0.0;  // no energy is measured yet
    if (energy < best_energy) {
      best_energy = energy;
      best_parameters = parameters;
    }
    // Each step lies in [-0.005, 0.005).
    for (double& p : parameters) p += (uniform_unit() - 0.5) * 0.01;
  }
  return {best_energy, best_parameters};
}

}  // namespace kivo::stdlib::quantum::hybrid
