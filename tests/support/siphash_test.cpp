/*
 * Compares siphash, with its round counts given, and the fixed siphash13 against known 64-bit
 * results for byte vectors and strings of various lengths.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/siphash.hpp"

namespace {

using kivo::support::siphash;
using kivo::support::siphash13;

// Gives the bytes 0, 1, 2 and so on, wrapping after 255.
std::vector<uint8_t> counting(std::size_t n) {
  std::vector<uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i);
  return out;
}

TEST(SipHash, MatchesKnownValues) {
  // The published SipHash-2-4 vectors use the key 00 01 .. 0f.
  const uint64_t k0 = 0x0706050403020100ULL;
  // Key bytes are taken little-endian, so byte 08 is the lowest of this half.
  const uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  struct Case {
    std::string what;
    uint64_t got;
    uint64_t expected;
  };
  // SipHash takes 8 bytes at a time: 15 bytes are one block and 7 left over, and user-42 with 0xff
  // fills one block exactly.
  const Case cases[] = {
      {"2-4, empty", siphash(k0, k1, counting(0), 2, 4), 0x726fdb47dd0e0e31ULL},
      {"2-4, 15 bytes", siphash(k0, k1, counting(15), 2, 4), 0xa129ca6149be45e5ULL},
      {"2-4, 63 bytes", siphash(k0, k1, counting(63), 2, 4), 0x958a324ceb064572ULL},
      {"1-3, abc", siphash13(0, 0, "abc"), 0xc03bc3a0042630f2ULL},
      {"1-3, 20 bytes", siphash13(0, 0, counting(20)), 0x639e355ae68c0100ULL},
      {"1-3, abc 0xff", siphash13(0, 0, std::string("abc\xff")), 0xef09e0f4895a251dULL},
      {"1-3, user-42 0xff", siphash13(0, 0, std::string("user-42\xff")), 0x78cd4ed2c0860098ULL},
  };
  for (const Case& c : cases) {
    // The width of 18 covers 0x and 16 digits, keeping leading zeros.
    EXPECT_EQ(c.got, c.expected) << c.what << ": expected " << fmt::format("{:#018x}", c.expected) << ", got "
                                 << fmt::format("{:#018x}", c.got);
  }
}

}  // namespace
