// Guarded blocks with the short header: four words before the data (magic,
// requested size, id, canary) and an id -> size map of live blocks.
//
// Nothing here writes a short header: runtime_malloc hands out tracked blocks,
// whose own header is two words. So runtime_free, runtime_realloc and
// runtime_check_bounds ask the tracked allocator first and take its block by
// its recorded size; only a pointer the tracker does not know is read as a
// short-header block. Four words before a tracked block lie in the heap's own
// bookkeeping, which a sanitizer rightly refuses to have read.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "runtime/host.hpp"

namespace kivo::runtime::memory {

namespace {

constexpr uint64_t kHeaderWords = 4;
constexpr uint64_t kHeaderBytes = kHeaderWords * 8;

struct AllocationMap {
  std::mutex lock;
  std::unordered_map<uint64_t, uint64_t> sizes;  // id -> requested size
};

AllocationMap& allocation_map() noexcept {
  static auto* map = new AllocationMap;  // never destroyed: blocks outlive statics
  return *map;
}

uint64_t* header_of(const void* p) noexcept {
  return const_cast<uint64_t*>(static_cast<const uint64_t*>(p)) - kHeaderWords;
}

// Reads the words before any address it is given, a live block's or not:
// that is how a block is told from anything else, so the address checker
// is not asked about those reads.
__attribute__((no_sanitize("address"))) bool header_holds(const void* p) noexcept {
  if (p == nullptr) return false;
  const uint64_t* h = header_of(p);
  return h[0] == kGuardMagic && h[3] == kGuardCanary;
}

// Whether p was a live short-header block, now released.
bool release_short(void* p) noexcept {
  if (!header_holds(p)) return false;
  uint64_t* h = header_of(p);
  uint64_t size = h[1];
  {
    AllocationMap& map = allocation_map();
    std::lock_guard guard(map.lock);
    if (map.sizes.erase(h[2]) == 0) return false;  // not live: a second release
  }
  std::memset(p, kPoisonByte, size);
  if (size + kHeaderBytes < kImpossibleBlock) release_block(h, size + kHeaderBytes, 8);
  return true;
}

}  // namespace

void* element_within(void* p, uint64_t size, int64_t index, uint64_t element_size) noexcept {
  if (index < 0) return nullptr;
  uint64_t end = 0;
  // An end past 2^64 is out of range, where a wrapped one could look small.
  if (__builtin_mul_overflow(static_cast<uint64_t>(index) + 1, element_size, &end)) return nullptr;
  if (size < end) return nullptr;
  return static_cast<char*>(p) + static_cast<uint64_t>(index) * element_size;
}

std::pair<uint64_t, uint64_t> get_memory_stats() noexcept {
  AllocationMap& map = allocation_map();
  std::lock_guard guard(map.lock);
  uint64_t total = 0;
  for (const auto& [id, size] : map.sizes) total += size;
  return {total, map.sizes.size()};
}

uint64_t detect_memory_leaks() noexcept {
  AllocationMap& map = allocation_map();
  std::lock_guard guard(map.lock);
  return map.sizes.size();
}

extern "C" {

void runtime_free(void* p) noexcept {
  if (p == nullptr) return;
  if (!tracked_size(p) && release_short(p)) return;
  // A live tracked block, or anything else, which the tracked release refuses.
  stdlib::std_free(p);
}

void* runtime_realloc(void* p, uint64_t n) noexcept {
  if (n == 0) {
    runtime_free(p);
    return nullptr;
  }
  if (n > static_cast<uint64_t>(INT64_MAX)) fatal_allocation(n);
  if (p == nullptr) return stdlib::std_malloc(n);
  if (tracked_size(p)) return stdlib::std_realloc(p, static_cast<int64_t>(n));
  if (!header_holds(p)) return nullptr;
  uint64_t old = header_of(p)[1];
  void* fresh = stdlib::std_malloc(n);
  if (old != 0) std::memcpy(fresh, p, std::min(n, old));
  release_short(p);
  return fresh;
}

void* runtime_check_bounds(void* p, int64_t index, uint64_t element_size) noexcept {
  if (p == nullptr) return nullptr;
  if (auto size = tracked_size(p)) return element_within(p, *size, index, element_size);
  if (index < 0 || !header_holds(p)) return nullptr;
  return element_within(p, header_of(p)[1], index, element_size);
}

}  // extern "C"

}  // namespace kivo::runtime::memory
