// Number reading and hashing shared by the type model's readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace kivo::middle::types::detail {

// Reads an unsigned decimal number: an optional leading "+", then digits only,
// fitting 64 bits. Failures carry the reason texts that constraint messages
// quote ("cannot parse integer from empty string", "invalid digit found in
// string", "number too large to fit in target type").
support::Result<uint64_t> parse_u64(std::string_view text);

// Hash feeding: the variant number, then each payload field in order; strings
// feed their bytes and an end mark, lists their length then each element.
class HashFeed {
 public:
  void feed(uint64_t v) {
    // splitmix64 step folded into the running state.
    uint64_t z = v + 0x9e3779b97f4a7c15ULL + (state_ << 6) + (state_ >> 2);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    state_ ^= z ^ (z >> 31);
  }
  void feed(std::string_view s) {
    for (unsigned char c : s) feed(static_cast<uint64_t>(c));
    feed(uint64_t{0xff});
  }
  size_t value() const { return static_cast<size_t>(state_); }

 private:
  uint64_t state_ = 0x2545f4914f6cdd1dULL;
};

}  // namespace kivo::middle::types::detail
