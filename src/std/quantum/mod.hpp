// A small state-vector simulator: states of n qubits as 2^n complex
// amplitudes, gates, circuits with measurement and collapse, Pauli operators
// and a gate-list optimiser. Gates act only on one-qubit states: the
// simulator is a skeleton, and multi-qubit gates leave every state unchanged.
// Random draws come from the calling thread's generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kivo::stdlib::quantum {

struct Complex {
  double re = 0;
  double im = 0;

  double norm_sqr() const { return re * re + im * im; }
  // "{re}+{im}i" when im >= 0 (-0.0 included), else "{re}{im}i", each number
  // the shortest decimal that reads back exactly.
  std::string to_string() const;
  bool operator==(const Complex&) const = default;
};

// A uniform draw from [0, 1) with 53 random bits of the thread's generator.
double uniform_unit();

Complex operator+(Complex a, Complex b);
Complex operator-(Complex a, Complex b);
Complex operator*(Complex a, Complex b);
Complex operator*(Complex a, double k);

// Amplitude i holds the basis state whose bit k is qubit k.
struct QuantumState {
  std::vector<Complex> amplitudes;
  uint64_t num_qubits = 0;

  // |0...0>: amplitude 1 at index 0. The vector holds 2^(n mod 64) entries;
  // one that cannot be allocated ends the process.
  static QuantumState new_(uint64_t n);
  // 1 at `index` instead; an index past the vector leaves every amplitude 0.
  static QuantumState from_basis_state(uint64_t n, uint64_t index);

  // Measures `qubit`, collapses the state onto the outcome and renormalises.
  // A qubit at or past num_qubits reads false with no draw.
  bool measure(uint64_t qubit);
};

enum class GateKind : uint64_t { H, X, Y, Z, S, T, CNOT, CZ, SWAP, Toffoli, RX, RY, RZ };

// One-qubit gates carry no qubit index: they act on a one-qubit state.
struct QuantumGate {
  GateKind kind = GateKind::H;
  // CNOT: control, target. CZ, SWAP: the two qubits. Toffoli: both
  // controls, then the target.
  std::array<uint64_t, 3> qubits{};
  double angle = 0;  // RX, RY, RZ

  static QuantumGate h() { return {GateKind::H}; }
  static QuantumGate x() { return {GateKind::X}; }
  static QuantumGate y() { return {GateKind::Y}; }
  static QuantumGate z() { return {GateKind::Z}; }
  static QuantumGate s() { return {GateKind::S}; }
  static QuantumGate t() { return {GateKind::T}; }
  static QuantumGate cnot(uint64_t control, uint64_t target) { return {GateKind::CNOT, {control, target, 0}}; }
  static QuantumGate cz(uint64_t a, uint64_t b) { return {GateKind::CZ, {a, b, 0}}; }
  static QuantumGate swap(uint64_t a, uint64_t b) { return {GateKind::SWAP, {a, b, 0}}; }
  static QuantumGate toffoli(uint64_t c1, uint64_t c2, uint64_t target) {
    return {GateKind::Toffoli, {c1, c2, target}};
  }
  static QuantumGate rx(double theta) { return {GateKind::RX, {}, theta}; }
  static QuantumGate ry(double theta) { return {GateKind::RY, {}, theta}; }
  static QuantumGate rz(double theta) { return {GateKind::RZ, {}, theta}; }

  // Changes a state of exactly one qubit by a one-qubit gate; nothing else.
  void apply_to_state(QuantumState& state) const;
  bool operator==(const QuantumGate&) const = default;
};

struct ExecutionResult {
  QuantumState state;
  std::vector<bool> measurements;  // one per entry of the measurement list
};

struct QuantumCircuit {
  std::vector<QuantumGate> gates;
  std::vector<uint64_t> measurements;  // qubits, measured in this order
  uint64_t num_qubits = 0;

  static QuantumCircuit new_(uint64_t n) { return QuantumCircuit{{}, {}, n}; }

  QuantumCircuit& h() { return add_gate(QuantumGate::h()); }
  QuantumCircuit& x() { return add_gate(QuantumGate::x()); }
  QuantumCircuit& y() { return add_gate(QuantumGate::y()); }
  QuantumCircuit& z() { return add_gate(QuantumGate::z()); }
  QuantumCircuit& cnot(uint64_t control, uint64_t target) { return add_gate(QuantumGate::cnot(control, target)); }
  QuantumCircuit& cz(uint64_t a, uint64_t b) { return add_gate(QuantumGate::cz(a, b)); }
  QuantumCircuit& swap(uint64_t a, uint64_t b) { return add_gate(QuantumGate::swap(a, b)); }
  QuantumCircuit& toffoli(uint64_t c1, uint64_t c2, uint64_t target) {
    return add_gate(QuantumGate::toffoli(c1, c2, target));
  }
  QuantumCircuit& rx(double theta) { return add_gate(QuantumGate::rx(theta)); }
  QuantumCircuit& ry(double theta) { return add_gate(QuantumGate::ry(theta)); }
  QuantumCircuit& rz(double theta) { return add_gate(QuantumGate::rz(theta)); }
  QuantumCircuit& add_gate(QuantumGate gate) {
    gates.push_back(gate);
    return *this;
  }
  QuantumCircuit& measure(uint64_t qubit) {
    measurements.push_back(qubit);
    return *this;
  }

  // Runs the gates in order on a fresh state, then measures.
  ExecutionResult execute() const;
  // Rebuilds the gate list; the gates stay as they are.
  void optimize();
};

// A 2^n x 2^n matrix in rows.
struct QuantumOperator {
  std::vector<std::vector<Complex>> matrix;
  std::string name;
  uint64_t num_qubits = 0;

  // The Pauli operators on qubit k of n, named "X{k}", "Y{k}", "Z{k}".
  static QuantumOperator pauli_x(uint64_t k, uint64_t n);
  static QuantumOperator pauli_y(uint64_t k, uint64_t n);
  static QuantumOperator pauli_z(uint64_t k, uint64_t n);
};

enum class OptimizationStrategy : uint8_t { CancelPairs, Rebuild, Clone };

// CancelPairs drops, in one left-to-right pass, each H, X, Y or Z directly
// followed by the same gate, together with that follower; the others keep
// the list as it is.
std::vector<QuantumGate> apply(OptimizationStrategy strategy, std::vector<QuantumGate> gates);

struct QuantumOptimizer {
  std::vector<OptimizationStrategy> strategies{OptimizationStrategy::CancelPairs,
                                               OptimizationStrategy::Rebuild,
                                               OptimizationStrategy::Clone};

  void optimize_circuit(QuantumCircuit& circuit) const;
};

}  // namespace kivo::stdlib::quantum
