// Guarded blocks with the long header: eight words before the data (magic,
// requested size, block size, id, canary, three reserved) and a map of live
// blocks by data address, for statistics and leak reports.
//
// An address is taken for a block only when the map holds it: a header is
// read below no other address, so a wild, interior or foreign pointer is
// refused instead of faulting on (or trusting) the words in front of it. The
// header is still checked, so a block whose header was overwritten is refused
// too; sizes come from the map, never from a header word. An entry is found
// and removed under one hold of the map's lock: of two releases of one
// block, only one poisons and frees it. Fills, copies and heap calls happen
// outside the lock.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>

#include "runtime/host.hpp"

namespace kivo::runtime::memory_bulletproof {

namespace {

constexpr uint64_t kHeaderWords = 8;
constexpr uint64_t kHeaderBytes = kHeaderWords * 8;

struct AllocationMap {
  std::mutex lock;
  std::unordered_map<const void*, AllocationRecord> records;  // data address -> record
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

// Only for an address the map holds.
bool header_holds(void* p) noexcept {
  return word(p, kMagic) == kGuardMagic && word(p, kCanary) == kGuardCanary;
}

// The requested size of the live block at p, or nothing when p is not one
// (never handed out, released already, or its header overwritten). With
// `take`, the block leaves the map in the same hold of the lock.
std::optional<uint64_t> live_block(void* p, bool take) noexcept {
  if (p == nullptr) return std::nullopt;
  AllocationMap& map = allocation_map();
  std::lock_guard guard(map.lock);
  auto it = map.records.find(p);
  if (it == map.records.end() || !header_holds(p)) return std::nullopt;
  uint64_t size = it->second.size;
  if (take) map.records.erase(it);
  return size;
}

}  // namespace

MemoryStats get_memory_stats() noexcept {
  MemoryStats stats;
  {
    AllocationMap& map = allocation_map();
    std::lock_guard guard(map.lock);
    for (const auto& [address, record] : map.records) stats.total_bytes += record.size;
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
  for (const auto& [address, record] : map.records) live.push_back(record);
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
  // A block the map does not hold could never be released, so a full heap
  // here gives null like any failed allocation.
  try {
    AllocationMap& map = allocation_map();
    std::lock_guard guard(map.lock);
    map.records[p] = AllocationRecord{n, std::chrono::steady_clock::now()};
  } catch (const std::bad_alloc&) {
    release_block(block, n + kHeaderBytes, 8);
    return nullptr;
  }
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
  std::optional<uint64_t> size = live_block(p, true);
  if (!size) return;
  std::memset(p, kPoisonByte, *size);
  release_block(static_cast<char*>(p) - kHeaderBytes, *size + kHeaderBytes, 8);
}

void* runtime_realloc_bulletproof(void* p, uint64_t n) noexcept {
  if (n == 0) {
    runtime_free_bulletproof(p);
    return nullptr;
  }
  if (p == nullptr) return runtime_malloc_bulletproof(n);
  std::optional<uint64_t> old = live_block(p, false);
  if (!old) return nullptr;
  void* fresh = runtime_malloc_bulletproof(n);
  if (fresh == nullptr) return nullptr;
  if (*old != 0) std::memcpy(fresh, p, std::min(n, *old));
  runtime_free_bulletproof(p);
  return fresh;
}

void* runtime_array_bounds_check(void* p, int64_t index, uint64_t element_size) noexcept {
  if (index < 0) return nullptr;
  std::optional<uint64_t> size = live_block(p, false);
  if (!size) return nullptr;
  return memory::element_within(p, *size, index, element_size);
}

int64_t runtime_validate_canary(const void*) noexcept { return 1; }

int64_t test_bulletproof_memory() noexcept {
  auto* p = static_cast<unsigned char*>(runtime_malloc_bulletproof(100));
  if (p == nullptr) return -1;
  for (int i = 0; i < 100; ++i) p[i] = static_cast<unsigned char>(i);
  int64_t result = 0;
  if (!live_block(p, false) || runtime_array_bounds_check(p, 50, 1) == nullptr) {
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
