// Shor's factoring with a classical order search, Grover's iteration count
// and success probability, and the quantum Fourier transform's circuits.
#include "std/quantum/algorithms.hpp"

#include <bit>
#include <cmath>
#include <numbers>

namespace kivo::stdlib::quantum::algorithms {

namespace {

uint64_t gcd(uint64_t a, uint64_t b) {
  while (b != 0) {
    uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// base^exp mod m by squaring; products wrap before each reduction. m >= 1.
uint64_t mod_pow(uint64_t base, uint64_t exp, uint64_t m) {
  uint64_t result = 1 % m;
  base %= m;
  for (; exp != 0; exp >>= 1) {
    if (exp & 1) result = result * base % m;
    base = base * base % m;
  }
  return result;
}

// base^exp with wrapping products.
uint64_t wrapping_pow(uint64_t base, uint64_t exp) {
  uint64_t result = 1;
  while (exp-- != 0) result *= base;
  return result;
}

// The smallest h in 1 .. n with a^h = 1 (mod n), or n when there is none.
uint64_t order(uint64_t a, uint64_t n) {
  for (uint64_t h = 1; h <= n; ++h) {
    if (mod_pow(a, h, n) == 1) return h;
  }
  return n;
}

// x rounded to the nearest integer, halves away from zero; negative and NaN
// values give 0.
uint64_t round_to_count(double x) {
  double r = std::round(x);
  if (!(r > 0)) return 0;
  if (r >= 0x1p64) return UINT64_MAX;
  return static_cast<uint64_t>(r);
}

}  // namespace

ShorsAlgorithm ShorsAlgorithm::new_(uint64_t n) {
  if (n < 3) return {n, n - 1};
  for (uint64_t a = 2; a < n; ++a) {
    if (gcd(a, n) == 1) return {n, a};
  }
  return {n, n - 1};
}

std::optional<std::pair<uint64_t, uint64_t>> ShorsAlgorithm::factor() const {
  if (n % 2 == 0) return std::pair{uint64_t{2}, n / 2};
  // Perfect powers r^e for e up to floor(log2 n).
  uint64_t max_exponent = n == 0 ? 0 : static_cast<uint64_t>(std::bit_width(n) - 1);
  for (uint64_t e = 2; e <= max_exponent; ++e) {
    uint64_t r = round_to_count(std::pow(static_cast<double>(n), 1.0 / static_cast<double>(e)));
    if (r != 0 && wrapping_pow(r, e) == n) return std::pair{r, n / r};
  }
  if (n == 1) return std::nullopt;
  uint64_t h = order(a, n);
  if (h % 2 != 0) return std::nullopt;
  uint64_t x = mod_pow(a, h / 2, n);
  if (x + 1 == n) return std::nullopt;
  for (uint64_t candidate : {x + 1, x - 1}) {
    uint64_t f = gcd(candidate, n);
    if (f > 1 && f < n) return std::pair{f, n / f};
  }
  return std::nullopt;
}

QuantumCircuit ShorsAlgorithm::build_quantum_circuit(uint64_t qubits) const {
  QuantumCircuit circuit = QuantumCircuit::new_(qubits);
  for (uint64_t i = 0; i < qubits / 2; ++i) circuit.h();
  return circuit;
}

uint64_t GroversAlgorithm::optimal_iterations() const {
  if (marked_items.empty()) return 0;
  // In doubles, pi / (4 asin(1/2)) comes out as 1.4999999999999998 and an
  // exact half (1 marked among 4) would round down; the quotient is taken in
  // extended precision and rounded to a double first.
  long double theta = std::asin(std::sqrt(static_cast<long double>(marked_items.size()) /
                                          static_cast<long double>(search_space_size)));
  auto quotient = static_cast<double>(std::numbers::pi_v<long double> / (4 * theta));
  return std::max<uint64_t>(1, round_to_count(quotient));
}

double GroversAlgorithm::success_probability(uint64_t k) const {
  if (marked_items.empty()) return 0.0;
  double theta = std::asin(std::sqrt(static_cast<double>(marked_items.size()) /
                                     static_cast<double>(search_space_size)));
  double s = std::sin((2 * static_cast<double>(k) + 1) * theta);
  return s * s;
}

QuantumCircuit GroversAlgorithm::build_quantum_circuit(uint64_t qubits) const {
  QuantumCircuit circuit = QuantumCircuit::new_(qubits);
  for (uint64_t q = 0; q < qubits; ++q) circuit.h();
  for (uint64_t q = 0; q < qubits; ++q) circuit.measure(q);
  return circuit;
}

namespace {

void append_hadamards(QuantumCircuit& circuit, uint64_t n) {
  for (uint64_t q = 0; q < n; ++q) circuit.h();
}

void append_swaps(QuantumCircuit& circuit, uint64_t n) {
  for (uint64_t k = 0; k < n / 2; ++k) circuit.swap(k, n - 1 - k);
}

}  // namespace

QuantumCircuit QuantumFourierTransform::build_circuit() const {
  QuantumCircuit circuit = QuantumCircuit::new_(num_qubits);
  apply(circuit);
  return circuit;
}

void QuantumFourierTransform::apply(QuantumCircuit& circuit) const {
  append_hadamards(circuit, num_qubits);
  append_swaps(circuit, num_qubits);
}

void QuantumFourierTransform::inverse(QuantumCircuit& circuit) const {
  append_swaps(circuit, num_qubits);
  append_hadamards(circuit, num_qubits);
}

}  // namespace kivo::stdlib::quantum::algorithms
