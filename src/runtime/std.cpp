// The tracked allocator: every block the runtime hands to compiled code that
// the code may give back. Needs nothing; guarantees that a release or resize
// of an address it never handed out (or already released) does no harm, and
// that no caller ever sees a null block for a size above zero.
//
// A block of requested size n is 4n zeroed bytes without a header, so the
// address handed out is the heap block itself; the size lives in the table.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "runtime/host.hpp"

namespace kivo::runtime::stdlib {

namespace {

// The largest n whose 4n bytes stay within 2^63 - 4.
constexpr uint64_t kMaxRequest = (uint64_t{1} << 61) - 1;

// Address -> requested n, open addressing with linear probing. Every string
// and array a program builds passes through here, so an insert must not
// allocate a node or walk a chain. Addresses are never 0, which marks a free
// slot; a removal shifts the entries after it back, so lookups never meet
// stale slots.
class SizeTable {
 public:
  std::optional<uint64_t> find(uint64_t address) const noexcept {
    if (slots_.empty()) return std::nullopt;
    for (size_t i = home(address);; i = next(i)) {
      if (slots_[i].address == address) return slots_[i].size;
      if (slots_[i].address == 0) return std::nullopt;
    }
  }

  void put(uint64_t address, uint64_t size) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    size_t i = home(address);
    while (slots_[i].address != 0 && slots_[i].address != address) i = next(i);
    if (slots_[i].address == 0) ++count_;
    slots_[i] = {address, size};
  }

  std::optional<uint64_t> take(uint64_t address) noexcept {
    if (slots_.empty()) return std::nullopt;
    size_t i = home(address);
    while (slots_[i].address != address) {
      if (slots_[i].address == 0) return std::nullopt;
      i = next(i);
    }
    const uint64_t size = slots_[i].size;
    // Move back every entry of the run after i that may sit in the hole.
    for (size_t j = next(i);; j = next(j)) {
      if (slots_[j].address == 0) break;
      const size_t want = home(slots_[j].address);
      const bool hole_between = i <= j ? (want <= i || want > j) : (want <= i && want > j);
      if (hole_between) {
        slots_[i] = slots_[j];
        i = j;
      }
    }
    slots_[i] = {};
    --count_;
    return size;
  }

 private:
  struct Slot {
    uint64_t address = 0;
    uint64_t size = 0;
  };

  // Blocks handed out one after another lie close together, so their slots
  // do too: the table is probed where the last insert left the cache warm.
  // The high bits folded in spread page-aligned large blocks.
  size_t home(uint64_t address) const noexcept {
    return static_cast<size_t>((address >> 4) ^ (address >> 24)) & (slots_.size() - 1);
  }
  size_t next(size_t i) const noexcept { return (i + 1) & (slots_.size() - 1); }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    const size_t capacity = old.empty() ? 1024 : old.size() * 2;
    slots_.assign(capacity, Slot{});
    count_ = 0;
    for (const Slot& slot : old) {
      if (slot.address != 0) put(slot.address, slot.size);
    }
  }

  std::vector<Slot> slots_;  // a power of two long, at most half full
  size_t count_ = 0;
};

struct Tracker {
  std::mutex lock;
  SizeTable sizes;
};

Tracker& tracker() noexcept {
  static Tracker* t = new Tracker;  // never destroyed: blocks outlive statics
  return *t;
}

uint64_t key(const void* p) noexcept { return reinterpret_cast<uint64_t>(p); }

std::optional<uint64_t> forget(void* p) noexcept {
  Tracker& t = tracker();
  std::lock_guard guard(t.lock);
  return t.sizes.take(key(p));
}

}  // namespace

extern "C" void* kivo_rt_std_malloc(uint64_t n) noexcept {
  if (n == 0) return nullptr;
  if (n > kMaxRequest) fatal_allocation(n);
  void* block = std::calloc(n, 1);
  if (block == nullptr) fatal_allocation(n);
  Tracker& t = tracker();
  no_throw([&] {
    std::lock_guard guard(t.lock);
    t.sizes.put(key(block), n);
  });
  return block;
}

extern "C" void kivo_rt_std_free(void* p) noexcept {
  if (p == nullptr) return;
  if (forget(p)) std::free(p);
}

extern "C" void* std_realloc(void* p, int64_t n) noexcept {
  if (n <= 0) return nullptr;
  if (p == nullptr) return kivo_rt_std_malloc(static_cast<uint64_t>(n));
  std::optional<uint64_t> old = forget(p);
  // An unrecorded p is the caller's own block of at least n bytes.
  uint64_t copy = old ? std::min<uint64_t>(*old, static_cast<uint64_t>(n))
                      : static_cast<uint64_t>(n);
  void* fresh = kivo_rt_std_malloc(static_cast<uint64_t>(n));
  std::memcpy(fresh, p, copy);
  if (old) std::free(p);
  return fresh;
}

extern "C" void* std_calloc(uint64_t count, uint64_t size) noexcept {
  return runtime_calloc(count, size);
}

extern "C" void* runtime_malloc(uint64_t n) noexcept { return kivo_rt_std_malloc(n); }

extern "C" void* runtime_calloc(uint64_t count, uint64_t size) noexcept {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) {
    char text[120];
    std::snprintf(text, sizeof text, "allocation failure: %llu elements of %llu bytes exceed the address space",
                  static_cast<unsigned long long>(count), static_cast<unsigned long long>(size));
    fatal(text);
  }
  // Tracked blocks are zeroed already.
  return kivo_rt_std_malloc(bytes);
}

extern "C" void kivo_rt_std_print(int64_t n) noexcept {
  std::fprintf(out(), "%lld", static_cast<long long>(n));
}

}  // namespace kivo::runtime::stdlib

namespace kivo::runtime {

std::optional<uint64_t> tracked_size(const void* p) noexcept {
  if (p == nullptr) return std::nullopt;
  auto& t = stdlib::tracker();
  std::lock_guard guard(t.lock);
  return t.sizes.find(stdlib::key(p));
}

}  // namespace kivo::runtime
