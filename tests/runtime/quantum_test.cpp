/*
 * Exercises the quantum simulator from single gates up to the algorithms built on it. Gates are
 * applied to a state and its amplitudes compared, or a circuit is built and its gate list compared
 * as text through gates_text. The factoring tests check Shor's algorithm against fixed numbers and
 * against a plain search over exponents. The last tests go through the free functions that hand
 * out heap objects, which the caller deletes, and check that an oversized state ends the process.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numeric>
#include <sstream>

#include "runtime/host.hpp"
#include "std/quantum/algorithms.hpp"
#include "std/quantum/hybrid.hpp"
#include "std/quantum/mod.hpp"

namespace {

using namespace kivo::stdlib::quantum;
using algorithms::GroversAlgorithm;
using algorithms::QuantumFourierTransform;
using algorithms::ShorsAlgorithm;

// The names are indexed by the numeric value of kind, so their order must match GateKind. The
// range checks below rely on the same order: RX and later carry an angle, and CNOT through SWAP
// print two qubits. A Toffoli prints its name alone.
std::string gate_text(const QuantumGate& g) {
  static const char* names[] = {"H", "X", "Y", "Z", "S", "T", "CNOT", "CZ", "SWAP", "Toffoli", "RX", "RY", "RZ"};
  std::ostringstream out;
  out << names[static_cast<int>(g.kind)];
  if (g.kind >= GateKind::RX) out << " " << g.angle;
  if (g.kind >= GateKind::CNOT && g.kind <= GateKind::SWAP) out << "(" << g.qubits[0] << "," << g.qubits[1] << ")";
  return out.str();
}

// Joins the gates in circuit order; an empty list gives an empty text.
std::string gates_text(const std::vector<QuantumGate>& gates) {
  std::string text;
  for (const QuantumGate& g : gates) text += (text.empty() ? "" : ", ") + gate_text(g);
  return text;
}

void expect_amplitudes(const QuantumState& state, std::vector<Complex> want, const char* what) {
  // A size mismatch returns from this helper before the loop can index past the shorter vector,
  // but the calling test carries on.
  ASSERT_EQ(state.amplitudes.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(state.amplitudes[i].re, want[i].re, 1e-12) << what << ", amplitude " << i;
    EXPECT_NEAR(state.amplitudes[i].im, want[i].im, 1e-12) << what << ", amplitude " << i;
  }
}

TEST(RuntimeQuantum, one_qubit_gates_table) {
  // This is 1/sqrt(2), the size of both amplitudes after one H.
  const double h = 0.7071067811865476;
  struct Case {
    const char* name;
    std::vector<QuantumGate> gates;
    std::vector<Complex> want;
  };
  // Gates run from left to right on the starting amplitudes (1, 0). In "X Y", X gives (0, 1) and Y
  // turns that into (-i, 0), written {0, -1}. The CNOT row expects a one-qubit state to come
  // through unchanged.
  const Case cases[] = {
      {"H", {QuantumGate::h()}, {{h, 0}, {h, 0}}},
      {"H H", {QuantumGate::h(), QuantumGate::h()}, {{1, 0}, {0, 0}}},
      {"X", {QuantumGate::x()}, {{0, 0}, {1, 0}}},
      {"X Y", {QuantumGate::x(), QuantumGate::y()}, {{0, -1}, {0, 0}}},
      {"X Z", {QuantumGate::x(), QuantumGate::z()}, {{0, 0}, {-1, 0}}},
      {"X S", {QuantumGate::x(), QuantumGate::s()}, {{0, 0}, {0, 1}}},
      {"X T", {QuantumGate::x(), QuantumGate::t()}, {{0, 0}, {h, 0.7071067811865475}}},
      {"RX pi", {QuantumGate::rx(M_PI)}, {{0, 0}, {0, -1}}},
      {"RY pi", {QuantumGate::ry(M_PI)}, {{0, 0}, {1, 0}}},
      {"RZ pi", {QuantumGate::rz(M_PI)}, {{0, -1}, {0, 0}}},
      {"CNOT", {QuantumGate::cnot(0, 1)}, {{1, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    QuantumState state = QuantumState::new_(1);
    for (const QuantumGate& g : c.gates) g.apply_to_state(state);
    expect_amplitudes(state, c.want, c.name);
  }
  QuantumState state = QuantumState::new_(1);
  QuantumGate::h().apply_to_state(state);
  // The table allows an error of 1e-12; this comparison allows none.
  EXPECT_EQ(state.amplitudes[0].re, 0.7071067811865476) << "H gives c exactly";
}

TEST(RuntimeQuantum, gates_leave_larger_states_unchanged) {
  for (const QuantumGate& g : {QuantumGate::x(), QuantumGate::h(), QuantumGate::cnot(0, 1), QuantumGate::swap(0, 1)}) {
    // Index 1 has qubit 0 set, so a gate that did act would show: X would move the 1 to index 0,
    // CNOT(0,1) to index 3 and SWAP(0,1) to index 2.
    QuantumState state = QuantumState::from_basis_state(2, 1);
    g.apply_to_state(state);
    expect_amplitudes(state, {{0, 0}, {1, 0}, {0, 0}, {0, 0}}, gate_text(g).c_str());
  }
  EXPECT_EQ(QuantumState::from_basis_state(2, 4).amplitudes, std::vector<Complex>(4))
      << "an index past the state leaves every amplitude 0";
}

TEST(RuntimeQuantum, measurement_collapses_and_renormalises) {
  QuantumState fresh = QuantumState::new_(3);
  EXPECT_FALSE(fresh.measure(0));
  // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(fresh.amplitudes[0], (Complex{1, 0}));
  EXPECT_FALSE(QuantumState::new_(2).measure(5)) << "a qubit past the state";

  // Index 2 is binary 10, so qubit 1 is certainly set and measuring it must leave the amplitude at
  // exactly 1.
  QuantumState one = QuantumState::from_basis_state(2, 2);
  EXPECT_TRUE(one.measure(1));
  EXPECT_EQ(one.amplitudes[2], (Complex{1, 0}));

  QuantumState mixed = QuantumState::new_(1);
  QuantumGate::h().apply_to_state(mixed);
  // Either outcome is valid, so the expected state is chosen from the one obtained. The surviving
  // amplitude must grow from 1/sqrt(2) back to 1.
  bool outcome = mixed.measure(0);
  expect_amplitudes(mixed, outcome ? std::vector<Complex>{{0, 0}, {1, 0}} : std::vector<Complex>{{1, 0}, {0, 0}},
                    "after measuring an even superposition");

  QuantumCircuit circuit = QuantumCircuit::new_(1);
  // Qubit 3 does not exist in this circuit, yet its measurement still yields an entry, which is
  // false. The results keep the order of the measure calls.
  circuit.x().measure(0).measure(3);
  ExecutionResult result = circuit.execute();
  EXPECT_EQ(result.measurements, (std::vector<bool>{true, false}));
}

TEST(RuntimeQuantum, cancel_pairs_is_one_pass) {
  using G = QuantumGate;
  struct Case {
    std::vector<QuantumGate> in;
    std::string want;
  };
  // In H X X H the inner pair goes, and the two H that then meet stay because there is no second
  // pass. S S stays since S is not its own inverse, and the CNOT pair is expected to stay as well.
  const Case cases[] = {
      {{G::h(), G::h(), G::x()}, "X"},
      {{G::x(), G::x(), G::x()}, "X"},
      {{G::h(), G::x(), G::x(), G::h()}, "H, H"},
      {{G::s(), G::s(), G::cnot(0, 1), G::cnot(0, 1)}, "S, S, CNOT(0,1), CNOT(0,1)"},
      {{G::y(), G::z(), G::z(), G::y()}, "Y, Y"},
  };
  for (const Case& c : cases) {
    QuantumCircuit circuit = QuantumCircuit::new_(2);
    circuit.gates = c.in;
    QuantumOptimizer().optimize_circuit(circuit);
    EXPECT_EQ(gates_text(circuit.gates), c.want) << "from " << gates_text(c.in);
  }
  // Neither strategy may drop even a pair that cancels.
  std::vector<QuantumGate> same{G::h(), G::h()};
  EXPECT_EQ(apply(OptimizationStrategy::Rebuild, same), same);
  EXPECT_EQ(apply(OptimizationStrategy::Clone, same), same);
}

TEST(RuntimeQuantum, shor_base_and_factor_table) {
  // A factor of 0 means that none was found.
  struct Case {
    uint64_t n, base, factor;
  };
  // For 21 with base 2 the order is 6, half of it gives 2^3 = 8, and gcd(8 + 1, 21) = 3. The base
  // for 14 is 3 because 2 divides 14.
  const Case cases[] = {{15, 2, 5},
                        {21, 2, 3},
                        {9, 2, 3},
                        {14, 3, 2},
                        {1, 0, 0},
                        {35, 2, 5},
                        {13, 2, 0},
                        // Near 2^32: primes have no factor, semiprimes of two 16-bit primes do.
                        {1000000007, 2, 0},
                        {4294967291, 2, 0},
                        {4292870399, 2, 65521},
                        {4294049777, 2, 65537},
                        {3234846615, 2, 17},  // 3·5·7·…·29
                        // Above 2^32 orders up to 2^32 are still found (1048608 here); a larger
                        // one (4294967310 for 3·4294967311) gives nothing rather than a search
                        // of hours.
                        {4295229443, 2, 65537},
                        {12884901933, 2, 0}};
  for (const Case& c : cases) {
    ShorsAlgorithm* shor = shors_algorithm_new(c.n);
    EXPECT_EQ(shor->a, c.base) << "base for " << c.n;
    EXPECT_EQ(shors_algorithm_factor(shor), c.factor) << "factor of " << c.n;
    delete shor;
  }
  // A null algorithm gives the same 0 as a number without a factor.
  EXPECT_EQ(shors_algorithm_factor(nullptr), 0u);
  EXPECT_EQ(ShorsAlgorithm::new_(0).a, UINT64_MAX) << "n - 1 wraps";
  EXPECT_EQ(ShorsAlgorithm::new_(7).build_quantum_circuit(5).gates.size(), 2u);
}

// The order search by baby and giant steps must find the smallest order,
// as trying every exponent in turn does.
TEST(RuntimeQuantum, shor_agrees_with_trying_every_exponent) {
  auto by_every_exponent = [](uint64_t n, uint64_t a) -> uint64_t {
    // Multiplies by a until the power returns to 1, so h ends as the smallest order. With n below
    // 4000 the products stay far below the 64-bit limit.
    uint64_t h = 1, power = a % n;
    while (power != 1 && h < n) power = power * a % n, ++h;
    // An odd order has no half exponent to work with.
    if (power != 1 || h % 2 != 0) return 0;
    uint64_t x = 1;
    for (uint64_t k = 0; k < h / 2; ++k) x = x * a % n;
    if (x + 1 == n) return 0;
    // The sequence decides which factor is reported: for 15 with base 2, h and x are both 4, so
    // gcd(5, 15) = 5 is returned before gcd(3, 15) = 3 is tried.
    for (uint64_t c : {x + 1, x - 1}) {
      uint64_t f = std::gcd(c, n);
      if (f > 1 && f < n) return f;
    }
    return 0;
  };
  // Even n are left out because the two methods differ there: for 14 with base 3 this search
  // reaches x = 13, which is n - 1, and gives 0, while the table above expects 2.
  for (uint64_t n = 3; n < 4000; n += 2) {
    ShorsAlgorithm shor = ShorsAlgorithm::new_(n);
    auto got = shor.factor();
    bool perfect_power = false;
    for (uint64_t r = 2; r * r <= n && !perfect_power; ++r) {
      // Walks r^2, r^3 and so on up to n; 27 is caught at r = 3 as 9, then 27.
      for (uint64_t p = r * r; p <= n; p *= r) perfect_power = perfect_power || p == n;
    }
    if (perfect_power) continue;  // answered before the order search
    EXPECT_EQ(got ? got->first : 0, by_every_exponent(n, shor.a)) << "n = " << n;
  }
}

TEST(RuntimeQuantum, grover_iterations_and_probability) {
  EXPECT_EQ((GroversAlgorithm{{3}, 4}.optimal_iterations()), 2u) << "pi / (4 pi/6) is 1.5, a half";
  // The angle is asin(sqrt(2/64)), about 0.178, and pi / (4 * 0.178) is about 4.4, which rounds to
  // 4.
  EXPECT_EQ((GroversAlgorithm{{3, 5}, 64}.optimal_iterations()), 4u);
  EXPECT_EQ((GroversAlgorithm{{}, 4}.optimal_iterations()), 0u);
  EXPECT_EQ((GroversAlgorithm{{1, 2, 3, 4}, 4}.optimal_iterations()), 1u) << "at least one";
  // One iteration triples the angle pi/6 to pi/2, whose squared sine is 1.
  EXPECT_NEAR((GroversAlgorithm{{3}, 4}.success_probability(1)), 1.0, 1e-12);
  EXPECT_EQ((GroversAlgorithm{{}, 4}.success_probability(1)), 0.0);
  QuantumCircuit circuit = GroversAlgorithm{{}, 8}.build_quantum_circuit(3);
  EXPECT_EQ(gates_text(circuit.gates), "H, H, H");
  EXPECT_EQ(circuit.measurements, (std::vector<uint64_t>{0, 1, 2}));
  GroversAlgorithm* grover = grovers_algorithm_new(16);
  // With nothing marked the search answers 0; otherwise the first marked item is expected.
  EXPECT_EQ(grovers_algorithm_search(grover), 0u);
  grover->marked_items = {7, 9};
  EXPECT_EQ(grovers_algorithm_search(grover), 7u);
  delete grover;
}

TEST(RuntimeQuantum, pauli_operators) {
  QuantumOperator z = QuantumOperator::pauli_z(1, 2);
  EXPECT_EQ(z.name, "Z1");
  std::vector<double> diagonal;
  // The sign follows bit 1 of the index, so indices 0 and 1 give 1 while 2 and 3 give -1.
  for (size_t i = 0; i < 4; ++i) diagonal.push_back(z.matrix[i][i].re);
  EXPECT_EQ(diagonal, (std::vector<double>{1, 1, -1, -1}));
  QuantumOperator x = QuantumOperator::pauli_x(0, 1);
  EXPECT_EQ(x.name, "X0");
  EXPECT_EQ(x.matrix[0][1], (Complex{1, 0}));
  EXPECT_EQ(x.matrix[0][0], (Complex{0, 0}));
  QuantumOperator y = QuantumOperator::pauli_y(0, 1);
  EXPECT_EQ(y.matrix[0][1], (Complex{0, -1}));
  EXPECT_EQ(y.matrix[1][0], (Complex{0, 1}));
}

TEST(RuntimeQuantum, complex_display) {
  struct Case {
    Complex c;
    const char* want;
  };
  // A negative imaginary part brings its own minus sign. Negative zero still gets the plus, hence
  // "+-0i", and 1e20 is written out without an exponent.
  for (Case c : {Case{{1, -2}, "1-2i"}, Case{{1, 0}, "1+0i"}, Case{{0.5, -0.0}, "0.5+-0i"},
                 Case{{0.1, 1e20}, "0.1+100000000000000000000i"}, Case{{NAN, 1}, "NaN+1i"}}) {
    EXPECT_EQ(c.c.to_string(), c.want);
  }
}

TEST(RuntimeQuantum, fourier_transform_and_ansatz_circuits) {
  QuantumFourierTransform qft{3};
  // The swaps reverse the qubit order, so with three qubits the middle one stays put. The inverse
  // below puts its swaps before the H gates.
  EXPECT_EQ(gates_text(qft.build_circuit().gates), "H, H, H, SWAP(0,2)");
  QuantumCircuit c = QuantumCircuit::new_(4);
  QuantumFourierTransform{4}.inverse(c);
  EXPECT_EQ(gates_text(c.gates), "SWAP(0,3), SWAP(1,2), H, H, H, H");

  // Two layers on two qubits have room for four angles. With three given, the second layer gets a
  // single RY and still ends in its CNOT.
  const double params[] = {0.1, 0.2, 0.3};
  QuantumCircuit ansatz = hybrid::VariationalAnsatz{2, 2}.build_circuit(params);
  EXPECT_EQ(gates_text(ansatz.gates), "H, H, RY 0.1, RY 0.2, CNOT(0,1), RY 0.3, CNOT(0,1)");
  EXPECT_EQ(ansatz.num_qubits, 2u);
}

TEST(RuntimeQuantum, eigensolver_reports_zero_energy_after_an_iteration) {
  auto solver = hybrid::VariationalQuantumEigensolver::new_(QuantumOperator::pauli_z(0, 1), 2, 2);
  auto [energy, params] = solver.optimize(0);
  // Without an iteration the energy keeps its starting value, the largest double.
  EXPECT_EQ(energy, DBL_MAX);
  EXPECT_EQ(params, std::vector<double>(4, 0.0));
  auto [after, first] = solver.optimize(3);
  EXPECT_EQ(after, 0.0);
  // Later iterations also reach energy 0, which is no improvement, so the first parameters are
  // kept even though the solver's own may have moved.
  EXPECT_EQ(first, std::vector<double>(4, 0.0)) << "the parameters of the first iteration";
  for (double p : solver.parameters) EXPECT_LE(std::fabs(p), 0.015);
}

TEST(RuntimeQuantum, c_interface_runs_a_circuit) {
  QuantumCircuit* circuit = quantum_circuit_new(1);
  quantum_circuit_h(circuit);
  // Qubit 1 is outside this circuit, but the gate is still recorded, as the gate list below shows.
  quantum_circuit_cnot(circuit, 0, 1);
  quantum_circuit_measure(circuit, 0);
  ExecutionResult* result = quantum_circuit_execute(circuit);
  ASSERT_EQ(result->measurements.size(), 1u);
  EXPECT_EQ(gates_text(circuit->gates), "H, CNOT(0,1)");
  quantum_circuit_h(nullptr);
  EXPECT_EQ(quantum_circuit_execute(nullptr), nullptr);
  // 65 mod 64 is 1, so this behaves like a one-qubit state.
  QuantumState* state = quantum_state_new(65);
  EXPECT_EQ(state->amplitudes.size(), 2u) << "2^(n mod 64) amplitudes";
  delete state;
  delete result;
  delete circuit;
}

TEST(RuntimeQuantumDeathTest, a_state_past_the_heap_ends_the_process) {
  // EXPECT_EXIT runs the call in a child process, so the test itself survives. 2^59 amplitudes of
  // 16 bytes need 2^63 bytes. Below, 127 mod 64 is 63, and the byte count no longer fits in 64
  // bits.
  EXPECT_EXIT(quantum_state_new(59), testing::ExitedWithCode(kivo::runtime::kFatalExitStatus),
              "allocation failure");
  EXPECT_EXIT(quantum_state_new(127), testing::ExitedWithCode(kivo::runtime::kFatalExitStatus),
              "allocation failure");
}

}  // namespace
