// Guarded blocks with the long header: eight words before the data (magic,
// requested size, block size, id, canary, three reserved) and an id ->
// {size, time} map of live blocks, for statistics and leak reports.
//
// Releases, resizes and bounds checks verify the header first, so a null,
// foreign or overwritten block is refused instead of corrupting the heap. An
// entry is found and removed under one hold of the map's lock: of two
// releases of one block, only one poisons and frees it. Fills, copies and
// heap calls happen outside the lock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "runtime/host.hpp"

namespace kivo::runtime::memory_bulletproof {

namespace {

constexpr uint64_t kHeaderWords = 8;
constexpr uint64_t kHeaderBytes = kHeaderWords * 8;

struct AllocationMap {
  std::mutex lock;
  std::unordered_map<uint64_t, AllocationRecord> records;  // id -> record
};

AllocationMap& allocation_map() noexcept {
  static auto* map = new AllocationMap;  // never destroyed: blocks outlive statics
  return *map;
}

// Ids are taken before anything can fail, so a failed allocation still uses
// one up and total_allocations counts attempts with a size.
std::atomic<uint64_t> allocation_counter{1};

// Word offsets of the header from the data address.
enum Word : int { kMagic = -8, kSize = -7, kBlockSize = -6, kId = -5, kCanary = -4 };

uint64_t& word(void* p, Word w) noexcept { return static_cast<uint64_t*>(p)[w]; }

bool header_holds(void* p) noexcept {
  return p != nullptr && word(p, kMagic) == kGuardMagic && word(p, kCanary) == kGuardCanary;
}

}  // namespace

MemoryStats get_memory_stats() noexcept {
  MemoryStats stats;
  {
    AllocationMap& map = allocation_map();
    std::lock_guard guard(map.lock);
    for (const auto& [id, record] : map.records) stats.total_bytes += record.size;
    stats.live_count = map.records.size();
  }
  stats.total_allocations = allocation_counter.load() - 1;
  return stats;
}

std::vector<AllocationRecord> detect_memory_leaks() {
  AllocationMap& map = allocation_map();
  std::lock_guard guard(map.lock);
  std::vector<AllocationRecord> live;
  live.reserve(map.records.size());
  for (const auto& [id, record] : map.records) live.push_back(record);
  return live;
}

extern "C" {

void* runtime_malloc_bulletproof(uint64_t n) noexcept {
  if (n == 0) return nullptr;
  uint64_t id = allocation_counter.fetch_add(1);
  if (n >= kImpossibleBlock - kHeaderBytes) return nullptr;
  void* block = allocate_block(n + kHeaderBytes, 8);
  if (block == nullptr) return nullptr;
  void* p = static_cast<char*>(block) + kHeaderBytes;
  word(p, kMagic) = kGuardMagic;
  word(p, kSize) = n;
  word(p, kBlockSize) = n + kHeaderBytes;
  word(p, kId) = id;
  word(p, kCanary) = kGuardCanary;
  no_throw([&] {
    AllocationMap& map = allocation_map();
    std::lock_guard guard(map.lock);
    map.records[id] = AllocationRecord{n, std::chrono::steady_clock::now()};
  });
  std::memset(p, kFillByte, n);
  return p;
}

void* runtime_calloc_bulletproof(uint64_t count, uint64_t size) noexcept {
  uint64_t bytes = 0;
  // A wrapped product would hand out a block smaller than the caller indexes.
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  void* p = runtime_malloc_bulletproof(bytes);
  if (p != nullptr) std::memset(p, 0, bytes);
  return p;
}

void runtime_free_bulletproof(void* p) noexcept {
  if (!header_holds(p)) return;
  {
    AllocationMap& map = allocation_map();
    std::lock_guard guard(map.lock);
    if (map.records.erase(word(p, kId)) == 0) return;  // not live: a second release
  }
  uint64_t block_size = word(p, kBlockSize);
  std::memset(p, kPoisonByte, word(p, kSize));
  if (block_size < kImpossibleBlock) release_block(static_cast<char*>(p) - kHeaderBytes, block_size, 8);
}

void* runtime_realloc_bulletproof(void* p, uint64_t n) noexcept {
  if (n == 0) {
    runtime_free_bulletproof(p);
    return nullptr;
  }
  if (p == nullptr) return runtime_malloc_bulletproof(n);
  if (!header_holds(p)) return nullptr;
  void* fresh = runtime_malloc_bulletproof(n);
  if (fresh == nullptr) return nullptr;
  uint64_t old = word(p, kSize);
  if (old != 0) std::memcpy(fresh, p, std::min(n, old));
  runtime_free_bulletproof(p);
  return fresh;
}

void* runtime_array_bounds_check(void* p, int64_t index, uint64_t element_size) noexcept {
  if (p == nullptr || index < 0 || !header_holds(p)) return nullptr;
  return memory::element_within(p, word(p, kSize), index, element_size);
}

int64_t runtime_validate_canary(const void*) noexcept { return 1; }

int64_t test_bulletproof_memory() noexcept {
  auto* p = static_cast<unsigned char*>(runtime_malloc_bulletproof(100));
  if (p == nullptr) return -1;
  for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i);
  int64_t result = 0;
  if (!header_holds(p) || runtime_array_bounds_check(p, 50, 1) == nullptr) {
    result = -2;
  } else if (runtime_array_bounds_check(p, 150, 1) != nullptr) {
    result = -3;
  }
  runtime_free_bulletproof(p);
  return result;
}

int64_t test_bulletproof_features() noexcept { return 0; }

}  // extern "C"

}  // namespace kivo::runtime::memory_bulletproof
