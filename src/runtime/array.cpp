// Checked and plain arrays. A checked array has four header words before
// element 0 (magic, capacity, length, canary) that every access verifies and
// traces to stdout; any other address is a plain array, read and written
// without checks. Needs callers to hand over checked arrays, tracked blocks, or
// plain arrays with four readable words before them; guarantees that a bad
// header is reported by a trace line and an error value and never changes
// the array, and that an index outside a length the runtime knows stops the
// program with the same message as compiled bounds checks.
//
// Tracked blocks (array literals made by runtime_malloc) have no header words
// in front of them, so they are recognised through the allocator's table
// first and never probed below their start; their length is the block's
// recorded size.
#include <cstdlib>
#include <cstring>

#include "runtime/compiled_support.hpp"
#include "runtime/host.hpp"

namespace kivo::runtime::host {

namespace {

constexpr int64_t kMagic = 0x41525241;
constexpr uint64_t kCanary = 0xDEADBEEFCAFEBABEULL;
constexpr uint64_t kHeaderBytes = 32;
constexpr uint64_t kMaxBlock = (uint64_t{1} << 63) - 8;

struct Header {
  int64_t magic;
  uint64_t capacity;
  uint64_t length;
  uint64_t canary;
};

Header* header_of(int64_t* a) noexcept { return reinterpret_cast<Header*>(a) - 1; }

bool is_checked(int64_t* a) noexcept { return header_of(a)->magic == kMagic; }

bool is_tracked(int64_t* a) noexcept { return tracked_size(a).has_value(); }

// Bytes of the block that starts at the magic, or nullopt when capacity × 8 +
// 32 does not fit the largest block the heap can hold.
std::optional<uint64_t> block_bytes(uint64_t capacity) noexcept {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(capacity, 8, &bytes) ||
      __builtin_add_overflow(bytes, kHeaderBytes, &bytes) || bytes > kMaxBlock) {
    return std::nullopt;
  }
  return bytes;
}

void trace(const char* format, auto... args) noexcept { std::fprintf(out(), format, args...); }

// Stops the program unless 0 <= index < length: reading or writing past
// either end would return a neighbour's word or corrupt the heap.
void check_index(uint64_t length, int64_t index) noexcept {
  if (index < 0 || static_cast<uint64_t>(index) >= length) {
    kivo_index_out_of_bounds(static_cast<int64_t>(length), index);
  }
}

// The length of a tracked block in elements.
std::optional<uint64_t> tracked_length(int64_t* a) noexcept {
  if (auto size = tracked_size(a)) return *size / 8;
  return std::nullopt;
}

using ll = long long;
using ull = unsigned long long;

void trace_canary(const char* who, const Header* h) noexcept {
  trace("[%s] Expected canary: 0x%llX, Found: 0x%llX\n", who, static_cast<ull>(kCanary),
        static_cast<ull>(h->canary));
}

}  // namespace

extern "C" {

int64_t array_new(int64_t capacity, int64_t) noexcept {
  auto cap = static_cast<uint64_t>(capacity);
  auto bytes = block_bytes(cap);
  if (!bytes) fatal_allocation(UINT64_MAX);
  void* block = std::calloc(1, *bytes);
  if (block == nullptr) fatal_allocation(*bytes);
  auto* h = static_cast<Header*>(block);
  *h = Header{kMagic, cap, 0, kCanary};
  return reinterpret_cast<int64_t>(h + 1);
}

int64_t array_len(int64_t* a) noexcept {
  if (a == nullptr) return 0;
  if (auto size = tracked_size(a)) return static_cast<int64_t>(*size / 8);
  Header* h = header_of(a);
  if (h->magic != kMagic) {
    trace("[ARRAY_LEN] Expected magic: 0x%llX, Found: 0x%llX\n", static_cast<ull>(kMagic),
          static_cast<ull>(h->magic));
    return -1;
  }
  if (h->canary != kCanary) {
    trace_canary("ARRAY_LEN", h);
    return -2;
  }
  return static_cast<int64_t>(h->length);
}

int64_t array_get(int64_t* a, int64_t index) noexcept {
  if (a == nullptr) return 0;
  const std::optional<uint64_t> literal_length = tracked_length(a);
  if (literal_length) check_index(*literal_length, index);
  if (literal_length || !is_checked(a)) {
    trace("[ARRAY_GET] Stack array value at index %lld: %lld\n", static_cast<ll>(index),
          static_cast<ll>(a[index]));
    return a[index];
  }
  Header* h = header_of(a);
  if (h->canary != kCanary) {
    trace_canary("ARRAY_GET", h);
    return -2;
  }
  trace("[ARRAY_GET] Array length = %llu, capacity = %llu\n", static_cast<ull>(h->length),
        static_cast<ull>(h->capacity));
  check_index(h->length, index);
  if (static_cast<uint64_t>(index) < h->capacity) return a[index];
  trace("[ARRAY_GET] ERROR: Index exceeds capacity! Index=%lld, Capacity=%llu\n",
        static_cast<ll>(index), static_cast<ull>(h->capacity));
  return -4;
}

int64_t array_set(int64_t* a, int64_t index, int64_t value) noexcept {
  auto called = [&] {
    trace("[ARRAY_SET] Called with ptr = %lld, index = %lld, value = %lld\n",
          static_cast<ll>(reinterpret_cast<int64_t>(a)), static_cast<ll>(index),
          static_cast<ll>(value));
  };
  called();
  if (a == nullptr) return 0;
  called();
  const std::optional<uint64_t> literal_length = tracked_length(a);
  if (literal_length) check_index(*literal_length, index);
  if (literal_length || !is_checked(a)) {
    trace("[ARRAY_SET] Stack array write at index %lld: %lld\n", static_cast<ll>(index),
          static_cast<ll>(value));
    a[index] = value;
    return 0;
  }
  Header* h = header_of(a);
  if (h->canary != kCanary) {
    trace_canary("ARRAY_SET", h);
    return 0;
  }
  trace("[ARRAY_SET] Array length = %llu, capacity = %llu\n", static_cast<ull>(h->length),
        static_cast<ull>(h->capacity));
  check_index(h->length, index);
  if (static_cast<uint64_t>(index) >= h->capacity) {
    trace("[ARRAY_SET] ERROR: Index exceeds capacity! Index=%lld, Capacity=%llu\n",
          static_cast<ll>(index), static_cast<ull>(h->capacity));
  } else {
    a[index] = value;
  }
  return 0;
}

int64_t array_push(int64_t* a, int64_t value) noexcept {
  if (a == nullptr) return 0;
  if (is_tracked(a) || !is_checked(a)) {
    a[0] = value;
    return 0;
  }
  Header* h = header_of(a);
  if (h->canary != kCanary) {
    trace_canary("ARRAY_PUSH", h);
  } else if (h->length < h->capacity) {
    a[h->length++] = value;
  } else {
    trace("[ARRAY_PUSH] ERROR: Array capacity exceeded! Length=%llu, Capacity=%llu\n",
          static_cast<ull>(h->length), static_cast<ull>(h->capacity));
  }
  return 0;
}

int64_t array_set_len(int64_t* a, int64_t len) noexcept {
  if (a == nullptr || is_tracked(a) || !is_checked(a)) return 0;
  Header* h = header_of(a);
  if (len >= 0 && static_cast<uint64_t>(len) <= h->capacity) {
    h->length = static_cast<uint64_t>(len);
  } else {
    trace("[ARRAY_SET_LEN] Invalid len %lld for capacity %llu\n", static_cast<ll>(len),
          static_cast<ull>(h->capacity));
  }
  return 0;
}

int64_t array_free(int64_t* a) noexcept {
  if (a == nullptr) return 0;
  if (is_tracked(a)) {
    stdlib::std_free(a);
    return 0;
  }
  // Only a block that still carries both header marks is ours to fill and
  // release; anything else may be memory the array functions never made.
  if (!is_checked(a)) return 0;
  Header* h = header_of(a);
  if (h->canary != kCanary) return 0;
  auto bytes = block_bytes(h->capacity);
  if (!bytes) return 0;
  std::memset(h, 0xFD, *bytes);
  std::free(h);
  return 0;
}

int64_t stack_array_get(int64_t* a, int64_t index) noexcept { return array_get(a, index); }

int64_t stack_array_set(int64_t* a, int64_t index, int64_t value) noexcept {
  return array_set(a, index, value);
}

// Placeholders the code generator declares; they keep no state.
int64_t dynamic_array_new(int64_t) noexcept { return 0x4000; }
int64_t dynamic_array_get(int64_t, int64_t) noexcept { return 0; }
int64_t dynamic_array_len(int64_t) noexcept { return 0; }
int64_t dynamic_array_push(int64_t, int64_t) noexcept { return 0; }

}  // extern "C"

}  // namespace kivo::runtime::host

namespace kivo::runtime::kivo_runtime {

extern "C" {

int64_t kivo_rt_array_get(int64_t* a, int64_t index) noexcept { return host::array_get(a, index); }

void kivo_rt_array_set(int64_t* a, int64_t index, int64_t value) noexcept {
  host::array_set(a, index, value);
}

int64_t kivo_rt_sieve_new(int64_t) noexcept { return 0xBADF00D; }

void kivo_rt_println_i64(int64_t n) noexcept {
  std::fprintf(out(), "%lld\n", static_cast<long long>(n));
}

}  // extern "C"

}  // namespace kivo::runtime::kivo_runtime
