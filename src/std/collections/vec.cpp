// Growable vectors and counting vectors.
//
// A growable vector is a tracked block: two words (capacity, length) and then
// the elements; compiled code holds the address of element 0 and must use the
// address a push returns, since growing moves the block. Needs the tracked
// allocator; guarantees that out-of-range reads give 0 and out-of-range writes
// are dropped, and that a capacity whose block size would not fit 64 bits ends
// the process instead of making an undersized block.
//
// A counting vector only counts: {unused data word, length, capacity}.
#include <cstdlib>

#include "runtime/host.hpp"

namespace kivo::stdlib::collections {

namespace {

constexpr int64_t kMinCapacity = 4;

int64_t& capacity_of(int64_t* v) noexcept { return v[-2]; }
int64_t& length_of(int64_t* v) noexcept { return v[-1]; }

int64_t* make_vector(int64_t capacity) noexcept {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(static_cast<uint64_t>(capacity), 8, &bytes) ||
      __builtin_add_overflow(bytes, 16, &bytes)) {
    runtime::fatal_allocation(UINT64_MAX);
  }
  auto* block = static_cast<int64_t*>(runtime::stdlib::std_malloc(bytes));
  block[0] = capacity;
  block[1] = 0;
  return block + 2;
}

bool in_range(int64_t* v, int64_t index) noexcept {
  return v != nullptr && index >= 0 && index < length_of(v);
}

}  // namespace

extern "C" {

int64_t* kivo_vec_new(int64_t capacity) noexcept {
  return make_vector(capacity < kMinCapacity ? kMinCapacity : capacity);
}

int64_t* kivo_vec_push(int64_t* v, int64_t value) noexcept {
  if (v == nullptr) v = make_vector(kMinCapacity);
  int64_t len = length_of(v);
  if (len >= capacity_of(v)) {
    int64_t old = capacity_of(v);
    int64_t grown = 0;
    uint64_t bytes = 0;
    if (old <= 0) {
      grown = kMinCapacity;
    } else if (__builtin_mul_overflow(old, 2, &grown)) {
      runtime::fatal_allocation(UINT64_MAX);
    }
    if (__builtin_mul_overflow(static_cast<uint64_t>(grown), 8, &bytes) ||
        __builtin_add_overflow(bytes, 16, &bytes) || bytes > INT64_MAX) {
      runtime::fatal_allocation(UINT64_MAX);
    }
    auto* block = static_cast<int64_t*>(
        runtime::stdlib::std_realloc(v - 2, static_cast<int64_t>(bytes)));
    block[0] = grown;
    v = block + 2;
  }
  v[len] = value;
  length_of(v) = len + 1;
  return v;
}

int64_t kivo_vec_get(int64_t* v, int64_t index) noexcept { return in_range(v, index) ? v[index] : 0; }

void kivo_vec_set(int64_t* v, int64_t index, int64_t value) noexcept {
  if (in_range(v, index)) v[index] = value;
}

int64_t kivo_vec_len(int64_t* v) noexcept { return v == nullptr ? 0 : length_of(v); }

int64_t kivo_vec_capacity(int64_t* v) noexcept { return v == nullptr ? 0 : capacity_of(v); }

int64_t kivo_vec_pop(int64_t* v) noexcept {
  if (v == nullptr || length_of(v) <= 0) return 0;
  return v[--length_of(v)];
}

void kivo_vec_clear(int64_t* v) noexcept {
  if (v != nullptr) length_of(v) = 0;
}

void kivo_vec_free(int64_t* v) noexcept {
  if (v != nullptr) runtime::stdlib::std_free(v - 2);
}

// ---- counting vectors -------------------------------------------------------

uint64_t* vec_new() noexcept {
  auto* r = static_cast<uint64_t*>(std::calloc(3, sizeof(uint64_t)));
  if (r == nullptr) runtime::fatal_allocation(3 * sizeof(uint64_t));
  return r;
}

void vec_push(uint64_t* r) noexcept {
  if (r == nullptr) return;
  uint64_t& len = r[1];
  uint64_t& cap = r[2];
  if (len >= cap) cap = cap == 0 ? 2 : cap * 2;
  ++len;
}

int32_t vec_get(uint64_t* r, uint64_t index) noexcept {
  return r != nullptr && index < r[1] ? 0 : -1;
}

int32_t vec_pop(uint64_t* r) noexcept {
  if (r == nullptr || r[1] == 0) return -1;
  --r[1];
  return 0;
}

uint64_t vec_len(uint64_t* r) noexcept { return r == nullptr ? 0 : r[1]; }

}  // extern "C"

}  // namespace kivo::stdlib::collections
