// The tracked allocator: every block the runtime hands to compiled code that
// the code may give back. Needs nothing; guarantees that a resize of an
// address it never handed out does no harm, that a release of one (a second
// release, a stack or interior address) stops the program before anything is
// written, and that no caller ever sees a null block for a size above zero.
//
// A block of requested size n is n zeroed bytes behind a two-word header:
// the size, and a mark that is a constant mixed with the data address. A
// table behind a lock answered the same questions, but every string a
// program builds passed through it; the header answers them from the block
// itself. Mixing in the address means a header copied to another place, or
// left in memory the heap has handed out again at another address, is not
// taken for a live block. The live totals are atomic counters.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "runtime/host.hpp"
#include "support/sanitizers.hpp"

#if defined(KIVO_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace kivo::runtime::stdlib {

namespace {

// The largest request: n plus the header stays far from 2^63.
constexpr uint64_t kMaxRequest = (uint64_t{1} << 61) - 1;
constexpr uint64_t kTrackedMark = 0x6B69766F2D626C6BULL;
// No block lies in the first page, and every block is word-aligned, so
// such an address is refused without a read below it.
constexpr uintptr_t kLowestBlock = 4096;

struct Header {
  uint64_t size;
  uint64_t mark;
};
constexpr uint64_t kHeaderBytes = sizeof(Header);

std::atomic<uint64_t> live_blocks{0};
std::atomic<uint64_t> live_bytes{0};

// What the crash guard reports for a fault while the calling thread reads a
// header below an address it was handed: that address was never a block.
thread_local constinit const char* t_probe_fault = nullptr;

uint64_t mark_for(const void* p) noexcept { return kTrackedMark ^ reinterpret_cast<uintptr_t>(p); }

Header* header_of(const void* p) noexcept {
  return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(p)) - kHeaderBytes);
}

// The header of the live block at p, or null. Reads two words below p, which
// every caller of the tracker already lets it do.
Header* live_header(const void* p) noexcept {
  const auto address = reinterpret_cast<uintptr_t>(p);
  if (address < kLowestBlock || address % alignof(Header) != 0) return nullptr;
  Header* h = header_of(p);
#if defined(KIVO_ASAN)
  // Released or redzone memory under AddressSanitizer is no block either.
  if (__asan_region_is_poisoned(h, kHeaderBytes) != nullptr) return nullptr;
#endif
  return __atomic_load_n(&h->mark, __ATOMIC_ACQUIRE) == mark_for(p) ? h : nullptr;
}

[[noreturn]] void refuse_release() noexcept { fatal(kBadRelease); }

// Takes the block at p out of the live set: of two releases racing for one
// block, exactly one wins the mark; the other finds it gone.
// A fault in the header's read, at an address nothing is mapped below, is
// reported by the crash guard as the bad release it is.
Header* take_live(void* p) noexcept {
  t_probe_fault = kBadRelease;
  Header* h = live_header(p);
  t_probe_fault = nullptr;
  if (h == nullptr) return nullptr;
  uint64_t expected = mark_for(p);
  if (!__atomic_compare_exchange_n(&h->mark, &expected, 0, false, __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) return nullptr;
  return h;
}

void* publish(void* raw, uint64_t n) noexcept {
  auto* h = static_cast<Header*>(raw);
  void* p = h + 1;
  h->size = n;
  __atomic_store_n(&h->mark, mark_for(p), __ATOMIC_RELEASE);
  return p;
}

}  // namespace

extern "C" void* kivo_rt_std_malloc(uint64_t n) noexcept {
  if (n == 0) return nullptr;
  if (n > kMaxRequest) fatal_allocation(n);
  void* raw = std::calloc(n + kHeaderBytes, 1);
  if (raw == nullptr) fatal_allocation(n);
  live_blocks.fetch_add(1, std::memory_order_relaxed);
  live_bytes.fetch_add(n, std::memory_order_relaxed);
  return publish(raw, n);
}

extern "C" void kivo_rt_std_free(void* p) noexcept {
  if (p == nullptr) return;
  Header* h = take_live(p);
  if (h == nullptr) refuse_release();
  live_blocks.fetch_sub(1, std::memory_order_relaxed);
  live_bytes.fetch_sub(h->size, std::memory_order_relaxed);
  std::free(h);
}

extern "C" void* std_realloc(void* p, int64_t n) noexcept {
  if (n <= 0) return nullptr;
  const auto want = static_cast<uint64_t>(n);
  if (p == nullptr) return kivo_rt_std_malloc(want);
  if (want > kMaxRequest) fatal_allocation(want);
  Header* h = take_live(p);
  if (h == nullptr) {
    // An untracked p is the caller's own block of at least n bytes: copied,
    // never released.
    void* fresh = kivo_rt_std_malloc(want);
    std::memcpy(fresh, p, want);
    return fresh;
  }
  const uint64_t old = h->size;
  void* raw = std::realloc(h, want + kHeaderBytes);
  if (raw == nullptr) fatal_allocation(want);
  // Tracked blocks are zeroed: so is the part a resize adds.
  if (want > old) std::memset(static_cast<char*>(raw) + kHeaderBytes + old, 0, want - old);
  live_bytes.fetch_add(want - old, std::memory_order_relaxed);  // wraps back for a shrink
  return publish(raw, want);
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
  if (const stdlib::Header* h = stdlib::live_header(p)) return h->size;
  return std::nullopt;
}

TrackedTotals tracked_totals() noexcept {
  return {stdlib::live_blocks.load(std::memory_order_relaxed), stdlib::live_bytes.load(std::memory_order_relaxed)};
}

std::optional<uint64_t> probe_tracked_size(const void* p, const char* fault_message) noexcept {
  stdlib::t_probe_fault = fault_message;
  const std::optional<uint64_t> size = tracked_size(p);
  stdlib::t_probe_fault = nullptr;
  return size;
}

const char* probe_fault_message() noexcept { return stdlib::t_probe_fault; }

}  // namespace kivo::runtime
