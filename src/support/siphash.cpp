/*
 * Absorbs the data into a keyed four-word state as little-endian 64-bit blocks, adds a closing
 * block that carries the length, then mixes further and folds the state into one word.
 */
#include "support/siphash.hpp"

#include <bit>

namespace kivo::support {

namespace {

struct State {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void compress(uint64_t m, int rounds) {
    v3 ^= m;
    for (int i = 0; i < rounds; ++i) round();
    v0 ^= m;
  }
};

// Assembled by shifts, so the hash does not depend on the machine's byte order; n may be 0 to 8,
// and 0 gives 0.
uint64_t load_le(const uint8_t* p, std::size_t n) {
  uint64_t out = 0;
  for (std::size_t i = 0; i < n; ++i) out |= uint64_t{p[i]} << (8 * i);
  return out;
}

}  // namespace

uint64_t siphash(uint64_t k0, uint64_t k1, std::span<const uint8_t> data, int c_rounds, int d_rounds) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  // With 11 bytes, whole is 8: the last block has three bytes in bits 0 to 23 and 11 in bits 56 to
  // 63.
  std::size_t whole = data.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(data.data() + i, 8), c_rounds);
  // The last block holds the leftover bytes and the length's low byte on top.
  uint64_t last = load_le(data.data() + whole, data.size() - whole) | (uint64_t{data.size() & 0xff} << 56);
  s.compress(last, c_rounds);
  s.v2 ^= 0xff;
  for (int i = 0; i < d_rounds; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace kivo::support
