// The host functions `compile_and_run_kivo` binds after the JIT's own
// tables, in binding order. A later entry that covers the same name wins.
// Prefix rules bind declarations only: a program's own function whose name
// merely begins with "malloc_" keeps its body.
#include "backend/codegen/codegen.hpp"
#include "lib/compile.hpp"
#include "runtime/host.hpp"

namespace kivo {

namespace {

using backend::codegen::HostBinding;

namespace host = runtime::host;
namespace rt_std = runtime::stdlib;
namespace io = stdlib::io;
namespace map = runtime::map;
namespace simd = runtime::simd;
namespace collections = stdlib::collections;
namespace fs = runtime::fs;
namespace path = runtime::path;
namespace net = runtime::net;
namespace time = stdlib::time;
namespace process = runtime::process;
namespace thread_ = runtime::thread_;

// Gives a host function's address in the untyped form the table's rows hold. `F` is deduced from
// the argument, so functions of quite different signatures, such as `&rt_std::kivo_rt_std_malloc`
// and `&simd::intrinsic_pause`, go through the one template without a cast at each row. Deduction
// needs a single function behind the name: an overloaded one would not compile here until the
// wanted overload is picked with a cast.
template <class F>
void* address(F* fn) {
  // A function pointer does not convert to `void*` implicitly, and `static_cast` refuses it too,
  // hence `reinterpret_cast`. C++ leaves this cast to the platform; POSIX systems and Windows
  // support it. The signature is lost at this point, so the C++ compiler cannot compare a row with
  // the parameters and return type a kivo program declares for that name. Whoever changes a host
  // function's signature has to check the kivo declarations of it by hand.
  return reinterpret_cast<void*>(fn);
}

// Names the third value of a row, which would otherwise be a bare `true`. A prefix row does not
// replace the exact one: "vec_push_" covers a declared name like "vec_push_i64", but "vec_push"
// lacks the final underscore and so needs its own row. Only the families with such a row get this
// treatment; "vec_pop" and "vec_set" are bound under their exact names alone.
constexpr bool kPrefix = true;

// Builds the rows on the first call and hands out the same vector afterwards. As a function-local
// static it is initialized exactly once even when several threads make their first call together,
// which matters because embedders may compile on several threads at once. It is const, so later
// concurrent reads need no lock.
const std::vector<HostBinding>& table() {
  // The left side is the name a kivo program uses, the right side the C++ function that answers
  // it, and the two need not match: "atomic_i64_add" goes to `atomic_i64_fetch_add`, "println" to
  // `std_println`, "vec_len" to `kivo_vec_len`. Renaming a C++ function therefore changes only the
  // right side, while changing a string changes what programs can call. No two rows here cover the
  // same name at present, so their order starts to matter once an exact name such as "free_node"
  // is added: it must stand after the "free_" prefix row to win over it.
  static const std::vector<HostBinding> bindings = {
      {"malloc", address(&rt_std::kivo_rt_std_malloc)},
      {"malloc_", address(&rt_std::kivo_rt_std_malloc), kPrefix},
      {"free", address(&rt_std::kivo_rt_std_free)},
      {"free_", address(&rt_std::kivo_rt_std_free), kPrefix},
      {"print", address(&rt_std::kivo_rt_std_print)},
      {"println", address(&io::std_println)},
      {"println_i64", address(&io::println_i64)},
      {"args", address(&io::std_args)},
      {"map_get", address(&map::map_get)},

      {"option_make_some", address(&host::option_make_some)},
      {"option_make_none", address(&host::option_make_none)},
      {"option_is_some", address(&host::option_is_some)},
      {"option_get_data", address(&host::option_get_data)},
      {"option_free", address(&host::option_free)},
      {"host_result_make_ok", address(&host::host_result_make_ok)},
      {"host_result_make_err", address(&host::host_result_make_err)},
      {"host_result_is_ok", address(&host::host_result_is_ok)},
      {"host_result_get_data", address(&host::host_result_get_data)},
      {"host_result_free", address(&host::host_result_free)},

      {"intrinsic_tzcnt_u64", address(&simd::intrinsic_tzcnt_u64)},
      {"intrinsic_lzcnt_u64", address(&simd::intrinsic_lzcnt_u64)},
      {"intrinsic_popcnt_u64", address(&simd::intrinsic_popcnt_u64)},
      {"intrinsic_bsf_u64", address(&simd::intrinsic_bsf_u64)},
      {"intrinsic_bsr_u64", address(&simd::intrinsic_bsr_u64)},
      {"intrinsic_rotl_u64", address(&simd::intrinsic_rotl_u64)},
      {"intrinsic_rotr_u64", address(&simd::intrinsic_rotr_u64)},
      {"intrinsic_bswap_u64", address(&simd::intrinsic_bswap_u64)},
      {"intrinsic_clflush", address(&simd::intrinsic_clflush)},
      {"intrinsic_mfence", address(&simd::intrinsic_mfence)},
      {"intrinsic_lfence", address(&simd::intrinsic_lfence)},
      {"intrinsic_sfence", address(&simd::intrinsic_sfence)},
      {"intrinsic_pause", address(&simd::intrinsic_pause)},

      {"simd_splat_i32x4", address(&simd::simd_splat_i32x4)},
      {"simd_splat_i64x2", address(&simd::simd_splat_i64x2)},
      {"simd_splat_f32x4", address(&simd::simd_splat_f32x4)},
      {"simd_add_i32x4", address(&simd::simd_add_i32x4)},
      {"simd_mul_i32x4", address(&simd::simd_mul_i32x4)},
      {"simd_sub_i32x4", address(&simd::simd_sub_i32x4)},
      {"simd_load_i32x4", address(&simd::simd_load_i32x4)},
      {"simd_store_i32x4", address(&simd::simd_store_i32x4)},
      {"simd_extract_i32x4", address(&simd::simd_extract_i32x4)},
      {"simd_insert_i32x4", address(&simd::simd_insert_i32x4)},

      {"vec_new", address(&collections::kivo_vec_new)},
      {"vec_push", address(&collections::kivo_vec_push)},
      {"vec_pop", address(&collections::kivo_vec_pop)},
      {"vec_get", address(&collections::kivo_vec_get)},
      {"vec_set", address(&collections::kivo_vec_set)},
      {"vec_len", address(&collections::kivo_vec_len)},
      {"vec_capacity", address(&collections::kivo_vec_capacity)},
      {"vec_clear", address(&collections::kivo_vec_clear)},
      {"vec_free", address(&collections::kivo_vec_free)},
      {"vec_push_", address(&collections::kivo_vec_push), kPrefix},
      {"vec_get_", address(&collections::kivo_vec_get), kPrefix},
      {"vec_len_", address(&collections::kivo_vec_len), kPrefix},

      {"fs_read_to_string", address(&fs::fs_read_to_string)},
      {"fs_write", address(&fs::fs_write)},
      {"fs_create_dir", address(&fs::fs_create_dir)},
      {"fs_create_dir_all", address(&fs::fs_create_dir_all)},
      {"fs_remove_file", address(&fs::fs_remove_file)},
      {"fs_remove_dir", address(&fs::fs_remove_dir)},
      {"fs_rename", address(&fs::fs_rename)},
      {"fs_copy", address(&fs::fs_copy)},
      {"fs_exists", address(&fs::fs_exists)},
      {"fs_is_file", address(&fs::fs_is_file)},
      {"fs_is_dir", address(&fs::fs_is_dir)},
      {"fs_metadata_len", address(&fs::fs_metadata_len)},
      {"fs_read_dir", address(&fs::fs_read_dir)},
      {"fs_canonicalize", address(&fs::fs_canonicalize)},
      {"path_parent", address(&path::path_parent)},
      {"path_file_name", address(&path::path_file_name)},
      {"path_extension", address(&path::path_extension)},
      {"path_has_extension", address(&path::path_has_extension)},
      {"path_is_absolute", address(&path::path_is_absolute)},
      {"path_join", address(&path::path_join)},
      {"path_absolute", address(&path::path_absolute)},
      {"path_as_str", address(&path::path_as_str)},
      {"path_set_extension", address(&path::path_set_extension)},
      {"tcp_connect", address(&net::tcp_connect)},
      {"tcp_write", address(&net::tcp_write)},
      {"tcp_read", address(&net::tcp_read)},
      {"tcp_close", address(&net::tcp_close)},
      {"tcp_bind", address(&net::tcp_bind)},
      {"tcp_accept", address(&net::tcp_accept)},
      {"tcp_peer_addr", address(&net::tcp_peer_addr)},
      {"tcp_local_addr", address(&net::tcp_local_addr)},
      {"atomic_bool_new", address(&host::atomic_bool_new)},
      {"atomic_bool_load", address(&host::atomic_bool_load)},
      {"atomic_bool_store", address(&host::atomic_bool_store)},
      {"atomic_bool_swap", address(&host::atomic_bool_swap)},
      {"atomic_bool_cas", address(&host::atomic_bool_cas)},
      {"atomic_i64_new", address(&host::atomic_i64_new)},
      {"atomic_i64_load", address(&host::atomic_i64_load)},
      {"atomic_i64_store", address(&host::atomic_i64_store)},
      {"atomic_i64_swap", address(&host::atomic_i64_swap)},
      {"atomic_i64_cas", address(&host::atomic_i64_cas)},
      {"atomic_i64_add", address(&host::atomic_i64_fetch_add)},
      {"atomic_i64_sub", address(&host::atomic_i64_fetch_sub)},
      {"atomic_i64_and", address(&host::atomic_i64_fetch_and)},
      {"atomic_i64_or", address(&host::atomic_i64_fetch_or)},

      {"char_is_digit", address(&host::char_is_digit)},
      {"char_is_alphabetic", address(&host::char_is_alphabetic)},
      {"char_is_alphanumeric", address(&host::char_is_alphanumeric)},
      {"char_is_lowercase", address(&host::char_is_lowercase)},
      {"char_is_uppercase", address(&host::char_is_uppercase)},
      {"char_is_whitespace", address(&host::char_is_whitespace)},
      {"char_to_lowercase", address(&host::char_to_lowercase)},
      {"char_to_uppercase", address(&host::char_to_uppercase)},
      {"char_from_u32", address(&host::char_from_u32)},
      {"char_to_digit", address(&host::char_to_digit)},
      {"char_is_control", address(&host::char_is_control)},
      {"char_is_numeric", address(&host::char_is_numeric)},
      {"duration_add", address(&time::duration_add)},
      {"duration_sub", address(&time::duration_sub)},
      {"duration_mul", address(&time::duration_mul)},
      {"duration_div", address(&time::duration_div)},
      {"duration_lt", address(&time::duration_lt)},
      {"duration_eq", address(&time::duration_eq)},
      {"process_command_new", address(&process::process_command_new)},
      {"process_command_arg", address(&process::process_command_arg)},
      {"process_command_output", address(&process::process_command_output)},
      {"process_command_status", address(&process::process_command_status)},
      {"process_output_stdout", address(&process::process_output_stdout)},
      {"process_output_stderr", address(&process::process_output_stderr)},
      {"process_output_status", address(&process::process_output_status)},
      {"thread_spawn", address(&thread_::thread_spawn)},
      {"thread_join", address(&thread_::thread_join)},
      {"thread_sleep_ms", address(&thread_::thread_sleep_ms)},
  };
  // Returned by reference because `compile_host_bindings` makes a span over the vector's storage.
  // Returning the vector by value would leave that span pointing into a temporary destroyed before
  // the caller could read it.
  return bindings;
}

}  // namespace

// The vector converts to a span, a pointer and a length, without copying any row.
// `compile_and_run_kivo` stores the span in its `Flavour`, and it is read only when
// `build_program` reaches `finalize_and_jit`, long after this call has returned; the static
// storage behind `table` keeps it valid until then. `compile_with_diagnostics` passes an empty
// span instead, so a row added here has no effect on programs run through that entry point.
std::span<const HostBinding> compile_host_bindings() { return table(); }

}  // namespace kivo
