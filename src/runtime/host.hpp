// The runtime's internal header: the services every host-function family
// shares (the fatal path, the stdout stream, host-string reading and result
// blocks, the export lists) and the C declarations of the host functions.
//
// Every host function is `extern "C"` and noexcept and talks in 64-bit
// integers and pointers only; no C++ exception ever leaves one. kivoc links the
// whole core archive with its symbols exported, so the JIT finds the functions
// by name; functions that compiled code reaches only through a JIT binding
// carry a `kivo_rt_` symbol so they never shadow the bound name, which another
// family or the C library exports.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fatal.hpp"
#include "support/fd.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::runtime {

// ---- process-wide services ------------------------------------------------

using support::fatal;
using support::kFatalExitStatus;
// The one message for an impossible size or an exhausted heap.
[[noreturn]] void fatal_allocation(uint64_t bytes) noexcept;

// The runtime's standard output: C stdio's stdout, switched to line buffering
// before its first use so lines reach a pipe as they are printed. Every
// printing host function and the driver's "Result:" line go through it.
std::FILE* out() noexcept;
// Makes stdout a stream that notes whether what it wrote last ends a line,
// for print_result_line; call before the program runs. Output written to
// file descriptor 1 by other means is not seen. Native builds only.
void watch_line_ends() noexcept;
// Prints "Result: {value}" and a newline through `out()` and flushes, on a
// line of its own: a newline goes first when the program's output (since
// watch_line_ends) ended inside a line. Native builds only.
void print_result_line(int64_t value) noexcept;

// Makes a fault in compiled code (SIGSEGV, SIGBUS, SIGILL, SIGFPE) end the
// process with one line on stderr and `kFatalExitStatus`: "Error: stack
// overflow" when the fault lies at the end of the thread's stack, the
// bad-release message when it hit while a release read a header below an
// unmapped address, "Error: the program crashed ({signal})" otherwise. Guards the calling thread.
void install_crash_guard() noexcept;
// Gives the calling thread the alternate stack the guard's handler needs
// to report an overflow of the thread's own stack.
void guard_current_thread() noexcept;

// Runs `f` and turns any escaping exception into the fatal path, for host
// functions whose bodies use allocating library code.
template <class F>
decltype(auto) no_throw(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    fatal_allocation(0);
  } catch (...) {
    fatal("internal error: exception inside a host function");
  }
}

// A general-heap block of `size` bytes aligned to `align`, or null when the
// heap has none. Released only by release_block with the same size and
// alignment.
void* allocate_block(uint64_t size, size_t align) noexcept;
void release_block(void* p, uint64_t size, size_t align) noexcept;

// ---- text -------------------------------------------------------------------

using support::append_utf8;
using support::is_valid_utf8;
using support::utf8_lossy;
// The UTF-8 of a `char` value; U+FFFD for a number that is no Unicode scalar
// value. Printing and `format!` both take a character's text from here.
std::string char_text(int64_t c);
// Number of code points of valid UTF-8 text.
size_t utf8_count(std::string_view text) noexcept;
// One value of a formatting macro with its placeholder's options: `kind` is
// a support::FormatKind, the rest a support::FormatSpec as it travels.
std::string formatted_value(int64_t value, int64_t kind, int64_t flags, int64_t width, int64_t precision);

// The process's own arguments as the kernel keeps them, read afresh at each
// call; an argument that is not UTF-8 keeps U+FFFD in place of its bad bytes.
std::vector<std::string> process_command_line();

using support::retry_on_eintr;

// The bytes of a host string up to its NUL; empty for null.
std::string_view host_bytes(const char* s) noexcept;
// A host string read as text: nullopt for null, "" for invalid UTF-8.
std::optional<std::string_view> host_text(const char* s) noexcept;
// A new tracked block holding `text` and a NUL (the host-string result form).
char* new_host_string(std::string_view text) noexcept;
// A new tracked block holding `text` and a NUL, for results the runtime
// never releases itself: the program may release them.
char* new_heap_text(std::string_view text) noexcept;

// ---- Unicode properties and case mapping (ICU) ------------------------------

bool is_valid_scalar(uint32_t cp) noexcept;
bool is_alphabetic(char32_t cp) noexcept;
bool is_numeric(char32_t cp) noexcept;  // general categories Nd, Nl, No
using support::is_white_space;
bool is_lowercase(char32_t cp) noexcept;
bool is_uppercase(char32_t cp) noexcept;
using support::to_lower;
using support::to_upper;

// ---- the tracked allocator, for the array functions and the crash guard ---

// The requested size of a live tracked block, nullopt when `p` is not one.
// Reads the two words below `p`.
std::optional<uint64_t> tracked_size(const void* p) noexcept;
// The tracked blocks live now and the sum of their requested sizes.
struct TrackedTotals {
  uint64_t live_blocks = 0;
  uint64_t live_bytes = 0;
};
TrackedTotals tracked_totals() noexcept;
// tracked_size for an address a program handed over, which may lie where
// nothing is mapped: a fault while its header is read stops the program
// with `fault_message`, as an address that is no block does.
std::optional<uint64_t> probe_tracked_size(const void* p, const char* fault_message) noexcept;
// The message of the header read in progress on this thread (a release, a
// probe), or null: a fault in that read means the address was never a block.
const char* probe_fault_message() noexcept;
// The message of a release of anything but a live tracked block. It names no
// address, so a program's refusal reads the same on every run and target.
inline constexpr const char* kBadRelease =
    "invalid release: the address is not a live block (released already, never allocated, or inside a block)";

// ---- export lists -----------------------------------------------------------

// One exported host symbol: its C name and its address. The lists feed the
// export check, the JIT's bindings and the runtime object for linked programs.
struct HostSymbol {
  std::string_view name;
  void* address;
  // The C types, result first, one letter each (runtime/c_signature.hpp).
  // Compiled code declares the function with these types in every target
  // and converts its 64-bit values to and from them at each call.
  std::string_view signature = {};
};
struct HostFamily {
  std::string_view name;
  std::span<const HostSymbol> symbols;
};
// Every family of host functions, in a fixed order.
std::span<const HostFamily> host_families() noexcept;
// The address of an exported host symbol, or null.
void* find_host_symbol(std::string_view name) noexcept;

}  // namespace kivo::runtime

// ---- the host functions ------------------------------------------------------
// Pointer-valued arguments are written as pointers where they always are one;
// compiled code passes them as 64-bit integers, which the C calling convention
// treats alike.

namespace kivo::runtime::stdlib {
extern "C" {
// Tracked allocator. Bound by the JIT as "free"; listed as "malloc"/"free".
// malloc(0) gives null, which free takes as a no-op; free of anything else
// that is not a live block stops the program.
void* kivo_rt_std_malloc(uint64_t n) noexcept;
void kivo_rt_std_free(void* p) noexcept;
void* std_realloc(void* p, int64_t n) noexcept;
void* std_calloc(uint64_t count, uint64_t size) noexcept;
void* runtime_malloc(uint64_t n) noexcept;
void* runtime_calloc(uint64_t count, uint64_t size) noexcept;
// Prints a signed decimal without newline; bound as "kivo_print_i64".
void kivo_rt_std_print(int64_t n) noexcept;
}
inline void* std_malloc(uint64_t n) noexcept { return kivo_rt_std_malloc(n); }
inline void std_free(void* p) noexcept { kivo_rt_std_free(p); }
}  // namespace kivo::runtime::stdlib

namespace kivo::runtime::host {
extern "C" {
// Checked and plain arrays.
int64_t array_new(int64_t capacity, int64_t unused) noexcept;
int64_t array_len(int64_t* a) noexcept;
int64_t array_get(int64_t* a, int64_t index) noexcept;
int64_t array_set(int64_t* a, int64_t index, int64_t value) noexcept;
int64_t array_push(int64_t* a, int64_t value) noexcept;
int64_t array_set_len(int64_t* a, int64_t len) noexcept;
int64_t array_free(int64_t* a) noexcept;
int64_t stack_array_get(int64_t* a, int64_t index) noexcept;
int64_t stack_array_set(int64_t* a, int64_t index, int64_t value) noexcept;
int64_t dynamic_array_new(int64_t unused) noexcept;
int64_t dynamic_array_get(int64_t unused, int64_t unused2) noexcept;
int64_t dynamic_array_len(int64_t unused) noexcept;
int64_t dynamic_array_push(int64_t unused, int64_t unused2) noexcept;

// Option and result cells.
void* option_make_some(int64_t value) noexcept;
void* option_make_none() noexcept;
int64_t option_is_some(const void* cell) noexcept;
int64_t option_get_data(const void* cell) noexcept;
void option_free(void* cell) noexcept;
void* host_result_make_ok(int64_t value) noexcept;
void* host_result_make_err(int64_t value) noexcept;
int64_t host_result_is_ok(const void* cell) noexcept;
int64_t host_result_get_data(const void* cell) noexcept;
void host_result_free(void* cell) noexcept;
// `a op b` of integers of a width (support/int_op.hpp): as an option,
// none when it does not fit; saturated at the width's limits; wrapped
// around (`+`, `-` and `*` only); 1 when it does not fit, else 0; and
// `a.abs_diff(b)`, an unsigned integer of the width.
void* kivo_int_checked(int64_t op, int64_t a, int64_t b, int64_t width) noexcept;
int64_t kivo_int_saturating(int64_t op, int64_t a, int64_t b, int64_t width) noexcept;
int64_t kivo_int_wrapping(int64_t op, int64_t a, int64_t b, int64_t width) noexcept;
int64_t kivo_int_overflows(int64_t op, int64_t a, int64_t b, int64_t width) noexcept;
int64_t kivo_int_abs_diff(int64_t a, int64_t b, int64_t width) noexcept;
// A bit method (support::IntBits) of `x` at the width; `n` is a rotation's count.
int64_t kivo_int_bits(int64_t op, int64_t x, int64_t n, int64_t width) noexcept;

// Atomic cells.
void* atomic_bool_new(int64_t v) noexcept;
int64_t atomic_bool_load(void* cell) noexcept;
void atomic_bool_store(void* cell, int64_t v) noexcept;
int64_t atomic_bool_swap(void* cell, int64_t v) noexcept;
int64_t atomic_bool_cas(void* cell, int64_t expected, int64_t desired) noexcept;
void* atomic_i32_new(int64_t v) noexcept;
int64_t atomic_i32_load(void* cell) noexcept;
void atomic_i32_store(void* cell, int64_t v) noexcept;
void* atomic_i64_new(int64_t v) noexcept;
int64_t atomic_i64_load(void* cell) noexcept;
void atomic_i64_store(void* cell, int64_t v) noexcept;
int64_t atomic_i64_swap(void* cell, int64_t v) noexcept;
int64_t atomic_i64_cas(void* cell, int64_t expected, int64_t desired) noexcept;
int64_t atomic_i64_fetch_add(void* cell, int64_t v) noexcept;
int64_t atomic_i64_fetch_sub(void* cell, int64_t v) noexcept;
int64_t atomic_i64_fetch_and(void* cell, int64_t v) noexcept;
int64_t atomic_i64_fetch_or(void* cell, int64_t v) noexcept;
int64_t atomic_i64_fetch_xor(void* cell, int64_t v) noexcept;

// Future states: tracked blocks of words, word 0 the poll function (0 when
// complete), word 1 the result.
int64_t* future_poll_alloc(int64_t words) noexcept;
int64_t* future_ready(int64_t value) noexcept;
int64_t future_poll(int64_t* state) noexcept;
int64_t future_result(int64_t* state) noexcept;
int64_t future_state_get(int64_t* state, int64_t i) noexcept;
void future_state_set(int64_t* state, int64_t i, int64_t v) noexcept;
void future_poll_free(int64_t* state) noexcept;

// Host strings: results are tracked blocks released with host_free.
int64_t host_str_len(const char* s) noexcept;
char* host_str_concat(const char* a, const char* b) noexcept;
int64_t* kivo_str_chars(const char* s) noexcept;
char* kivo_str_slice(const char* s, int64_t start, int64_t end) noexcept;
// Appends to the text a `String` variable holds and gives the text it holds
// then: in place when `s` is a text grown by these and not yet shared,
// else in a new one, leaving `s` as it was (runtime/text.cpp).
char* kivo_str_append(char* s, const char* piece) noexcept;
char* kivo_str_append_char(char* s, int64_t c) noexcept;
// `s` may be held elsewhere from now on: it is no longer grown in place.
void kivo_str_share(const char* s) noexcept;
// `String::from_utf8(bytes)`: why the bytes (a vector of `u8` cells) are not
// UTF-8, in Rust's words, or null when they are.
char* kivo_bytes_utf8_error(const int64_t* cells) noexcept;
// The bytes as text, each ill-formed sequence read as U+FFFD.
char* kivo_bytes_to_str(const int64_t* cells) noexcept;
int64_t* kivo_str_split(const char* s, const char* sep) noexcept;
int64_t* kivo_str_splitn(const char* s, const char* sep, int64_t limit, int64_t from_end) noexcept;
int64_t* kivo_str_split_whitespace(const char* s) noexcept;
int64_t* kivo_str_lines(const char* s) noexcept;
int64_t kivo_str_is_i64(const char* s) noexcept;
int64_t kivo_str_to_i64(const char* s) noexcept;
int64_t kivo_str_is_u64(const char* s) noexcept;
int64_t kivo_str_is_f64(const char* s) noexcept;
double kivo_str_to_f64(const char* s) noexcept;
char* kivo_str_parse_error(const char* s, int64_t kind) noexcept;
char* kivo_str_from_parts(int64_t* parts, int64_t chars) noexcept;
void kivo_sort_cells(int64_t* cells, int64_t n, int64_t kind) noexcept;
void kivo_reverse_cells(int64_t* cells, int64_t n) noexcept;
int64_t kivo_cells_contain(int64_t* cells, int64_t n, int64_t value, int64_t kind) noexcept;
int64_t host_str_compare(const char* a, const char* b) noexcept;
char* host_str_to_lowercase(const char* s) noexcept;
char* host_str_to_uppercase(const char* s) noexcept;
char* host_str_to_ascii_lowercase(const char* s) noexcept;
char* host_str_to_ascii_uppercase(const char* s) noexcept;
char* host_str_repeat(const char* s, int64_t times) noexcept;
char* host_str_trim_matches(const char* s, const char* pattern, int64_t sides) noexcept;
char* host_str_strip(const char* s) noexcept;
char* host_str_trim(const char* s) noexcept;
char* host_str_lstrip(const char* s) noexcept;
char* host_str_rstrip(const char* s) noexcept;
int64_t host_str_starts_with(const char* s, const char* prefix) noexcept;
int64_t host_str_ends_with(const char* s, const char* suffix) noexcept;
int64_t host_str_contains(const char* s, const char* pattern) noexcept;
int64_t host_str_find(const char* s, const char* pattern) noexcept;
int64_t kivo_str_rfind(const char* s, const char* pattern) noexcept;
char* kivo_str_replacen(const char* s, const char* from, const char* to, int64_t limit) noexcept;
int64_t kivo_str_eq_ignore_ascii_case(const char* a, const char* b) noexcept;
int64_t host_str_count(const char* s, const char* pattern) noexcept;
char* host_str_replace(const char* s, const char* from, const char* to) noexcept;
char* host_str_split(const char* s, const char* separator) noexcept;
char* host_str_join(const char* first, const char* second) noexcept;
int64_t host_str_isalpha(const char* s) noexcept;
int64_t host_str_isnumeric(const char* s) noexcept;
char* to_string_i64(int64_t n) noexcept;
char* to_string_bool(int64_t b) noexcept;
char* to_string_str(const char* s) noexcept;
// The text of a `u64` and of a `char` (as `char_text` gives it).
char* to_string_u64(int64_t n) noexcept;
char* to_string_char(int64_t c) noexcept;
// `formatted_value` as a new host string.
char* format_value(int64_t value, int64_t kind, int64_t flags, int64_t width, int64_t precision) noexcept;
void host_free(void* p) noexcept;
int64_t div_i64(int64_t a, int64_t b) noexcept;
int64_t mod_i64(int64_t a, int64_t b) noexcept;

// Characters: code points in the low 32 bits.
int64_t char_from_u32(int64_t c) noexcept;
int64_t char_is_alphabetic(int64_t c) noexcept;
int64_t char_is_alphanumeric(int64_t c) noexcept;
int64_t char_is_control(int64_t c) noexcept;
int64_t char_is_digit(int64_t c) noexcept;
int64_t char_is_numeric(int64_t c) noexcept;
int64_t char_is_lowercase(int64_t c) noexcept;
int64_t char_is_uppercase(int64_t c) noexcept;
int64_t char_is_whitespace(int64_t c) noexcept;
int64_t char_to_digit(int64_t c, int64_t radix) noexcept;
int64_t char_to_lowercase(int64_t c) noexcept;
int64_t char_to_uppercase(int64_t c) noexcept;
}
}  // namespace kivo::runtime::host

namespace kivo::runtime::kivo_runtime {
extern "C" {
// Bound as "kivo_array_get_i64"/"kivo_array_get_bool" and the set twins.
int64_t kivo_rt_array_get(int64_t* a, int64_t index) noexcept;
void kivo_rt_array_set(int64_t* a, int64_t index, int64_t value) noexcept;
int64_t kivo_rt_sieve_new(int64_t unused) noexcept;
// Bound as "kivo_println_i64" and "println_i64".
void kivo_rt_println_i64(int64_t n) noexcept;
}
}  // namespace kivo::runtime::kivo_runtime

namespace kivo::runtime::actor::map {
extern "C" {
// Map objects named by address; bound as "map_new", "map_insert", "map_get".
void* kivo_rt_map_new() noexcept;
void kivo_rt_map_insert(void* map, int64_t key, int64_t value) noexcept;
int64_t kivo_rt_map_get(void* map, int64_t key) noexcept;
void kivo_rt_map_free(void* map) noexcept;
}
}  // namespace kivo::runtime::actor::map

namespace kivo::runtime::map {
extern "C" {
// The process-wide map store, maps named by ids from 1.
int64_t map_new() noexcept;
void map_insert(int64_t id, int64_t key, int64_t value) noexcept;
int64_t map_get(int64_t id, int64_t key) noexcept;
void map_free(int64_t id) noexcept;
}
}  // namespace kivo::runtime::map

namespace kivo::runtime::sync {
extern "C" {
void* host_atomic_bool_new(int64_t v) noexcept;
int64_t host_atomic_bool_load(void* cell) noexcept;
void host_atomic_bool_store(void* cell, int64_t v) noexcept;
void* host_atomic_usize_new(uint64_t v) noexcept;
uint64_t host_atomic_usize_load(void* cell) noexcept;
void host_atomic_usize_store(void* cell, uint64_t v) noexcept;
uint64_t host_atomic_usize_fetch_add(void* cell, uint64_t v) noexcept;
uint64_t host_atomic_usize_fetch_sub(void* cell, uint64_t v) noexcept;
}
}  // namespace kivo::runtime::sync

namespace kivo::stdlib::collections {
extern "C" {
// Growable vectors: data address, capacity at word -2, length at word -1.
int64_t* kivo_vec_new(int64_t capacity) noexcept;
int64_t* kivo_vec_push(int64_t* v, int64_t value) noexcept;
int64_t kivo_vec_get(int64_t* v, int64_t index) noexcept;
void kivo_vec_set(int64_t* v, int64_t index, int64_t value) noexcept;
int64_t kivo_vec_len(int64_t* v) noexcept;
int64_t kivo_vec_capacity(int64_t* v) noexcept;
int64_t kivo_vec_pop(int64_t* v) noexcept;
void kivo_vec_clear(int64_t* v) noexcept;
void kivo_vec_free(int64_t* v) noexcept;
// Counting vectors: {unused data word, length, capacity}.
uint64_t* vec_new() noexcept;
void vec_push(uint64_t* r) noexcept;
int32_t vec_get(uint64_t* r, uint64_t index) noexcept;
int32_t vec_pop(uint64_t* r) noexcept;
uint64_t vec_len(uint64_t* r) noexcept;
// Text-keyed maps.
void* hashmap_new() noexcept;
int64_t hashmap_insert(void* map, const char* key, uint64_t len, int32_t value) noexcept;
int32_t hashmap_get(void* map, const char* key, uint64_t len) noexcept;
uint64_t hashmap_len(void* map) noexcept;
int64_t hashmap_remove(void* map, const char* key, uint64_t len) noexcept;
// The program's maps: 64-bit keys (numbers; with `text` 1 the text they
// address; else `text` addresses the key's shape, see hashmap.cpp) and
// values, walked in insertion order or (`sorted`) key order.
void* kivo_map_new(int64_t sorted) noexcept;
// An empty map sorted as `map` is.
void* kivo_map_new_like(void* map) noexcept;
int64_t kivo_map_insert(void* map, int64_t key, int64_t text, int64_t value) noexcept;
int64_t kivo_map_contains(void* map, int64_t key, int64_t text) noexcept;
int64_t kivo_map_get(void* map, int64_t key, int64_t text) noexcept;
int64_t* kivo_map_slot(void* map, int64_t key, int64_t text, int64_t fallback) noexcept;
int64_t kivo_map_remove(void* map, int64_t key, int64_t text) noexcept;
int64_t kivo_map_len(void* map) noexcept;
int64_t kivo_map_key_at(void* map, int64_t index) noexcept;
// The address of the value at `index` in walking order, which stays valid
// until the next insert or removal.
int64_t* kivo_map_value_slot_at(void* map, int64_t index) noexcept;
int64_t kivo_map_value_at(void* map, int64_t index) noexcept;
// Boxed strings: {capacity, data, length}.
void* string_new() noexcept;
void* string_from(const char* data, uint64_t len) noexcept;
uint64_t string_len(const void* str) noexcept;
bool string_is_empty(const void* str) noexcept;
void* string_concat(const void* a, const void* b) noexcept;
}
}  // namespace kivo::stdlib::collections

namespace kivo::stdlib::io {
extern "C" {
void print_i64(int64_t n) noexcept;
void println_i64(int64_t n) noexcept;
// A float as Rust's `{}` shows it: shortest round-trip decimal, no exponent.
void print_f64(double x) noexcept;
void println_f64(double x) noexcept;
void print_bool(int64_t b) noexcept;
void println_bool(int64_t b) noexcept;
void print_str(const char* s) noexcept;
void println_str(const char* s) noexcept;
// A `u64` in decimal, and a `char` as its character (see `char_text`).
void print_u64(int64_t n) noexcept;
void print_char(int64_t c) noexcept;
void eprint_str(const char* s) noexcept;
// `formatted_value` printed.
void print_value(int64_t value, int64_t kind, int64_t flags, int64_t width, int64_t precision) noexcept;
void println() noexcept;
void flush() noexcept;
bool io_flush() noexcept;
int64_t io_write(const void* data, uint64_t len) noexcept;
int64_t io_read_line(char* buf, uint64_t cap) noexcept;
// A program's reads of standard input: the next line with its newline (empty
// at the end of input), or all that is left. A failed read or text that is
// not UTF-8 stops the program with the reason, as `.unwrap()` of Rust's
// error would.
char* kivo_stdin_line() noexcept;
char* kivo_stdin_rest() noexcept;
void* stream_new() noexcept;
int64_t stream_write(void* stream, const void* data, uint64_t len) noexcept;
int64_t stream_read(void* stream, void* buf, uint64_t cap) noexcept;
char** std_args() noexcept;
void std_println() noexcept;
int64_t test_return_i64(int64_t n) noexcept;
// Ends the program: `msg` (lossy UTF-8; "panic" for null) as a line on
// stderr, exit status 70. What a failed `assert!` calls.
[[noreturn]] void panic(const char* msg) noexcept;
// `std::process::exit(code)`: flushes stdout and stderr and ends the
// process at once with `code` (its low 8 bits, as the system keeps them),
// as the fatal path ends it: no exit-time destructors, whatever other
// threads hold. In kivoc's JIT the status is kivoc's own.
[[noreturn]] void kivo_process_exit(int64_t code) noexcept;
}
}  // namespace kivo::stdlib::io

namespace kivo::stdlib::fmt {
extern "C" {
char* fmt_format(const char* spec, uint64_t spec_len, int64_t value) noexcept;
char* fmt_debug(int64_t value) noexcept;
char* fmt_display(int64_t value) noexcept;
uint64_t fmt_write(char* buf, uint64_t cap, const char* spec, uint64_t spec_len,
                   int64_t value) noexcept;
}
}  // namespace kivo::stdlib::fmt

namespace kivo::runtime::actor::channel {
extern "C" {
// Actor channels: bounded (1024) queues named by ids from 0. Reached through
// the JIT names "channel_send", "channel_recv" and the four "host_mpsc_*".
int64_t kivo_rt_channel_new() noexcept;
int64_t kivo_rt_channel_send(int64_t id, int64_t value) noexcept;
int64_t kivo_rt_channel_recv(int64_t id) noexcept;
// Forwarders of the JIT names "host_mpsc_send" and "host_mpsc_recv".
int64_t kivo_rt_actor_mpsc_send(int64_t id, int64_t value) noexcept;
int64_t kivo_rt_actor_mpsc_recv(int64_t id) noexcept;
// The JIT's "host_mpsc_try_recv": the next value, or at once 0 when the
// channel is empty.
int64_t kivo_rt_actor_mpsc_try_recv(int64_t id) noexcept;
}
}  // namespace kivo::runtime::actor::channel

namespace kivo::runtime::mpsc {
extern "C" {
// Unbounded mpsc channels with their own ids from 0.
int64_t host_mpsc_channel() noexcept;
int64_t host_mpsc_clone_sender(int64_t id) noexcept;
int64_t host_mpsc_send(int64_t id, int64_t value) noexcept;
int64_t host_mpsc_recv(int64_t id) noexcept;
int64_t host_mpsc_try_recv(int64_t id) noexcept;
}
}  // namespace kivo::runtime::mpsc

namespace kivo::runtime::reactor {
extern "C" {
// epoll reactor; interest and readiness bits: 1 readable, 2 writable, 4 error
// or hang-up.
int64_t reactor_create() noexcept;
int64_t reactor_add(int64_t epfd, int64_t fd, int64_t interest) noexcept;
int64_t reactor_modify(int64_t epfd, int64_t fd, int64_t interest) noexcept;
int64_t reactor_remove(int64_t epfd, int64_t fd) noexcept;
int64_t reactor_poll(int64_t epfd, int64_t unused, int64_t max, int64_t timeout_ms) noexcept;
int64_t reactor_event_fd(const void* buffer, int64_t index) noexcept;
int64_t reactor_event_flags(const void* buffer, int64_t index) noexcept;
int64_t reactor_destroy(int64_t epfd) noexcept;
// Wakers: non-blocking pipes named by their read end.
int64_t waker_create() noexcept;
int64_t waker_wake(int64_t fd) noexcept;
int64_t waker_consume(int64_t fd) noexcept;
void waker_destroy(int64_t fd) noexcept;
int64_t scheduler_register_waker(int64_t epfd, int64_t fd) noexcept;
int64_t scheduler_run_reactor(int64_t epfd, int64_t timeout_ms) noexcept;
int64_t set_nonblocking(int64_t fd) noexcept;
int64_t monotonic_ns() noexcept;
// Timers. The exported "timerfd_create" (no arguments) is declared only in
// its own file, where no system header declares the C library's twin.
int64_t timerfd_set(int64_t fd, int64_t ns) noexcept;
int64_t timerfd_set_absolute(int64_t fd, int64_t ns) noexcept;
int64_t timerfd_read(int64_t fd) noexcept;
// Runs job() on a pool thread and discards its result.
int64_t blocking_spawn(int64_t (*job)()) noexcept;
}
// The address of the exported timerfd_create, for the export list.
void* timerfd_create_address() noexcept;
// Threads of the blocking pool (0 before the first blocking_spawn).
size_t blocking_pool_threads() noexcept;
}  // namespace kivo::runtime::reactor

namespace kivo::runtime::host {
extern "C" {
// JIT name "tls_handshake". No handshake is made, so it reports failure.
int64_t host_tls_handshake(void* connection) noexcept;
}
}  // namespace kivo::runtime::host

// ---- files and paths ---------------------------------------------------------
// Paths are NUL-terminated; null reads as the empty path and invalid UTF-8 is
// decoded leniently before the path reaches the system. Text results are new
// tracked blocks; fs_read_to_string, fs_read_dir and fs_canonicalize answer
// kFailedText (all bits set), not null, on failure.

namespace kivo::runtime::fs {
inline char* const kFailedText = reinterpret_cast<char*>(~uintptr_t{0});
// Shared with the file record and path_absolute. A path containing a NUL
// names no file.
bool write_whole_file(const std::string& path, const void* data, size_t len);
std::optional<std::string> canonical_path(const char* path);
extern "C" {
char* fs_read_to_string(const char* path) noexcept;
int64_t fs_write(const char* path, const void* data, int64_t len) noexcept;
int64_t fs_create_dir(const char* path) noexcept;
int64_t fs_create_dir_all(const char* path) noexcept;
int64_t fs_remove_file(const char* path) noexcept;
int64_t fs_remove_dir(const char* path) noexcept;
int64_t fs_rename(const char* from, const char* to) noexcept;
int64_t fs_copy(const char* from, const char* to) noexcept;
int64_t fs_exists(const char* path) noexcept;
int64_t fs_is_file(const char* path) noexcept;
int64_t fs_is_dir(const char* path) noexcept;
int64_t fs_metadata_len(const char* path) noexcept;
char* fs_read_dir(const char* path) noexcept;
char* fs_canonicalize(const char* path) noexcept;
}
}  // namespace kivo::runtime::fs

namespace kivo::runtime::path {
extern "C" {
const char* path_as_str(const char* p) noexcept;
char* path_parent(const char* p) noexcept;
char* path_file_name(const char* p) noexcept;
char* path_extension(const char* p) noexcept;
int64_t path_has_extension(const char* p, const char* ext) noexcept;
char* path_set_extension(const char* p, const char* ext) noexcept;
char* path_join(const char* base, const char* other) noexcept;
int64_t path_is_absolute(const char* p) noexcept;
char* path_absolute(const char* p) noexcept;
}
}  // namespace kivo::runtime::path

namespace kivo::stdlib::io {
// A file named by its path only: each read or write opens the whole file.
// Layout {capacity, data, length} of the lenient UTF-8 path text.
struct File {
  uint64_t capacity;
  char* data;
  uint64_t length;
};
extern "C" {
File* file_open(const char* path, uint64_t len) noexcept;
int64_t file_read(File* file, void* buf, uint64_t cap) noexcept;
int64_t file_write(File* file, const void* data, uint64_t len) noexcept;
bool file_close(File* file) noexcept;
}
}  // namespace kivo::stdlib::io

// ---- environment and time ------------------------------------------------------
// Environment texts are general-heap blocks that nothing releases; names and
// values come as pointer and byte length.

namespace kivo::stdlib::env {
extern "C" {
char** env_args() noexcept;
uint64_t env_arg_count() noexcept;
char* env_arg(uint64_t index) noexcept;
char* env_var(const char* name, uint64_t len) noexcept;
bool env_var_exists(const char* name, uint64_t len) noexcept;
void env_set_var(const char* name, uint64_t name_len, const char* value,
                 uint64_t value_len) noexcept;
char* env_current_dir() noexcept;
bool env_set_current_dir(const char* path, uint64_t len) noexcept;
char* env_home_dir() noexcept;
char* env_temp_dir() noexcept;
uint64_t env_cpu_count() noexcept;
char* env_os() noexcept;
char* env_arch() noexcept;
}
}  // namespace kivo::stdlib::env

namespace kivo::stdlib::time {
// General-heap records that nothing releases. nanos < 1'000'000'000.
struct Duration {
  uint64_t secs;
  uint32_t nanos;
};
// Readings of the monotonic (Instant) and real-time (SystemTime) clocks.
struct Instant {
  int64_t secs;
  uint32_t nanos;
};
struct SystemTime {
  int64_t secs;
  uint32_t nanos;
};
using u128 = unsigned __int128;
// Blocks the calling thread for `ms` milliseconds, signals notwithstanding.
void sleep_millis(uint64_t ms) noexcept;
extern "C" {
Duration* duration_from_secs(uint64_t s) noexcept;
Duration* duration_from_millis(uint64_t ms) noexcept;
Duration* duration_from_micros(uint64_t us) noexcept;
Duration* duration_from_nanos(uint64_t ns) noexcept;
uint64_t duration_as_secs(const Duration* d) noexcept;
// 128-bit results: a caller taking 64 bits receives the low half.
u128 duration_as_millis(const Duration* d) noexcept;
u128 duration_as_micros(const Duration* d) noexcept;
u128 duration_as_nanos(const Duration* d) noexcept;
Duration* duration_add(const Duration* a, const Duration* b) noexcept;
Duration* duration_sub(const Duration* a, const Duration* b) noexcept;
Duration* duration_mul(const Duration* d, int64_t factor) noexcept;
Duration* duration_div(const Duration* d, int64_t n) noexcept;
int64_t duration_eq(const Duration* a, const Duration* b) noexcept;
int64_t duration_lt(const Duration* a, const Duration* b) noexcept;
Instant* instant_now() noexcept;
u128 instant_elapsed(const Instant* i) noexcept;
SystemTime* system_time_now() noexcept;
u128 system_time_since_epoch(const SystemTime* t) noexcept;
SystemTime* unix_epoch() noexcept;
void thread_sleep(uint64_t ms) noexcept;
}
}  // namespace kivo::stdlib::time

// ---- TCP, HTTP GET, processes and threads ----------------------------------------
// Objects live in handle tables (runtime/handle_table.hpp); ids from 1 per
// family, -1 for failure.

namespace kivo::runtime::net {
extern "C" {
int64_t tcp_connect(const char* host, int64_t port) noexcept;
int64_t tcp_bind(const char* host, int64_t port) noexcept;
int64_t tcp_accept(int64_t listener) noexcept;
int64_t tcp_read(int64_t stream, void* buf, uint64_t cap) noexcept;
int64_t tcp_write(int64_t stream, const void* data, uint64_t len) noexcept;
void tcp_close(int64_t stream) noexcept;
char* tcp_local_addr(int64_t stream) noexcept;
char* tcp_peer_addr(int64_t stream) noexcept;
}
}  // namespace kivo::runtime::net

namespace kivo::runtime::host {
extern "C" {
// The static text "0.0.0.0"; never released.
const char* host_str_all_interfaces() noexcept;
// JIT name "http_get": the announced length of a 2xx answer; -1 bad url text,
// -2 no length announced, -3 status outside 2xx, -4 unparsable url or failure.
int64_t host_http_get(const char* url) noexcept;
// Milliseconds since the Unix epoch by the real-time clock.
int64_t host_datetime_now() noexcept;
}
}  // namespace kivo::runtime::host

namespace kivo::runtime::process {
extern "C" {
int64_t process_command_new(const char* program) noexcept;
void process_command_arg(int64_t command, const char* arg) noexcept;
int64_t process_command_status(int64_t command) noexcept;
int64_t process_command_output(int64_t command) noexcept;
int64_t process_output_status(int64_t output) noexcept;
char* process_output_stdout(int64_t output) noexcept;
char* process_output_stderr(int64_t output) noexcept;
}
}  // namespace kivo::runtime::process

namespace kivo::runtime::thread_ {
extern "C" {
int64_t thread_spawn(int64_t (*body)(int64_t), int64_t arg) noexcept;
int64_t thread_join(int64_t thread) noexcept;
void thread_sleep_ms(int64_t ms) noexcept;
}
}  // namespace kivo::runtime::thread_

// ---- SIMD host vectors, bit intrinsics, integer comparisons ----------------------
// Vectors are general-heap blocks released by their family's own free
// function; lane indices are unsigned, so a negative index is out of range.

namespace kivo::runtime::simd {
extern "C" {
// simd family: i32x4 (64-byte blocks, 64-aligned), i64x2 (32/32), f32x4 (16/16).
int32_t* simd_splat_i32x4(int64_t v) noexcept;
int64_t* simd_splat_i64x2(int64_t v) noexcept;
float* simd_splat_f32x4(int64_t bits) noexcept;
int32_t* simd_load_i32x4(const void* address) noexcept;
void simd_store_i32x4(void* destination, const int32_t* v) noexcept;
int32_t* simd_add_i32x4(const int32_t* a, const int32_t* b) noexcept;
int32_t* simd_sub_i32x4(const int32_t* a, const int32_t* b) noexcept;
int32_t* simd_mul_i32x4(const int32_t* a, const int32_t* b) noexcept;
int64_t simd_extract_i32x4(const int32_t* v, uint64_t lane) noexcept;
int32_t* simd_insert_i32x4(const int32_t* v, int64_t value, uint64_t lane) noexcept;
void simd_free_i32x4(int32_t* v) noexcept;
void simd_free_i64x2(int64_t* v) noexcept;
void simd_free_f32x4(float* v) noexcept;
// vector family: i32x4 (16-byte blocks, 4-aligned), u64x8 (64/8).
int32_t* vector_make_i32x4(int64_t a, int64_t b, int64_t c, int64_t d) noexcept;
uint64_t* vector_make_u64x8(uint64_t a, uint64_t b, uint64_t c, uint64_t d, uint64_t e,
                            uint64_t f, uint64_t g, uint64_t h) noexcept;
int32_t* vector_splat_i32x4(int64_t v) noexcept;
uint64_t* vector_splat_u64x8(uint64_t v) noexcept;
int64_t vector_get_i32x4(const int32_t* v, uint64_t i) noexcept;
uint64_t vector_get_u64x8(const uint64_t* v, uint64_t i) noexcept;
void vector_set_i32x4(int32_t* v, uint64_t i, int64_t value) noexcept;
void vector_set_u64x8(uint64_t* v, uint64_t i, uint64_t value) noexcept;
int32_t* vector_add_i32x4(const int32_t* a, const int32_t* b) noexcept;
int32_t* vector_sub_i32x4(const int32_t* a, const int32_t* b) noexcept;
int32_t* vector_mul_i32x4(const int32_t* a, const int32_t* b) noexcept;
uint64_t* vector_add_u64x8(const uint64_t* a, const uint64_t* b) noexcept;
uint64_t* vector_sub_u64x8(const uint64_t* a, const uint64_t* b) noexcept;
uint64_t* vector_mul_u64x8(const uint64_t* a, const uint64_t* b) noexcept;
void vector_free_i32x4(int32_t* v) noexcept;
void vector_free_u64x8(uint64_t* v) noexcept;
// Bit intrinsics; bsf and bsr answer 0xFFFFFFFF for 0, rotations count mod 64.
uint64_t intrinsic_popcnt_u64(uint64_t x) noexcept;
uint64_t intrinsic_tzcnt_u64(uint64_t x) noexcept;
uint32_t intrinsic_lzcnt_u64(uint64_t x) noexcept;
uint32_t intrinsic_bsf_u64(uint64_t x) noexcept;
uint32_t intrinsic_bsr_u64(uint64_t x) noexcept;
uint64_t intrinsic_rotl_u64(uint64_t x, uint64_t n) noexcept;
uint64_t intrinsic_rotr_u64(uint64_t x, uint64_t n) noexcept;
uint64_t intrinsic_bswap_u64(uint64_t x) noexcept;
void intrinsic_clflush(const void* p) noexcept;
// One empty function under four names.
void intrinsic_sfence() noexcept;
void intrinsic_lfence() noexcept;
void intrinsic_mfence() noexcept;
void intrinsic_pause() noexcept;
int64_t test_intrinsics() noexcept;
// Signed comparisons, 1 or 0; each body has a second name ending in "_i64".
int64_t eq(int64_t a, int64_t b) noexcept;
int64_t ne(int64_t a, int64_t b) noexcept;
int64_t lt(int64_t a, int64_t b) noexcept;
int64_t le(int64_t a, int64_t b) noexcept;
int64_t gt(int64_t a, int64_t b) noexcept;
int64_t ge(int64_t a, int64_t b) noexcept;
int64_t eq_i64(int64_t a, int64_t b) noexcept;
int64_t ne_i64(int64_t a, int64_t b) noexcept;
int64_t lt_i64(int64_t a, int64_t b) noexcept;
int64_t le_i64(int64_t a, int64_t b) noexcept;
int64_t gt_i64(int64_t a, int64_t b) noexcept;
int64_t ge_i64(int64_t a, int64_t b) noexcept;
}
}  // namespace kivo::runtime::simd

// ---- guarded blocks -----------------------------------------------------------------
// Blocks preceded by a header of magic, requested size, id and canary, whose
// ids are registered while the block is live. A null, foreign or overwritten
// block is refused: releases do nothing, resizes and bounds checks give null.

namespace kivo::runtime {
inline constexpr uint64_t kGuardMagic = 0xB4D455054;
inline constexpr uint64_t kGuardCanary = 0xDEADBEEFCAFEBABE;
inline constexpr unsigned char kPoisonByte = 0xFD;  // written over released data
inline constexpr unsigned char kFillByte = 0xCD;    // written over new long-header data
// Block sizes from here on are none the heap can have handed out.
inline constexpr uint64_t kImpossibleBlock = (uint64_t{1} << 63) - 7;
}  // namespace kivo::runtime

namespace kivo::runtime::memory {
// The short header: four words. runtime_free, runtime_realloc and
// runtime_check_bounds take tracked blocks (from runtime_malloc) by the
// tracker's record and read the header only of pointers it does not know.
// p + index * element_size when index >= 0 and the element ends within
// `size` bytes; else null.
void* element_within(void* p, uint64_t size, int64_t index, uint64_t element_size) noexcept;
// (sum of the live short-header sizes, their number).
std::pair<uint64_t, uint64_t> get_memory_stats() noexcept;
// The number of live short-header blocks.
uint64_t detect_memory_leaks() noexcept;
extern "C" {
// Stops the program, as the tracked release does, for a p that is neither a
// live tracked block nor a live registered short-header block.
void runtime_free(void* p) noexcept;
// A tracked block of n, or null for n = 0 (p released) or a refused p.
void* runtime_realloc(void* p, uint64_t n) noexcept;
void* runtime_check_bounds(void* p, int64_t index, uint64_t element_size) noexcept;
}
}  // namespace kivo::runtime::memory

namespace kivo::runtime::memory_bulletproof {
// The long header: eight words; ids from 1.
struct AllocationRecord {
  uint64_t size;
  std::chrono::steady_clock::time_point allocated_at;
};
struct MemoryStats {
  uint64_t total_bytes = 0;        // requested sizes of live blocks
  uint64_t live_count = 0;
  uint64_t total_allocations = 0;  // ids issued so far
};
MemoryStats get_memory_stats() noexcept;
// The records of every live long-header block, in no particular order.
std::vector<AllocationRecord> detect_memory_leaks();
extern "C" {
void* runtime_malloc_bulletproof(uint64_t n) noexcept;
// Null when count * size overflows.
void* runtime_calloc_bulletproof(uint64_t count, uint64_t size) noexcept;
void runtime_free_bulletproof(void* p) noexcept;
void* runtime_realloc_bulletproof(void* p, uint64_t n) noexcept;
void* runtime_array_bounds_check(void* p, int64_t index, uint64_t element_size) noexcept;
// Always 1, whatever it is given.
int64_t runtime_validate_canary(const void* p) noexcept;
// 0 when a 100-byte block passes its own checks; -1, -2, -3 name the failing step.
int64_t test_bulletproof_memory() noexcept;
int64_t test_bulletproof_features() noexcept;
}
}  // namespace kivo::runtime::memory_bulletproof

// ---- maths ------------------------------------------------------------------------
// Doubles in and out; the elementary functions are the C maths library's.

namespace kivo::stdlib::math {
extern "C" {
double math_pi() noexcept;
double math_e() noexcept;
double math_tau() noexcept;
double math_ln2() noexcept;
double math_ln10() noexcept;
double math_log2_e() noexcept;
double math_log10_e() noexcept;
double math_sqrt2() noexcept;
double math_sqrt3() noexcept;
double math_sin(double x) noexcept;
double math_cos(double x) noexcept;
double math_tan(double x) noexcept;
double math_asin(double x) noexcept;
double math_acos(double x) noexcept;
double math_atan(double x) noexcept;
double math_sinh(double x) noexcept;
double math_cosh(double x) noexcept;
double math_tanh(double x) noexcept;
double math_asinh(double x) noexcept;
double math_acosh(double x) noexcept;
double math_atanh(double x) noexcept;
double math_exp(double x) noexcept;
double math_exp2(double x) noexcept;
double math_ln(double x) noexcept;
double math_log10(double x) noexcept;
double math_log2(double x) noexcept;
double math_sqrt(double x) noexcept;
double math_cbrt(double x) noexcept;
double math_abs(double x) noexcept;
double math_floor(double x) noexcept;
double math_ceil(double x) noexcept;
double math_round(double x) noexcept;
double math_trunc(double x) noexcept;
double math_fract(double x) noexcept;
double math_signum(double x) noexcept;
double math_atan2(double y, double x) noexcept;
double math_log(double x, double base) noexcept;
double math_pow(double x, double y) noexcept;
double math_hypot(double x, double y) noexcept;
// Integer functions wrap where a result does not fit 64 bits.
int64_t math_gcd(int64_t a, int64_t b) noexcept;
int64_t math_lcm(int64_t a, int64_t b) noexcept;
bool math_is_prime(int64_t n) noexcept;
// The smallest prime above max(n, 1); 0 when none fits 63 bits.
int64_t math_next_prime(int64_t n) noexcept;
// A general-heap list of (prime, exponent) pairs, ascending, ended by (0, 0);
// never released by the runtime.
int64_t* math_prime_factors(int64_t n) noexcept;
}
}  // namespace kivo::stdlib::math

// ---- quantum simulator ----------------------------------------------------------
// Objects are handed out by address and never released; a null object is
// ignored and gives 0.

namespace kivo::stdlib::quantum {
struct QuantumState;
struct QuantumCircuit;
struct ExecutionResult;
namespace algorithms {
struct ShorsAlgorithm;
struct GroversAlgorithm;
}  // namespace algorithms
extern "C" {
QuantumState* quantum_state_new(uint64_t n) noexcept;
QuantumCircuit* quantum_circuit_new(uint64_t n) noexcept;
void quantum_circuit_h(QuantumCircuit* circuit) noexcept;
void quantum_circuit_cnot(QuantumCircuit* circuit, uint64_t control, uint64_t target) noexcept;
void quantum_circuit_measure(QuantumCircuit* circuit, uint64_t qubit) noexcept;
ExecutionResult* quantum_circuit_execute(const QuantumCircuit* circuit) noexcept;
algorithms::ShorsAlgorithm* shors_algorithm_new(uint64_t n) noexcept;
// The first factor found, else 0.
uint64_t shors_algorithm_factor(const algorithms::ShorsAlgorithm* shor) noexcept;
algorithms::GroversAlgorithm* grovers_algorithm_new(uint64_t size) noexcept;
// The first marked item, else 0.
uint64_t grovers_algorithm_search(const algorithms::GroversAlgorithm* grover) noexcept;
}
}  // namespace kivo::stdlib::quantum

// ---- identity-checked strings ---------------------------------------------------
// Forward to the host string functions; with a process-wide identity context
// (runtime/identity/identity.hpp) only when its identity holds exactly the
// level needed (Read for the queries and concat, Write for the rest), else 0
// or null.

namespace kivo::runtime::identity::integration {
extern "C" {
// "anonymous" for a null or non-UTF-8 value; a level above 4 reads as Read.
void init_global_identity_context(const char* value, uint64_t level) noexcept;
void reset_global_identity_context() noexcept;
int64_t identity_host_str_len(const char* s) noexcept;
int64_t identity_host_str_contains(const char* s, const char* pattern) noexcept;
int64_t identity_host_str_starts_with(const char* s, const char* prefix) noexcept;
int64_t identity_host_str_ends_with(const char* s, const char* suffix) noexcept;
char* identity_host_str_concat(const char* a, const char* b) noexcept;
char* identity_host_str_trim(const char* s) noexcept;
char* identity_host_str_replace(const char* s, const char* from, const char* to) noexcept;
char* identity_host_str_to_lowercase(const char* s) noexcept;
char* identity_host_str_to_uppercase(const char* s) noexcept;
}
}  // namespace kivo::runtime::identity::integration

// ---- the polling executor (runtime/async.hpp) --------------------------------------

namespace kivo::runtime::async {
extern "C" {
// Queues a future ready with `value`; ids from 1.
int64_t host_async_spawn(int64_t value) noexcept;
// The future's result once a polling pass has completed it (this call's or
// an earlier one); after 10000 passes without it, `id` itself.
int64_t host_async_await(int64_t id) noexcept;
}
}  // namespace kivo::runtime::async
