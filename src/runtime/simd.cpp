// Heap SIMD vectors for C callers, bit intrinsics and two-operand integer
// comparisons. Compiled code keeps its own vectors in registers; these serve
// code that must carry a vector across a host call.
//
// Every vector is a new general-heap block made and released with its
// family's size and alignment; lanes sit at the start in lane order. Lane
// arithmetic wraps, lane indices are unsigned (a negative one is out of
// range), and only vector_set_* and simd_store_i32x4 write into memory that
// already exists. Allocation failure ends the process.
#include <bit>
#include <cstring>

#include "runtime/host.hpp"

namespace kivo::runtime::simd {

namespace {

// Size and alignment of one family's blocks.
struct Shape {
  uint64_t size;
  size_t align;
};
constexpr Shape kSimdI32x4{64, 64};
constexpr Shape kSimdI64x2{32, 32};
constexpr Shape kSimdF32x4{16, 16};
constexpr Shape kVectorI32x4{16, 4};
constexpr Shape kVectorU64x8{64, 8};

template <class Lane>
Lane* new_vector(Shape shape) noexcept {
  void* block = allocate_block(shape.size, shape.align);
  if (block == nullptr) fatal_allocation(shape.size);
  std::memset(block, 0, shape.size);
  return static_cast<Lane*>(block);
}

void release(void* v, Shape shape) noexcept {
  if (v != nullptr) release_block(v, shape.size, shape.align);
}

// Lane-wise a op b into a new vector; null when either operand is. Lanes are
// computed as unsigned, so overflow wraps instead of being undefined.
template <class Lane, size_t N, class Op>
Lane* lanewise(const Lane* a, const Lane* b, Shape shape, Op op) noexcept {
  if (a == nullptr || b == nullptr) return nullptr;
  using U = std::make_unsigned_t<Lane>;
  Lane* r = new_vector<Lane>(shape);
  for (size_t i = 0; i < N; ++i) {
    r[i] = static_cast<Lane>(op(static_cast<U>(a[i]), static_cast<U>(b[i])));
  }
  return r;
}

constexpr auto kAdd = [](auto x, auto y) { return x + y; };
constexpr auto kSub = [](auto x, auto y) { return x - y; };
constexpr auto kMul = [](auto x, auto y) { return x * y; };

int32_t low32(int64_t v) noexcept { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

}  // namespace

extern "C" {

// ---- simd family --------------------------------------------------------------

int32_t* simd_splat_i32x4(int64_t v) noexcept {
  int32_t* r = new_vector<int32_t>(kSimdI32x4);
  for (int i = 0; i < 4; ++i) r[i] = low32(v);
  return r;
}

int64_t* simd_splat_i64x2(int64_t v) noexcept {
  int64_t* r = new_vector<int64_t>(kSimdI64x2);
  r[0] = r[1] = v;
  return r;
}

float* simd_splat_f32x4(int64_t bits) noexcept {
  float* r = new_vector<float>(kSimdF32x4);
  float lane = std::bit_cast<float>(static_cast<uint32_t>(bits));
  for (int i = 0; i < 4; ++i) r[i] = lane;
  return r;
}

int32_t* simd_load_i32x4(const void* address) noexcept {
  if (address == nullptr) return nullptr;
  int32_t* r = new_vector<int32_t>(kSimdI32x4);
  std::memcpy(r, address, 16);
  return r;
}

void simd_store_i32x4(void* destination, const int32_t* v) noexcept {
  if (destination != nullptr && v != nullptr) std::memcpy(destination, v, 16);
}

int32_t* simd_add_i32x4(const int32_t* a, const int32_t* b) noexcept {
  return lanewise<int32_t, 4>(a, b, kSimdI32x4, kAdd);
}

int32_t* simd_sub_i32x4(const int32_t* a, const int32_t* b) noexcept {
  return lanewise<int32_t, 4>(a, b, kSimdI32x4, kSub);
}

int32_t* simd_mul_i32x4(const int32_t* a, const int32_t* b) noexcept {
  return lanewise<int32_t, 4>(a, b, kSimdI32x4, kMul);
}

int64_t simd_extract_i32x4(const int32_t* v, uint64_t lane) noexcept {
  return v != nullptr && lane < 4 ? v[lane] : 0;
}

int32_t* simd_insert_i32x4(const int32_t* v, int64_t value, uint64_t lane) noexcept {
  if (v == nullptr || lane >= 4) return nullptr;
  int32_t* r = new_vector<int32_t>(kSimdI32x4);
  std::memcpy(r, v, 16);
  r[lane] = low32(value);
  return r;
}

void simd_free_i32x4(int32_t* v) noexcept { release(v, kSimdI32x4); }
void simd_free_i64x2(int64_t* v) noexcept { release(v, kSimdI64x2); }
void simd_free_f32x4(float* v) noexcept { release(v, kSimdF32x4); }

// ---- vector family ------------------------------------------------------------

int32_t* vector_make_i32x4(int64_t a, int64_t b, int64_t c, int64_t d) noexcept {
  int32_t* r = new_vector<int32_t>(kVectorI32x4);
  r[0] = low32(a);
  r[1] = low32(b);
  r[2] = low32(c);
  r[3] = low32(d);
  return r;
}

uint64_t* vector_make_u64x8(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e,
                            uint64_t f, uint64_t g, uint64_t h) noexcept {
  uint64_t* r = new_vector<uint64_t>(kVectorU64x8);
  const uint64_t lanes[8] = {a, b, c, d, e, f, g, h};
  std::memcpy(r, lanes, sizeof lanes);
  return r;
}

int32_t* vector_splat_i32x4(int64_t v) noexcept { return vector_make_i32x4(v, v, v, v); }

uint64_t* vector_splat_u64x8(uint64_t v) noexcept {
  return vector_make_u64x8(v, v, v, v, v, v, v, v);
}

int64_t vector_get_i32x4(const int32_t* v, uint64_t i) noexcept {
  return v != nullptr && i < 4 ? v[i] : 0;
}

uint64_t vector_get_u64x8(const uint64_t* v, uint64_t i) noexcept {
  return v != nullptr && i < 8 ? v[i] : 0;
}

void vector_set_i32x4(int32_t* v, uint64_t i, int64_t value) noexcept {
  if (v != nullptr && i < 4) v[i] = low32(value);
}

void vector_set_u64x8(uint64_t* v, uint64_t i, uint64_t value) noexcept {
  if (v != nullptr && i < 8) v[i] = value;
}

int32_t* vector_add_i32x4(const int32_t* a, const int32_t* b) noexcept {
  return lanewise<int32_t, 4>(a, b, kVectorI32x4, kAdd);
}

int32_t* vector_sub_i32x4(const int32_t* a, const int32_t* b) noexcept {
  return lanewise<int32_t, 4>(a, b, kVectorI32x4, kSub);
}

int32_t* vector_mul_i32x4(const int32_t* a, const int32_t* b) noexcept {
  return lanewise<int32_t, 4>(a, b, kVectorI32x4, kMul);
}

uint64_t* vector_add_u64x8(const uint64_t* a, const uint64_t* b) noexcept {
  return lanewise<uint64_t, 8>(a, b, kVectorU64x8, kAdd);
}

uint64_t* vector_sub_u64x8(const uint64_t* a, const uint64_t* b) noexcept {
  return lanewise<uint64_t, 8>(a, b, kVectorU64x8, kSub);
}

uint64_t* vector_mul_u64x8(const uint64_t* a, const uint64_t* b) noexcept {
  return lanewise<uint64_t, 8>(a, b, kVectorU64x8, kMul);
}

void vector_free_i32x4(int32_t* v) noexcept { release(v, kVectorI32x4); }
void vector_free_u64x8(uint64_t* v) noexcept { release(v, kVectorU64x8); }

// ---- bit intrinsics -------------------------------------------------------------

uint64_t intrinsic_popcnt_u64(uint64_t x) noexcept { return static_cast<uint64_t>(std::popcount(x)); }
uint64_t intrinsic_tzcnt_u64(uint64_t x) noexcept { return static_cast<uint64_t>(std::countr_zero(x)); }
uint32_t intrinsic_lzcnt_u64(uint64_t x) noexcept { return static_cast<uint32_t>(std::countl_zero(x)); }

// bsf and bsr answer 0xFFFFFFFF for 0, where the instructions leave their
// destination undefined.
uint32_t intrinsic_bsf_u64(uint64_t x) noexcept {
  return x == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(std::countr_zero(x));
}

uint32_t intrinsic_bsr_u64(uint64_t x) noexcept {
  return x == 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(63 - std::countl_zero(x));
}

uint64_t intrinsic_rotl_u64(uint64_t x, uint64_t n) noexcept { return std::rotl(x, static_cast<int>(n % 64)); }
uint64_t intrinsic_rotr_u64(uint64_t x, uint64_t n) noexcept { return std::rotr(x, static_cast<int>(n % 64)); }
uint64_t intrinsic_bswap_u64(uint64_t x) noexcept { return __builtin_bswap64(x); }

// The cache and ordering hints have nothing to do in a host that makes no
// promise about them; the four ordering names share one empty body.
void intrinsic_clflush(const void*) noexcept {}
void intrinsic_sfence() noexcept {}
void intrinsic_lfence() noexcept __attribute__((alias("intrinsic_sfence")));
void intrinsic_mfence() noexcept __attribute__((alias("intrinsic_sfence")));
void intrinsic_pause() noexcept __attribute__((alias("intrinsic_sfence")));

int64_t test_intrinsics() noexcept { return 0; }

// ---- integer comparisons: one body, two names each ------------------------------

int64_t eq(int64_t a, int64_t b) noexcept { return a == b; }
int64_t ne(int64_t a, int64_t b) noexcept { return a != b; }
int64_t lt(int64_t a, int64_t b) noexcept { return a < b; }
int64_t le(int64_t a, int64_t b) noexcept { return a <= b; }
int64_t gt(int64_t a, int64_t b) noexcept { return a > b; }
int64_t ge(int64_t a, int64_t b) noexcept { return a >= b; }
int64_t eq_i64(int64_t a, int64_t b) noexcept __attribute__((alias("eq")));
int64_t ne_i64(int64_t a, int64_t b) noexcept __attribute__((alias("ne")));
int64_t lt_i64(int64_t a, int64_t b) noexcept __attribute__((alias("lt")));
int64_t le_i64(int64_t a, int64_t b) noexcept __attribute__((alias("le")));
int64_t gt_i64(int64_t a, int64_t b) noexcept __attribute__((alias("gt")));
int64_t ge_i64(int64_t a, int64_t b) noexcept __attribute__((alias("ge")));

}  // extern "C"

}  // namespace kivo::runtime::simd
