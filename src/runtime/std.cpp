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
#include <unordered_map>

#include "runtime/host.hpp"

namespace kivo::runtime::stdlib {

namespace {

// The largest n whose 4n bytes stay within 2^63 - 4.
constexpr uint64_t kMaxRequest = (uint64_t{1} << 61) - 1;

struct Tracker {
  std::mutex lock;
  std::unordered_map<uint64_t, uint64_t> sizes;  // address -> requested n
};

Tracker& tracker() noexcept {
  static Tracker* t = new Tracker;  // never destroyed: blocks outlive statics
  return *t;
}

uint64_t key(const void* p) noexcept { return reinterpret_cast<uint64_t>(p); }

std::optional<uint64_t> forget(void* p) noexcept {
  Tracker& t = tracker();
  std::lock_guard guard(t.lock);
  auto it = t.sizes.find(key(p));
  if (it == t.sizes.end()) return std::nullopt;
  uint64_t n = it->second;
  t.sizes.erase(it);
  return n;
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
    t.sizes[key(block)] = n;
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
  auto it = t.sizes.find(stdlib::key(p));
  if (it == t.sizes.end()) return std::nullopt;
  return it->second;
}

}  // namespace kivo::runtime
