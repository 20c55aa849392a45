// The simulator's states, gates, circuits, operators and optimiser, the C
// functions that hand its objects out by address, and the quantum module's
// registry rows. Objects made for C callers are never released.
#include "std/quantum/mod.hpp"

#include <charconv>
#include <cmath>
#include <new>

#include <fmt/format.h>

#include "runtime/host.hpp"
#include "std/mod.hpp"
#include "std/quantum/algorithms.hpp"
#include "support/rng.hpp"

namespace kivo::stdlib::quantum {

namespace {

// Simulates qubit registers as dense vectors of amplitudes, where bit k of an index is the value
// of qubit k. A circuit holds lists of gates and measurements; executing it starts from basis
// state 0, applies the gates in order and then lets the measurements collapse that same state one
// after another. The Pauli matrices use the same bit numbering, and the optimiser rewrites a
// circuit's gate list before it runs. The C functions wrap these objects as heap pointers that the
// caller passes back in.
constexpr double kHalfSqrt2 = 0.7071067811865476;
const Complex kI{0, 1};
const Complex kMinusI{0, -1};

// NaN is caught first so that its sign never shows. Other values get the shortest digits that read
// back as the same double, without an exponent: 1.0 gives "1".
std::string number_text(double v) {
  if (std::isnan(v)) return "NaN";
  // Tiny values need more room than large ones: 5e-324 takes 326 characters.
  char buf[400];  // fixed notation of the largest double needs 309 digits
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, end);
}

// Shifting a 64-bit value by 64 or more is undefined, so such bits read as clear.
bool bit_set(uint64_t index, uint64_t k) { return k < 64 && ((index >> k) & 1) != 0; }

// 2^(n mod 64) amplitudes, all zero. Sizes the heap cannot hold end the
// process here, never as an exception in the caller.
std::vector<Complex> zero_amplitudes(uint64_t n) {
  uint64_t count = uint64_t{1} << (n % 64);
  // Past max_size the vector would throw length_error, which the handler below does not catch, so
  // this test has to come first.
  if (count > std::vector<Complex>().max_size()) runtime::fatal_allocation(UINT64_MAX);
  try {
    return std::vector<Complex>(count);
  } catch (const std::bad_alloc&) {
    runtime::fatal_allocation(count * sizeof(Complex));
  }
}

// Builds a dense dim x dim matrix by asking `entry` for each row i and column j. `mask` has only
// bit k set, or is 0 for k of 64 and up, and the operator's name joins axis and k, as in "X0".
QuantumOperator pauli(char axis, uint64_t k, uint64_t n, Complex (*entry)(uint64_t i, uint64_t j, uint64_t mask)) {
  uint64_t mask = k < 64 ? uint64_t{1} << k : 0;
  uint64_t dim = uint64_t{1} << (n % 64);
  // From 2^30 rows on, the dim^2 entries' bytes do not fit 64 bits.
  if (dim >= (uint64_t{1} << 30)) runtime::fatal_allocation(UINT64_MAX);
  QuantumOperator op{{}, ::fmt::format("{}{}", axis, k), n};
  try {
    op.matrix.assign(dim, std::vector<Complex>(dim));
  } catch (const std::bad_alloc&) {
    runtime::fatal_allocation(dim * dim * sizeof(Complex));
  }
  for (uint64_t i = 0; i < dim; ++i) {
    for (uint64_t j = 0; j < dim; ++j) op.matrix[i][j] = entry(i, j, mask);
  }
  return op;
}

}  // namespace

// Dropping 11 of 64 random bits leaves 53, which a double holds exactly, so the result is a
// multiple of 2^-53 in [0, 1) and never rounds up to 1.
double uniform_unit() { return static_cast<double>(support::thread_rng()() >> 11) * 0x1p-53; }

Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Complex operator*(Complex a, double k) { return {a.re * k, a.im * k}; }

std::string Complex::to_string() const {
  // -0.0 >= 0 holds, so a negative zero reads "+-0".
  return number_text(re) + (im >= 0 ? "+" : "") + number_text(im) + "i";
}

// ---- states ---------------------------------------------------------------------

QuantumState QuantumState::new_(uint64_t n) { return from_basis_state(n, 0); }

QuantumState QuantumState::from_basis_state(uint64_t n, uint64_t index) {
  QuantumState state{zero_amplitudes(n), n};
  // An index past the end leaves every amplitude zero; measuring such a state gives false and
  // skips the rescaling.
  if (index < state.amplitudes.size()) state.amplitudes[index] = {1, 0};
  return state;
}

// Draws an outcome and collapses the state to it. With amplitudes 0.6 and 0.8, p1 is 0.64; a draw
// of 0.5 gives true, the first amplitude is cleared, total is 0.64 and the scale 1.25 brings the
// second to 1. A qubit out of range changes nothing and uses no random number.
bool QuantumState::measure(uint64_t qubit) {
  if (qubit >= num_qubits) return false;
  double p1 = 0;
  for (uint64_t i = 0; i < amplitudes.size(); ++i) {
    if (bit_set(i, qubit)) p1 += amplitudes[i].norm_sqr();
  }
  // The comparison is strict and the draw can be 0, so a qubit with p1 = 0 never reads true.
  bool outcome = p1 > uniform_unit();
  double total = 0;
  for (uint64_t i = 0; i < amplitudes.size(); ++i) {
    if (bit_set(i, qubit) != outcome) amplitudes[i] = {};
    total += amplitudes[i].norm_sqr();
  }
  // An all-zero state has no length to restore, and dividing by its root would fill it with
  // non-finite values.
  if (total > 0) {
    double scale = 1 / std::sqrt(total);
    for (Complex& a : amplitudes) a = {a.re * scale, a.im * scale};
  }
  return outcome;
}

// ---- gates ----------------------------------------------------------------------

void QuantumGate::apply_to_state(QuantumState& state) const {
  // Past this test the two amplitudes read below are the whole state.
  if (state.num_qubits != 1) return;
  Complex& a0 = state.amplitudes[0];
  Complex& a1 = state.amplitudes[1];
  // a0 and a1 refer into the state, so the second assignment in a case would read an overwritten
  // value without these copies.
  const Complex x0 = a0, x1 = a1;
  // The rotations work with half the angle: RY by pi gives c = 0 and s = 1 up to rounding, which
  // takes (1, 0) to (0, 1). The other kinds ignore both values.
  double c = std::cos(angle / 2), s = std::sin(angle / 2);
  switch (kind) {
    case GateKind::H:
      a0 = (x0 + x1) * kHalfSqrt2;
      a1 = (x0 - x1) * kHalfSqrt2;
      break;
    case GateKind::X:
      a0 = x1;
      a1 = x0;
      break;
    case GateKind::Y:
      a0 = kMinusI * x1;
      a1 = kI * x0;
      break;
    case GateKind::Z: a1 = x1 * -1.0; break;
    case GateKind::S: a1 = kI * x1; break;
    // Z, S and T leave a0 alone and turn the phase of a1 by 180, 90 and 45 degrees.
    case GateKind::T: a1 = x1 * Complex{kHalfSqrt2, 0.7071067811865475}; break;
    case GateKind::RX:
      a0 = x0 * c - kI * x1 * s;
      a1 = kMinusI * x0 * s + x1 * c;
      break;
    case GateKind::RY:
      a0 = x0 * c - x1 * s;
      a1 = x0 * s + x1 * c;
      break;
    case GateKind::RZ:
      a0 = Complex{c, -s} * x0;
      a1 = Complex{c, s} * x1;
      break;
    // These kinds act on two or more qubits, so a one-qubit state stays as it is.
    case GateKind::CNOT:
    case GateKind::CZ:
    case GateKind::SWAP:
    case GateKind::Toffoli: break;
  }
}

// ---- circuits -------------------------------------------------------------------

ExecutionResult QuantumCircuit::execute() const {
  ExecutionResult result{QuantumState::new_(num_qubits), {}};
  for (const QuantumGate& gate : gates) gate.apply_to_state(result.state);
  // Measurements come after all gates, wherever they were added. Each one sees the state its
  // predecessor collapsed, and results follow the order of the list.
  for (uint64_t qubit : measurements) result.measurements.push_back(result.state.measure(qubit));
  return result;
}

void QuantumCircuit::optimize() { gates = std::vector<QuantumGate>(gates.begin(), gates.end()); }

// ---- operators and the optimiser --------------------------------------------------

QuantumOperator QuantumOperator::pauli_x(uint64_t k, uint64_t n) {
  return pauli('X', k, n, [](uint64_t i, uint64_t j, uint64_t mask) {
    // A 1 stands where row and column differ in exactly bit k; for n = 1 and k = 0 the rows are
    // (0, 1) and (1, 0).
    return i == (j ^ mask) ? Complex{1, 0} : Complex{};
  });
}

QuantumOperator QuantumOperator::pauli_y(uint64_t k, uint64_t n) {
  return pauli('Y', k, n, [](uint64_t i, uint64_t j, uint64_t mask) {
    if ((i ^ j) != mask) return Complex{};
    // The row's bit picks the sign: for n = 1 the rows are (0, -i) and (i, 0), matching the Y gate
    // above.
    return (i & mask) == 0 ? kMinusI : kI;
  });
}

QuantumOperator QuantumOperator::pauli_z(uint64_t k, uint64_t n) {
  return pauli('Z', k, n, [](uint64_t i, uint64_t j, uint64_t mask) {
    if (i != j) return Complex{};
    // For n = 2 and k = 1 the diagonal is 1, 1, -1, -1.
    return (i & mask) == 0 ? Complex{1, 0} : Complex{-1, 0};
  });
}

std::vector<QuantumGate> apply(OptimizationStrategy strategy, std::vector<QuantumGate> gates) {
  if (strategy != OptimizationStrategy::CancelPairs) return gates;
  // Depends on the declared order of GateKind: a kind placed at or before Z is treated as its own
  // inverse.
  auto self_inverse = [](GateKind k) { return k <= GateKind::Z; };
  std::vector<QuantumGate> kept;
  for (size_t i = 0; i < gates.size(); ++i) {
    // Compares neighbours in the input, not in `kept`: H H H leaves one H, while H X X H leaves H
    // H, which takes another pass to go.
    if (self_inverse(gates[i].kind) && i + 1 < gates.size() && gates[i + 1].kind == gates[i].kind) {
      ++i;
      continue;
    }
    kept.push_back(gates[i]);
  }
  return kept;
}

void QuantumOptimizer::optimize_circuit(QuantumCircuit& circuit) const {
  // Each strategy gets what the one before it left, so their order matters and listing CancelPairs
  // twice makes two passes. Measurements are untouched.
  for (OptimizationStrategy strategy : strategies) circuit.gates = apply(strategy, std::move(circuit.gates));
}

// ---- the C interface ----------------------------------------------------------------

extern "C" {

QuantumState* quantum_state_new(uint64_t n) noexcept {
  return runtime::no_throw([&] { return new QuantumState(QuantumState::new_(n)); });
}

QuantumCircuit* quantum_circuit_new(uint64_t n) noexcept {
  return runtime::no_throw([&] { return new QuantumCircuit(QuantumCircuit::new_(n)); });
}

void quantum_circuit_h(QuantumCircuit* circuit) noexcept {
  if (circuit != nullptr) runtime::no_throw([&] { circuit->h(); });
}

void quantum_circuit_cnot(QuantumCircuit* circuit, uint64_t control, uint64_t target) noexcept {
  if (circuit != nullptr) runtime::no_throw([&] { circuit->cnot(control, target); });
}

void quantum_circuit_measure(QuantumCircuit* circuit, uint64_t qubit) noexcept {
  if (circuit != nullptr) runtime::no_throw([&] { circuit->measure(qubit); });
}

// The result is a separate object, so later changes to the circuit do not reach it.
ExecutionResult* quantum_circuit_execute(const QuantumCircuit* circuit) noexcept {
  if (circuit == nullptr) return nullptr;
  return runtime::no_throw([&] { return new ExecutionResult(circuit->execute()); });
}

algorithms::ShorsAlgorithm* shors_algorithm_new(uint64_t n) noexcept {
  return runtime::no_throw([&] { return new algorithms::ShorsAlgorithm(algorithms::ShorsAlgorithm::new_(n)); });
}

// Returns one factor only; 0 can mean none because factor() never yields it first. For n = 15 the
// base is 2 with order 4, so x = 4 and gcd(5, 15) gives 5; for n = 7 the order 3 is odd and the
// answer is 0.
uint64_t shors_algorithm_factor(const algorithms::ShorsAlgorithm* shor) noexcept {
  if (shor == nullptr) return 0;
  auto factors = shor->factor();
  return factors ? factors->first : 0;
}

algorithms::GroversAlgorithm* grovers_algorithm_new(uint64_t size) noexcept {
  return runtime::no_throw([&] { return new algorithms::GroversAlgorithm{{}, size}; });
}

// Answers with the first entry of the marked list, so a marked item 0 reads the same as an empty
// list or null.
uint64_t grovers_algorithm_search(const algorithms::GroversAlgorithm* grover) noexcept {
  if (grover == nullptr || grover->marked_items.empty()) return 0;
  return grover->marked_items.front();
}

}  // extern "C"

void register_functions(StdFunctions& functions) {
  // The keys are views of string literals, so they stay valid for as long as a registry holds
  // them.
  static const NamedFunction table[] = {
      KIVO_STD_FUNCTION(quantum_state_new),
      KIVO_STD_FUNCTION(quantum_circuit_new),
      KIVO_STD_FUNCTION(quantum_circuit_h),
      KIVO_STD_FUNCTION(quantum_circuit_cnot),
      KIVO_STD_FUNCTION(quantum_circuit_measure),
      KIVO_STD_FUNCTION(quantum_circuit_execute),
      KIVO_STD_FUNCTION(shors_algorithm_new),
      KIVO_STD_FUNCTION(shors_algorithm_factor),
      KIVO_STD_FUNCTION(grovers_algorithm_new),
      KIVO_STD_FUNCTION(grovers_algorithm_search),
  };
  insert_all(functions, table);
}

void init() { announce("[Kivo] Quantum computing module initialized"); }

}  // namespace kivo::stdlib::quantum
