// SipHash, the keyed 64-bit hash, with a chosen number of compression and
// finalization rounds: SipHash-2-4 is the published function, SipHash-1-3
// the faster variant that hash tables and cache keys here use.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kivo::support {

uint64_t siphash(uint64_t k0, uint64_t k1, std::span<const uint8_t> data, int c_rounds, int d_rounds);

inline uint64_t siphash13(uint64_t k0, uint64_t k1, std::span<const uint8_t> data) {
  return siphash(k0, k1, data, 1, 3);
}

inline uint64_t siphash13(uint64_t k0, uint64_t k1, std::string_view data) {
  return siphash13(k0, k1, {reinterpret_cast<const uint8_t*>(data.data()), data.size()});
}

}  // namespace kivo::support
