// Shor's factoring with a classical order search, Grover's iteration count
// and success probability, and the quantum Fourier transform's circuits.
#include "std/quantum/algorithms.hpp"

#include <algorithm>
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

// a * b mod m in 128 bits. Below 2^32 this is the 64-bit product, which
// cannot wrap there; above, a wrapped product would make every later power
// meaningless. m >= 1.
uint64_t mul_mod(uint64_t a, uint64_t b, uint64_t m) {
  return static_cast<uint64_t>(static_cast<unsigned __int128>(a) * b % m);
}

// base^exp mod m by squaring. m >= 1.
uint64_t mod_pow(uint64_t base, uint64_t exp, uint64_t m) {
  uint64_t result = 1 % m;
  base %= m;
  for (; exp != 0; exp >>= 1) {
    if (exp & 1) result = mul_mod(result, base, m);
    base = mul_mod(base, base, m);
  }
  return result;
}

// base^exp with wrapping products.
uint64_t wrapping_pow(uint64_t base, uint64_t exp) {
  uint64_t result = 1;
  while (exp-- != 0) result *= base;
  return result;
}

// Baby steps cover exponents below kMaxStep and giant steps as many strides
// of it, so orders up to 2^32 are found: every order modulo n < 2^32.
constexpr uint64_t kMaxStep = uint64_t{1} << 16;

// The smallest h >= 1 with a^h = 1 (mod n), for a coprime to n > 1; nothing
// when it exceeds 2^32 (only possible for n above 2^32). Baby steps and giant
// steps: with m = ceil(sqrt(n)), a^(i·m) = a^j for j < m means h = i·m - j,
// and the first giant step that meets a baby step gives the smallest h
// because the baby steps are distinct once no j < m is an order. About 2·m
// products where trying every h up to n, each with its own modular power,
// took minutes near 2^32.
std::optional<uint64_t> order(uint64_t a, uint64_t n) {
  uint64_t m = 1;
  while (m < kMaxStep && m * m < n) ++m;
  std::vector<std::pair<uint64_t, uint64_t>> baby;  // (a^j, j)
  baby.reserve(m);
  uint64_t power = 1 % n;
  for (uint64_t j = 0; j < m; ++j) {
    if (j > 0 && power == 1) return j;
    baby.emplace_back(power, j);
    power = mul_mod(power, a, n);
  }
  // power is a^m now.
  std::sort(baby.begin(), baby.end());
  const uint64_t stride = power;
  uint64_t giant = stride;
  for (uint64_t i = 1; i <= m; ++i) {
    auto hit = std::lower_bound(baby.begin(), baby.end(), std::pair{giant, uint64_t{0}});
    if (hit != baby.end() && hit->first == giant) return i * m - hit->second;
    giant = mul_mod(giant, stride, n);
  }
  return std::nullopt;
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
  // A base sharing a factor with n has no order: its search would give n,
  // which is odd here.
  if (gcd(a % n, n) != 1) return std::nullopt;
  std::optional<uint64_t> h = order(a % n, n);
  if (!h || *h % 2 != 0) return std::nullopt;
  uint64_t x = mod_pow(a, *h / 2, n);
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
