// The exported host functions, one list per family. The export check compares
// these names with kivoc's dynamic symbols; the JIT and the runtime object for
// linked programs take their addresses from here. A new family adds its list
// here and one row to the list in `host_families`.
#include <array>
#include <type_traits>
#include <unordered_map>

#include "runtime/c_signature.hpp"
#include "runtime/host.hpp"
#include "runtime/actor/scheduler.hpp"

namespace kivo::runtime {

namespace {

namespace collections = kivo::stdlib::collections;
namespace io = kivo::stdlib::io;
namespace fmt = kivo::stdlib::fmt;
namespace env = kivo::stdlib::env;
namespace time = kivo::stdlib::time;
namespace math = kivo::stdlib::math;
namespace quantum = kivo::stdlib::quantum;

// Turns a typed function pointer into the untyped address stored in a HostSymbol. F is deduced
// from the argument, so each entry needs a name that stands for exactly one function: the address
// of an overloaded name gives nothing to deduce from and does not compile. The type is lost here,
// so whoever calls through the address must cast it back to the matching function type.
template <class F>
void* address(F* fn) {
  // A static_cast cannot turn a function pointer into void*, so this must be a reinterpret_cast.
  // The language leaves support for it to the platform; POSIX systems rely on the same conversion
  // for dlsym.
  return reinterpret_cast<void*>(fn);
}

// Builds one row from a single spelling of the name, so the text, the address and the signature
// cannot drift apart, and a renamed or deleted function stops the build. KIVO_HOST(host, div_i64)
// becomes HostSymbol{"div_i64", address(&host::div_i64), signature_of(&host::div_i64)}. The
// namespace never enters the exported text, so two functions with the same name in different
// namespaces would export the same name. A nested namespace such as actor::map works as the first
// argument because it contains no comma.
#define KIVO_HOST(ns, name) HostSymbol{#name, address(&ns::name), signature_of(&ns::name)}

// Every list function has this shape: it fills a table on its first call and afterwards hands out
// a view of the same rows. The runtime_malloc and runtime_calloc rows here come from stdlib, while
// runtime_free and runtime_realloc come from memory and are listed under the guarded blocks.
std::span<const HostSymbol> memory_symbols() {
  // The table must be static, because the returned span only points at the rows; with an ordinary
  // local array it would dangle as soon as the function returned. A static local is also
  // initialised exactly once, even when several threads make the first call together. The other
  // lists depend on the same two points.
  static const HostSymbol table[] = {
      KIVO_HOST(stdlib, kivo_rt_std_malloc),
      KIVO_HOST(stdlib, kivo_rt_std_free),
      KIVO_HOST(stdlib, std_realloc),
      KIVO_HOST(stdlib, std_calloc),
      KIVO_HOST(stdlib, runtime_malloc),
      KIVO_HOST(stdlib, runtime_calloc),
      KIVO_HOST(stdlib, kivo_rt_std_print),
  };
  // The span takes its length from the array type, so a row can be added or removed without
  // updating a count.
  return table;
}

// This list is wider than its label: besides text functions it holds kivo_sort_cells and
// kivo_reverse_cells, the integer helpers div_i64 and mod_i64, format_value and host_free. The
// family only groups names and sets their place in the search, so moving a row to another list
// keeps its name and address. The string_ rows come from collections, the others from host.
std::span<const HostSymbol> strings_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(host, host_str_len),
      KIVO_HOST(host, host_str_concat),
      KIVO_HOST(host, kivo_str_chars),
      KIVO_HOST(host, kivo_str_slice),
      KIVO_HOST(host, kivo_str_append),
      KIVO_HOST(host, kivo_str_append_char),
      KIVO_HOST(host, kivo_str_share),
      KIVO_HOST(host, kivo_bytes_utf8_error),
      KIVO_HOST(host, kivo_bytes_to_str),
      KIVO_HOST(host, kivo_str_split),
      KIVO_HOST(host, kivo_str_splitn),
      KIVO_HOST(host, kivo_str_split_whitespace),
      KIVO_HOST(host, kivo_str_lines),
      KIVO_HOST(host, kivo_str_is_i64),
      KIVO_HOST(host, kivo_str_to_i64),
      KIVO_HOST(host, kivo_str_is_u64),
      KIVO_HOST(host, kivo_str_is_f64),
      KIVO_HOST(host, kivo_str_to_f64),
      KIVO_HOST(host, kivo_str_parse_error),
      KIVO_HOST(host, kivo_str_from_parts),
      KIVO_HOST(host, kivo_sort_cells),
      KIVO_HOST(host, kivo_reverse_cells),
      KIVO_HOST(host, kivo_cells_contain),
      KIVO_HOST(host, host_str_compare),
      KIVO_HOST(host, host_str_to_lowercase),
      KIVO_HOST(host, host_str_to_uppercase),
      KIVO_HOST(host, host_str_to_ascii_lowercase),
      KIVO_HOST(host, host_str_to_ascii_uppercase),
      KIVO_HOST(host, host_str_repeat),
      KIVO_HOST(host, host_str_trim_matches),
      KIVO_HOST(host, host_str_strip),
      KIVO_HOST(host, host_str_trim),
      KIVO_HOST(host, host_str_lstrip),
      KIVO_HOST(host, host_str_rstrip),
      KIVO_HOST(host, host_str_starts_with),
      KIVO_HOST(host, host_str_ends_with),
      KIVO_HOST(host, host_str_contains),
      KIVO_HOST(host, host_str_find),
      KIVO_HOST(host, kivo_str_rfind),
      KIVO_HOST(host, kivo_str_replacen),
      KIVO_HOST(host, kivo_str_eq_ignore_ascii_case),
      KIVO_HOST(host, host_str_count),
      KIVO_HOST(host, host_str_replace),
      KIVO_HOST(host, host_str_split),
      KIVO_HOST(host, host_str_join),
      KIVO_HOST(host, host_str_isalpha),
      KIVO_HOST(host, host_str_isnumeric),
      KIVO_HOST(host, to_string_i64),
      KIVO_HOST(host, to_string_bool),
      KIVO_HOST(host, to_string_str),
      KIVO_HOST(host, to_string_u64),
      KIVO_HOST(host, to_string_char),
      KIVO_HOST(host, format_value),
      KIVO_HOST(host, host_free),
      KIVO_HOST(host, div_i64),
      KIVO_HOST(host, mod_i64),
      KIVO_HOST(collections, string_new),
      KIVO_HOST(collections, string_from),
      KIVO_HOST(collections, string_len),
      KIVO_HOST(collections, string_is_empty),
      KIVO_HOST(collections, string_concat),
  };
  return table;
}

// Only the char_ functions are here; the conversion of a character to text, to_string_char, is in
// the strings list.
std::span<const HostSymbol> characters_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(host, char_from_u32),
      KIVO_HOST(host, char_is_alphabetic),
      KIVO_HOST(host, char_is_alphanumeric),
      KIVO_HOST(host, char_is_control),
      KIVO_HOST(host, char_is_digit),
      KIVO_HOST(host, char_is_numeric),
      KIVO_HOST(host, char_is_lowercase),
      KIVO_HOST(host, char_is_uppercase),
      KIVO_HOST(host, char_is_whitespace),
      KIVO_HOST(host, char_to_digit),
      KIVO_HOST(host, char_to_lowercase),
      KIVO_HOST(host, char_to_uppercase),
  };
  return table;
}

// Several sets of array functions sit side by side, told apart only by prefix: array_get,
// stack_array_get, dynamic_array_get and kivo_rt_array_get are four exports with their own rows.
// In the same way kivo_rt_println_i64 is a different name from println_i64 in the console list,
// and neither hides the other.
std::span<const HostSymbol> arrays_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(host, array_new),
      KIVO_HOST(host, array_len),
      KIVO_HOST(host, array_get),
      KIVO_HOST(host, array_set),
      KIVO_HOST(host, array_push),
      KIVO_HOST(host, array_set_len),
      KIVO_HOST(host, array_free),
      KIVO_HOST(host, stack_array_get),
      KIVO_HOST(host, stack_array_set),
      KIVO_HOST(host, dynamic_array_new),
      KIVO_HOST(host, dynamic_array_get),
      KIVO_HOST(host, dynamic_array_len),
      KIVO_HOST(host, dynamic_array_push),
      KIVO_HOST(kivo_runtime, kivo_rt_array_get),
      KIVO_HOST(kivo_runtime, kivo_rt_array_set),
      KIVO_HOST(kivo_runtime, kivo_rt_sieve_new),
      KIVO_HOST(kivo_runtime, kivo_rt_println_i64),
  };
  return table;
}

// The kivo_map_ functions are listed here with the vectors, not under cells and maps.
// kivo_vec_push and vec_push are separate exports, so a change to one row does not affect callers
// of the other.
std::span<const HostSymbol> vectors_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(collections, kivo_vec_new),
      KIVO_HOST(collections, kivo_vec_push),
      KIVO_HOST(collections, kivo_vec_get),
      KIVO_HOST(collections, kivo_vec_set),
      KIVO_HOST(collections, kivo_vec_len),
      KIVO_HOST(collections, kivo_map_new),
      KIVO_HOST(collections, kivo_map_new_like),
      KIVO_HOST(collections, kivo_map_insert),
      KIVO_HOST(collections, kivo_map_contains),
      KIVO_HOST(collections, kivo_map_get),
      KIVO_HOST(collections, kivo_map_slot),
      KIVO_HOST(collections, kivo_map_remove),
      KIVO_HOST(collections, kivo_map_len),
      KIVO_HOST(collections, kivo_map_key_at),
      KIVO_HOST(collections, kivo_map_value_at),
      KIVO_HOST(collections, kivo_map_value_slot_at),
      KIVO_HOST(collections, kivo_vec_capacity),
      KIVO_HOST(collections, kivo_vec_pop),
      KIVO_HOST(collections, kivo_vec_clear),
      KIVO_HOST(collections, kivo_vec_free),
      KIVO_HOST(collections, vec_new),
      KIVO_HOST(collections, vec_push),
      KIVO_HOST(collections, vec_get),
      KIVO_HOST(collections, vec_pop),
      KIVO_HOST(collections, vec_len),
  };
  return table;
}

// Three sets of map functions meet here: kivo_rt_map_ from actor::map, map_ from map and hashmap_
// from collections. A fourth, kivo_map_, is in the vectors list. Their prefixes are what keep
// names such as map_get and hashmap_get apart, since the namespaces are not part of the exported
// text.
std::span<const HostSymbol> cells_and_maps_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(host, option_make_some),
      KIVO_HOST(host, option_make_none),
      KIVO_HOST(host, option_is_some),
      KIVO_HOST(host, option_get_data),
      KIVO_HOST(host, option_free),
      KIVO_HOST(host, host_result_make_ok),
      KIVO_HOST(host, host_result_make_err),
      KIVO_HOST(host, host_result_is_ok),
      KIVO_HOST(host, host_result_get_data),
      KIVO_HOST(host, host_result_free),
      KIVO_HOST(host, kivo_int_checked),
      KIVO_HOST(host, kivo_int_saturating),
      KIVO_HOST(host, kivo_int_wrapping),
      KIVO_HOST(host, kivo_int_overflows),
      KIVO_HOST(host, kivo_int_abs_diff),
      KIVO_HOST(host, kivo_int_bits),
      KIVO_HOST(actor::map, kivo_rt_map_new),
      KIVO_HOST(actor::map, kivo_rt_map_insert),
      KIVO_HOST(actor::map, kivo_rt_map_get),
      KIVO_HOST(actor::map, kivo_rt_map_free),
      KIVO_HOST(map, map_new),
      KIVO_HOST(map, map_insert),
      KIVO_HOST(map, map_get),
      KIVO_HOST(map, map_free),
      KIVO_HOST(collections, hashmap_new),
      KIVO_HOST(collections, hashmap_insert),
      KIVO_HOST(collections, hashmap_get),
      KIVO_HOST(collections, hashmap_len),
      KIVO_HOST(collections, hashmap_remove),
  };
  return table;
}

// The host_ prefix matters here: KIVO_HOST(sync, host_atomic_bool_new) exports
// "host_atomic_bool_new", while KIVO_HOST(host, atomic_bool_new) exports "atomic_bool_new".
// Dropping the prefix from a sync function would give two rows with one name, and the earlier row
// would win.
std::span<const HostSymbol> atomics_and_futures_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(host, atomic_bool_new),
      KIVO_HOST(host, atomic_bool_load),
      KIVO_HOST(host, atomic_bool_store),
      KIVO_HOST(host, atomic_bool_swap),
      KIVO_HOST(host, atomic_bool_cas),
      KIVO_HOST(host, atomic_i32_new),
      KIVO_HOST(host, atomic_i32_load),
      KIVO_HOST(host, atomic_i32_store),
      KIVO_HOST(host, atomic_i64_new),
      KIVO_HOST(host, atomic_i64_load),
      KIVO_HOST(host, atomic_i64_store),
      KIVO_HOST(host, atomic_i64_swap),
      KIVO_HOST(host, atomic_i64_cas),
      KIVO_HOST(host, atomic_i64_fetch_add),
      KIVO_HOST(host, atomic_i64_fetch_sub),
      KIVO_HOST(host, atomic_i64_fetch_and),
      KIVO_HOST(host, atomic_i64_fetch_or),
      KIVO_HOST(host, atomic_i64_fetch_xor),
      KIVO_HOST(sync, host_atomic_bool_new),
      KIVO_HOST(sync, host_atomic_bool_load),
      KIVO_HOST(sync, host_atomic_bool_store),
      KIVO_HOST(sync, host_atomic_usize_new),
      KIVO_HOST(sync, host_atomic_usize_load),
      KIVO_HOST(sync, host_atomic_usize_store),
      KIVO_HOST(sync, host_atomic_usize_fetch_add),
      KIVO_HOST(sync, host_atomic_usize_fetch_sub),
      KIVO_HOST(host, future_poll_alloc),
      KIVO_HOST(host, future_ready),
      KIVO_HOST(host, future_poll),
      KIVO_HOST(host, future_result),
      KIVO_HOST(host, future_state_get),
      KIVO_HOST(host, future_state_set),
      KIVO_HOST(host, future_poll_free),
  };
  return table;
}

// Some names here carry no prefix at all, such as "println", "flush" and "panic". They occupy
// those plain words for the whole export set, so a later family that reused one would never be
// reached by name. The io namespace is split between two lists: its file_ functions are under
// files and paths.
std::span<const HostSymbol> console_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(io, print_i64),
      KIVO_HOST(io, println_i64),
      KIVO_HOST(io, print_f64),
      KIVO_HOST(io, println_f64),
      KIVO_HOST(io, print_bool),
      KIVO_HOST(io, println_bool),
      KIVO_HOST(io, print_str),
      KIVO_HOST(io, println_str),
      KIVO_HOST(io, print_u64),
      KIVO_HOST(io, print_value),
      KIVO_HOST(io, print_char),
      KIVO_HOST(io, eprint_str),
      KIVO_HOST(io, println),
      KIVO_HOST(io, flush),
      KIVO_HOST(io, io_flush),
      KIVO_HOST(io, io_write),
      KIVO_HOST(io, io_read_line),
      KIVO_HOST(io, kivo_stdin_line),
      KIVO_HOST(io, kivo_stdin_rest),
      KIVO_HOST(io, stream_new),
      KIVO_HOST(io, stream_write),
      KIVO_HOST(io, stream_read),
      KIVO_HOST(io, std_args),
      KIVO_HOST(io, std_println),
      KIVO_HOST(io, test_return_i64),
      KIVO_HOST(io, panic),
      KIVO_HOST(io, kivo_process_exit),
      KIVO_HOST(fmt, fmt_format),
      KIVO_HOST(fmt, fmt_debug),
      KIVO_HOST(fmt, fmt_display),
      KIVO_HOST(fmt, fmt_write),
  };
  return table;
}

// These rows need the separate include of the actor scheduler header. The similarly named
// scheduler_register_waker and scheduler_run_reactor belong to the reactor namespace and are
// listed there.
std::span<const HostSymbol> scheduler_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(actor::scheduler, kivo_rt_init_runtime),
      KIVO_HOST(actor::scheduler, kivo_rt_host_spawn),
  };
  return table;
}

// The kivo_rt_actor_mpsc_ functions are part of actor::channel and so are listed here; the mpsc
// namespace has its own list.
std::span<const HostSymbol> actor_channels_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(actor::channel, kivo_rt_channel_new),
      KIVO_HOST(actor::channel, kivo_rt_channel_send),
      KIVO_HOST(actor::channel, kivo_rt_channel_recv),
      KIVO_HOST(actor::channel, kivo_rt_actor_mpsc_send),
      KIVO_HOST(actor::channel, kivo_rt_actor_mpsc_recv),
      KIVO_HOST(actor::channel, kivo_rt_actor_mpsc_try_recv),
  };
  return table;
}

// Lookups compare whole names, so the host_ prefix is required: "host_mpsc_send" is found,
// "mpsc_send" is not.
std::span<const HostSymbol> mpsc_channels_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(mpsc, host_mpsc_channel),
      KIVO_HOST(mpsc, host_mpsc_clone_sender),
      KIVO_HOST(mpsc, host_mpsc_send),
      KIVO_HOST(mpsc, host_mpsc_recv),
      KIVO_HOST(mpsc, host_mpsc_try_recv),
  };
  return table;
}

// The timerfd_create row is written by hand because its address comes from a call to
// reactor::timerfd_create_address() and not from a function of that name in reactor; the name is
// also that of a Linux library function. The row passes no signature, so that field keeps the
// default of HostSymbol, and code that reads signatures must allow for it. host_tls_handshake is
// listed here although it comes from host.
std::span<const HostSymbol> reactor_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(reactor, reactor_create),
      KIVO_HOST(reactor, reactor_add),
      KIVO_HOST(reactor, reactor_modify),
      KIVO_HOST(reactor, reactor_remove),
      KIVO_HOST(reactor, reactor_poll),
      KIVO_HOST(reactor, reactor_event_fd),
      KIVO_HOST(reactor, reactor_event_flags),
      KIVO_HOST(reactor, reactor_destroy),
      KIVO_HOST(reactor, waker_create),
      KIVO_HOST(reactor, waker_wake),
      KIVO_HOST(reactor, waker_consume),
      KIVO_HOST(reactor, waker_destroy),
      KIVO_HOST(reactor, scheduler_register_waker),
      KIVO_HOST(reactor, scheduler_run_reactor),
      KIVO_HOST(reactor, set_nonblocking),
      KIVO_HOST(reactor, monotonic_ns),
      HostSymbol{"timerfd_create", reactor::timerfd_create_address()},
      KIVO_HOST(reactor, timerfd_set),
      KIVO_HOST(reactor, timerfd_set_absolute),
      KIVO_HOST(reactor, timerfd_read),
      KIVO_HOST(reactor, blocking_spawn),
      KIVO_HOST(host, host_tls_handshake),
  };
  return table;
}

// io is the alias declared above for the stdlib namespace, while fs and path have no alias in this
// file and are looked up from kivo::runtime outwards. Adding an alias with either name here could
// make these rows bind to different functions.
std::span<const HostSymbol> files_and_paths_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(io, file_open),
      KIVO_HOST(io, file_read),
      KIVO_HOST(io, file_write),
      KIVO_HOST(io, file_close),
      KIVO_HOST(fs, fs_read_to_string),
      KIVO_HOST(fs, fs_write),
      KIVO_HOST(fs, fs_create_dir),
      KIVO_HOST(fs, fs_create_dir_all),
      KIVO_HOST(fs, fs_remove_file),
      KIVO_HOST(fs, fs_remove_dir),
      KIVO_HOST(fs, fs_rename),
      KIVO_HOST(fs, fs_copy),
      KIVO_HOST(fs, fs_exists),
      KIVO_HOST(fs, fs_is_file),
      KIVO_HOST(fs, fs_is_dir),
      KIVO_HOST(fs, fs_metadata_len),
      KIVO_HOST(fs, fs_read_dir),
      KIVO_HOST(fs, fs_canonicalize),
      KIVO_HOST(path, path_as_str),
      KIVO_HOST(path, path_parent),
      KIVO_HOST(path, path_file_name),
      KIVO_HOST(path, path_extension),
      KIVO_HOST(path, path_has_extension),
      KIVO_HOST(path, path_set_extension),
      KIVO_HOST(path, path_join),
      KIVO_HOST(path, path_is_absolute),
      KIVO_HOST(path, path_absolute),
  };
  return table;
}

// In front of :: the compiler considers only namespaces and types, so the time alias works even
// though the C library has a function called time. thread_sleep is listed here because it comes
// from the time namespace; thread_sleep_ms is with the threads.
std::span<const HostSymbol> environment_and_time_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(env, env_args),
      KIVO_HOST(env, env_arg_count),
      KIVO_HOST(env, env_arg),
      KIVO_HOST(env, env_var),
      KIVO_HOST(env, env_var_exists),
      KIVO_HOST(env, env_set_var),
      KIVO_HOST(env, env_current_dir),
      KIVO_HOST(env, env_set_current_dir),
      KIVO_HOST(env, env_home_dir),
      KIVO_HOST(env, env_temp_dir),
      KIVO_HOST(env, env_cpu_count),
      KIVO_HOST(env, env_os),
      KIVO_HOST(env, env_arch),
      KIVO_HOST(time, duration_from_secs),
      KIVO_HOST(time, duration_from_millis),
      KIVO_HOST(time, duration_from_micros),
      KIVO_HOST(time, duration_from_nanos),
      KIVO_HOST(time, duration_as_secs),
      KIVO_HOST(time, duration_as_millis),
      KIVO_HOST(time, duration_as_micros),
      KIVO_HOST(time, duration_as_nanos),
      KIVO_HOST(time, duration_add),
      KIVO_HOST(time, duration_sub),
      KIVO_HOST(time, duration_mul),
      KIVO_HOST(time, duration_div),
      KIVO_HOST(time, duration_eq),
      KIVO_HOST(time, duration_lt),
      KIVO_HOST(time, instant_now),
      KIVO_HOST(time, instant_elapsed),
      KIVO_HOST(time, system_time_now),
      KIVO_HOST(time, system_time_since_epoch),
      KIVO_HOST(time, unix_epoch),
      KIVO_HOST(time, thread_sleep),
      KIVO_HOST(host, host_datetime_now),
  };
  return table;
}

// Two rows come from host and not from net: host_str_all_interfaces, which is absent from the
// strings list despite its name, and host_http_get.
std::span<const HostSymbol> network_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(net, tcp_connect),
      KIVO_HOST(net, tcp_bind),
      KIVO_HOST(net, tcp_accept),
      KIVO_HOST(net, tcp_read),
      KIVO_HOST(net, tcp_write),
      KIVO_HOST(net, tcp_close),
      KIVO_HOST(net, tcp_local_addr),
      KIVO_HOST(net, tcp_peer_addr),
      KIVO_HOST(host, host_str_all_interfaces),
      KIVO_HOST(host, host_http_get),
  };
  return table;
}

// The trailing underscore belongs to the namespace thread_ alone; the exported text is
// "thread_join". Filling the table only takes addresses, so no process or thread is started by it.
std::span<const HostSymbol> processes_and_threads_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(process, process_command_new),
      KIVO_HOST(process, process_command_arg),
      KIVO_HOST(process, process_command_status),
      KIVO_HOST(process, process_command_output),
      KIVO_HOST(process, process_output_status),
      KIVO_HOST(process, process_output_stdout),
      KIVO_HOST(process, process_output_stderr),
      KIVO_HOST(thread_, thread_spawn),
      KIVO_HOST(thread_, thread_join),
      KIVO_HOST(thread_, thread_sleep_ms),
  };
  return table;
}

// The simd_ and vector_ functions overlap in name, as in simd_add_i32x4 and vector_add_i32x4, but
// each is an export of its own. This list and the next two all draw on the simd namespace.
std::span<const HostSymbol> simd_vectors_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(simd, simd_splat_i32x4),
      KIVO_HOST(simd, simd_splat_i64x2),
      KIVO_HOST(simd, simd_splat_f32x4),
      KIVO_HOST(simd, simd_load_i32x4),
      KIVO_HOST(simd, simd_store_i32x4),
      KIVO_HOST(simd, simd_add_i32x4),
      KIVO_HOST(simd, simd_sub_i32x4),
      KIVO_HOST(simd, simd_mul_i32x4),
      KIVO_HOST(simd, simd_extract_i32x4),
      KIVO_HOST(simd, simd_insert_i32x4),
      KIVO_HOST(simd, simd_free_i32x4),
      KIVO_HOST(simd, simd_free_i64x2),
      KIVO_HOST(simd, simd_free_f32x4),
      KIVO_HOST(simd, vector_make_i32x4),
      KIVO_HOST(simd, vector_make_u64x8),
      KIVO_HOST(simd, vector_splat_i32x4),
      KIVO_HOST(simd, vector_splat_u64x8),
      KIVO_HOST(simd, vector_get_i32x4),
      KIVO_HOST(simd, vector_get_u64x8),
      KIVO_HOST(simd, vector_set_i32x4),
      KIVO_HOST(simd, vector_set_u64x8),
      KIVO_HOST(simd, vector_add_i32x4),
      KIVO_HOST(simd, vector_sub_i32x4),
      KIVO_HOST(simd, vector_mul_i32x4),
      KIVO_HOST(simd, vector_add_u64x8),
      KIVO_HOST(simd, vector_sub_u64x8),
      KIVO_HOST(simd, vector_mul_u64x8),
      KIVO_HOST(simd, vector_free_i32x4),
      KIVO_HOST(simd, vector_free_u64x8),
  };
  return table;
}

// test_intrinsics is exported like the rest, so its name is as much taken as those with the
// intrinsic_ prefix.
std::span<const HostSymbol> bit_intrinsics_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(simd, intrinsic_popcnt_u64),
      KIVO_HOST(simd, intrinsic_tzcnt_u64),
      KIVO_HOST(simd, intrinsic_lzcnt_u64),
      KIVO_HOST(simd, intrinsic_bsf_u64),
      KIVO_HOST(simd, intrinsic_bsr_u64),
      KIVO_HOST(simd, intrinsic_rotl_u64),
      KIVO_HOST(simd, intrinsic_rotr_u64),
      KIVO_HOST(simd, intrinsic_bswap_u64),
      KIVO_HOST(simd, intrinsic_clflush),
      KIVO_HOST(simd, intrinsic_sfence),
      KIVO_HOST(simd, intrinsic_lfence),
      KIVO_HOST(simd, intrinsic_mfence),
      KIVO_HOST(simd, intrinsic_pause),
      KIVO_HOST(simd, test_intrinsics),
  };
  return table;
}

// These are the barest names in the export set. They work because a lookup compares complete
// names: "eq" does not match "eq_i64", although one begins with the other. A prefix comparison
// would return the wrong function here.
std::span<const HostSymbol> integer_comparisons_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(simd, eq),
      KIVO_HOST(simd, eq_i64),
      KIVO_HOST(simd, ne),
      KIVO_HOST(simd, ne_i64),
      KIVO_HOST(simd, lt),
      KIVO_HOST(simd, lt_i64),
      KIVO_HOST(simd, le),
      KIVO_HOST(simd, le_i64),
      KIVO_HOST(simd, gt),
      KIVO_HOST(simd, gt_i64),
      KIVO_HOST(simd, ge),
      KIVO_HOST(simd, ge_i64),
  };
  return table;
}

// The _bulletproof functions are additional exports and replace nothing: runtime_free and
// runtime_free_bulletproof resolve to separate rows. Which one runs depends only on the name the
// caller asks for.
std::span<const HostSymbol> guarded_blocks_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(memory, runtime_free),
      KIVO_HOST(memory, runtime_realloc),
      KIVO_HOST(memory, runtime_check_bounds),
      KIVO_HOST(memory_bulletproof, runtime_malloc_bulletproof),
      KIVO_HOST(memory_bulletproof, runtime_calloc_bulletproof),
      KIVO_HOST(memory_bulletproof, runtime_free_bulletproof),
      KIVO_HOST(memory_bulletproof, runtime_realloc_bulletproof),
      KIVO_HOST(memory_bulletproof, runtime_array_bounds_check),
      KIVO_HOST(memory_bulletproof, runtime_validate_canary),
      KIVO_HOST(memory_bulletproof, test_bulletproof_memory),
      KIVO_HOST(memory_bulletproof, test_bulletproof_features),
  };
  return table;
}

// Constants such as math_pi go through the same macro as math_sin, so the table holds an address
// for them and not the number itself.
std::span<const HostSymbol> maths_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(math, math_pi),
      KIVO_HOST(math, math_e),
      KIVO_HOST(math, math_tau),
      KIVO_HOST(math, math_ln2),
      KIVO_HOST(math, math_ln10),
      KIVO_HOST(math, math_log2_e),
      KIVO_HOST(math, math_log10_e),
      KIVO_HOST(math, math_sqrt2),
      KIVO_HOST(math, math_sqrt3),
      KIVO_HOST(math, math_sin),
      KIVO_HOST(math, math_cos),
      KIVO_HOST(math, math_tan),
      KIVO_HOST(math, math_asin),
      KIVO_HOST(math, math_acos),
      KIVO_HOST(math, math_atan),
      KIVO_HOST(math, math_atan2),
      KIVO_HOST(math, math_exp),
      KIVO_HOST(math, math_exp2),
      KIVO_HOST(math, math_ln),
      KIVO_HOST(math, math_log10),
      KIVO_HOST(math, math_log2),
      KIVO_HOST(math, math_log),
      KIVO_HOST(math, math_pow),
      KIVO_HOST(math, math_sqrt),
      KIVO_HOST(math, math_cbrt),
      KIVO_HOST(math, math_hypot),
      KIVO_HOST(math, math_sinh),
      KIVO_HOST(math, math_cosh),
      KIVO_HOST(math, math_tanh),
      KIVO_HOST(math, math_asinh),
      KIVO_HOST(math, math_acosh),
      KIVO_HOST(math, math_atanh),
      KIVO_HOST(math, math_abs),
      KIVO_HOST(math, math_floor),
      KIVO_HOST(math, math_ceil),
      KIVO_HOST(math, math_round),
      KIVO_HOST(math, math_trunc),
      KIVO_HOST(math, math_fract),
      KIVO_HOST(math, math_signum),
      KIVO_HOST(math, math_gcd),
      KIVO_HOST(math, math_lcm),
      KIVO_HOST(math, math_is_prime),
      KIVO_HOST(math, math_next_prime),
      KIVO_HOST(math, math_prime_factors),
  };
  return table;
}

// quantum is the alias for the stdlib namespace declared at the top, so these rows bind to
// kivo::stdlib::quantum.
std::span<const HostSymbol> quantum_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(quantum, quantum_state_new),
      KIVO_HOST(quantum, quantum_circuit_new),
      KIVO_HOST(quantum, quantum_circuit_h),
      KIVO_HOST(quantum, quantum_circuit_cnot),
      KIVO_HOST(quantum, quantum_circuit_measure),
      KIVO_HOST(quantum, quantum_circuit_execute),
      KIVO_HOST(quantum, shors_algorithm_new),
      KIVO_HOST(quantum, shors_algorithm_factor),
      KIVO_HOST(quantum, grovers_algorithm_new),
      KIVO_HOST(quantum, grovers_algorithm_search),
  };
  return table;
}

// The identity_ prefix keeps these apart from the plain string functions: "identity_host_str_len"
// finds a row here and "host_str_len" one in the strings list, so listing this family does not
// redirect ordinary string calls.
std::span<const HostSymbol> identity_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(identity::integration, init_global_identity_context),
      KIVO_HOST(identity::integration, reset_global_identity_context),
      KIVO_HOST(identity::integration, identity_host_str_len),
      KIVO_HOST(identity::integration, identity_host_str_contains),
      KIVO_HOST(identity::integration, identity_host_str_starts_with),
      KIVO_HOST(identity::integration, identity_host_str_ends_with),
      KIVO_HOST(identity::integration, identity_host_str_concat),
      KIVO_HOST(identity::integration, identity_host_str_trim),
      KIVO_HOST(identity::integration, identity_host_str_replace),
      KIVO_HOST(identity::integration, identity_host_str_to_lowercase),
      KIVO_HOST(identity::integration, identity_host_str_to_uppercase),
  };
  return table;
}

// The future_ functions are listed with the atomics; only the async namespace is here. As this is
// the last family, a search for "host_async_await" passes over every other row first.
std::span<const HostSymbol> futures_executor_symbols() {
  static const HostSymbol table[] = {
      KIVO_HOST(async, host_async_spawn),
      KIVO_HOST(async, host_async_await),
  };
  return table;
}

#undef KIVO_HOST


}  // namespace

// Built on first use, so callers running during static initialisation see
// complete lists.
std::span<const HostFamily> host_families() noexcept {
  // The first call runs every list function, so all the tables exist once this array does. A list
  // without a row here is invisible to both lookups below, even though it compiles. The order of
  // the rows matters as well: if a name were listed twice, the family nearer the top would supply
  // it.
  static const HostFamily families[] = {
      {"memory", memory_symbols()},
      {"arrays", arrays_symbols()},
      {"vectors", vectors_symbols()},
      {"cells and maps", cells_and_maps_symbols()},
      {"atomics and futures", atomics_and_futures_symbols()},
      {"strings", strings_symbols()},
      {"characters", characters_symbols()},
      {"console", console_symbols()},
      {"scheduler", scheduler_symbols()},
      {"actor channels", actor_channels_symbols()},
      {"mpsc channels", mpsc_channels_symbols()},
      {"reactor", reactor_symbols()},
      {"files and paths", files_and_paths_symbols()},
      {"environment and time", environment_and_time_symbols()},
      {"network", network_symbols()},
      {"processes and threads", processes_and_threads_symbols()},
      {"simd vectors", simd_vectors_symbols()},
      {"bit intrinsics", bit_intrinsics_symbols()},
      {"integer comparisons", integer_comparisons_symbols()},
      {"guarded blocks", guarded_blocks_symbols()},
      {"maths", maths_symbols()},
      {"quantum", quantum_symbols()},
      {"identity", identity_symbols()},
      {"futures executor", futures_executor_symbols()},
  };
  // The view stays valid for the rest of the program, so callers may keep it, and its order is the
  // same on every call.
  return families;
}

// Walks the families in order and compares the whole name, case included, with each row. For
// "div_i64" it passes memory, arrays, vectors, cells and maps, and atomics and futures, then finds
// the row in strings, the sixth family. Nothing is cached, so each call costs time in proportion
// to the rows before the match, and an unknown name costs a full pass.
void* find_host_symbol(std::string_view name) noexcept {
  for (const HostFamily& family : host_families()) {
    for (const HostSymbol& symbol : family.symbols) {
      // Stopping at the first match gives the same choice as the map in host_signature, which
      // keeps the first entry for a name. Changing one without the other could pair an address
      // with the signature of a different function.
      if (symbol.name == name) return symbol.address;
    }
  }
  // An unknown name is an ordinary result and not an error here, so the caller has to test for
  // null before using the address.
  return nullptr;
}

// Gives the signature recorded for a name, through a hash map and not by a scan like the one
// above. The argument is only read during the call, so it may be a temporary. An empty result is
// what an unknown name yields; to learn whether a name is exported, ask find_host_symbol.
std::string_view host_signature(std::string_view name) noexcept {
  // The lambda is called on the spot, so the map is filled once, on the first call, and is const
  // from then on; concurrent calls afterwards only read it. The keys are views that copy no text,
  // which works because the macro's names are string literals and live as long as the program. The
  // function is noexcept, so running out of memory while the map is filled ends the program.
  static const auto signatures = [] {
    std::unordered_map<std::string_view, std::string_view> by_name;
    for (const HostFamily& family : host_families()) {
      // The first listing of a name is the one the JIT binds.
      for (const HostSymbol& symbol : family.symbols) by_name.emplace(symbol.name, symbol.signature);
    }
    return by_name;
  }();
  // Uses find because operator[] would add an entry for each unknown name, and does not compile on
  // a const map.
  auto found = signatures.find(name);
  return found == signatures.end() ? std::string_view{} : found->second;
}

}  // namespace kivo::runtime
