// The JIT's host bindings: which declared name reaches which host function.
// Applied in order: the fixed list, the vector prefix rule, the first table,
// the second table; a name is bound only when the module has a function of
// that exact name. Several names reach a host function of another name
// ("host_mpsc_*" reach the actor channels, not the exported mpsc family).
#include "backend/codegen/codegen.hpp"
#include "runtime/c_signature.hpp"
#include "runtime/host.hpp"
#include "runtime/actor/scheduler.hpp"

namespace kivo::backend::codegen {

namespace {

namespace host = kivo::runtime::host;
namespace rt_std = kivo::runtime::stdlib;
namespace kr = kivo::runtime::kivo_runtime;
namespace actor_map = kivo::runtime::actor::map;
namespace channel = kivo::runtime::actor::channel;
namespace reactor = kivo::runtime::reactor;
namespace scheduler = kivo::runtime::actor::scheduler;
namespace collections = kivo::stdlib::collections;
namespace fs = kivo::runtime::fs;
namespace path = kivo::runtime::path;
namespace net = kivo::runtime::net;
namespace time = kivo::stdlib::time;
namespace process = kivo::runtime::process;
namespace thread_ = kivo::runtime::thread_;

// Pairs the names a compiled program may declare with the addresses and signatures of functions in
// the host process. Each pair is made by bind; three builders return lists of them, and a separate
// rule recognises vector names by their prefix. A caller either takes the lists whole through
// host_binding_tables or asks about a single name, in which case the prefix rule answers before
// the lists are searched. The only state kept between calls is the copy of the lists that the
// signature lookup builds on first use.
template <class F>
void* address(F* fn) {
  // No implicit conversion leads from a function pointer to void*, and C++ supports this cast only
  // conditionally; it relies on a platform where code addresses fit a data pointer, as POSIX
  // requires.
  return reinterpret_cast<void*>(fn);
}

// The signature comes from the host function's own type, so the table
// cannot drift from the functions it binds.
template <class R, class... Args, bool N>
HostBinding bind(std::string_view declared_name, R (*fn)(Args...) noexcept(N)) {
  // R, Args and N are deduced from the pointer, so functions with and without noexcept both fit,
  // while an overloaded host function would leave the deduction ambiguous. The address loses its
  // type here, so the signature is what still tells how arguments and result are passed.
  return {.declared_name = declared_name, .host_function = address(fn), .signature = runtime::signature_of(fn)};
}

// Several names may share one target: println_i64 and kivo_println_i64 reach the same function,
// and the bool array accessors reach the same pair as the i64 ones, so they pass and return the
// same C types. A name has to be spelled as the module declares it, which is why
// scheduler::init_runtime keeps its colons.
std::vector<HostBinding> fixed_list() {
  return {
      // A program's own malloc must hand out what its free takes back: the
      // C library's malloc under that name would give blocks free refuses.
      bind("malloc", &rt_std::kivo_rt_std_malloc),
      bind("free", &rt_std::kivo_rt_std_free),
      bind("host_str_concat", &host::host_str_concat),
      bind("host_str_to_lowercase", &host::host_str_to_lowercase),
      bind("host_str_to_uppercase", &host::host_str_to_uppercase),
      bind("host_str_to_ascii_lowercase", &host::host_str_to_ascii_lowercase),
      bind("host_str_to_ascii_uppercase", &host::host_str_to_ascii_uppercase),
      bind("host_str_repeat", &host::host_str_repeat),
      bind("host_str_trim_matches", &host::host_str_trim_matches),
      bind("host_str_trim", &host::host_str_trim),
      bind("host_str_len", &host::host_str_len),
      bind("host_str_starts_with", &host::host_str_starts_with),
      bind("host_str_ends_with", &host::host_str_ends_with),
      bind("host_str_contains", &host::host_str_contains),
      bind("host_str_replace", &host::host_str_replace),
      bind("host_str_split", &host::host_str_split),
      bind("host_str_join", &host::host_str_join),
      bind("host_str_find", &host::host_str_find),
      bind("host_str_count", &host::host_str_count),
      bind("host_str_strip", &host::host_str_strip),
      bind("host_str_lstrip", &host::host_str_lstrip),
      bind("host_str_rstrip", &host::host_str_rstrip),
      bind("host_str_isalpha", &host::host_str_isalpha),
      bind("host_str_isnumeric", &host::host_str_isnumeric),
      bind("channel_send", &channel::kivo_rt_channel_send),
      bind("channel_recv", &channel::kivo_rt_channel_recv),
      bind("host_mpsc_channel", &channel::kivo_rt_channel_new),
      bind("host_mpsc_send", &channel::kivo_rt_actor_mpsc_send),
      bind("host_mpsc_recv", &channel::kivo_rt_actor_mpsc_recv),
      bind("host_mpsc_try_recv", &channel::kivo_rt_actor_mpsc_try_recv),
      bind("create_waker", &reactor::waker_create),
      bind("wake_waker", &reactor::waker_wake),
      bind("spawn", &scheduler::kivo_rt_host_spawn),
      bind("http_get", &host::host_http_get),
      bind("tls_handshake", &host::host_tls_handshake),
      bind("host_result_is_ok", &host::host_result_is_ok),
      bind("host_result_get_data", &host::host_result_get_data),
      bind("map_new", &actor_map::kivo_rt_map_new),
      bind("map_insert", &actor_map::kivo_rt_map_insert),
      bind("map_get", &actor_map::kivo_rt_map_get),
      bind("scheduler::init_runtime", &scheduler::kivo_rt_init_runtime),
      bind("array_new", &host::array_new),
      bind("array_push", &host::array_push),
      bind("array_len", &host::array_len),
      bind("array_get", &host::array_get),
      bind("array_set", &host::array_set),
      bind("array_free", &host::array_free),
      bind("future_poll_alloc", &host::future_poll_alloc),
      bind("future_poll_free", &host::future_poll_free),
      bind("future_state_get", &host::future_state_get),
      bind("future_state_set", &host::future_state_set),
      bind("future_poll", &host::future_poll),
      bind("future_result", &host::future_result),
      bind("future_ready", &host::future_ready),
      bind("kivo_array_get_i64", &kr::kivo_rt_array_get),
      bind("kivo_array_set_i64", &kr::kivo_rt_array_set),
      bind("kivo_array_get_bool", &kr::kivo_rt_array_get),
      bind("kivo_array_set_bool", &kr::kivo_rt_array_set),
      bind("kivo_sieve_new", &kr::kivo_rt_sieve_new),
      bind("kivo_print_i64", &rt_std::kivo_rt_std_print),
      bind("kivo_println_i64", &kr::kivo_rt_println_i64),
      bind("println_i64", &kr::kivo_rt_println_i64),
      bind("vec_new", &collections::kivo_vec_new),
      bind("vec_push", &collections::kivo_vec_push),
      bind("vec_pop", &collections::kivo_vec_pop),
      bind("vec_get", &collections::kivo_vec_get),
      bind("vec_set", &collections::kivo_vec_set),
      bind("vec_len", &collections::kivo_vec_len),
      bind("vec_capacity", &collections::kivo_vec_capacity),
      bind("vec_clear", &collections::kivo_vec_clear),
      bind("vec_free", &collections::kivo_vec_free),
  };
}

// Here atomic_i64_add and atomic_i64_sub reach the fetch_add and fetch_sub functions; the other
// entries bind a function under its own name. Renaming a host function changes only the right-hand
// side, since the left is what programs declare.
std::vector<HostBinding> first_table() {
  return {
      bind("fs_read_to_string", &fs::fs_read_to_string),
      bind("fs_write", &fs::fs_write),
      bind("fs_create_dir", &fs::fs_create_dir),
      bind("fs_create_dir_all", &fs::fs_create_dir_all),
      bind("fs_remove_file", &fs::fs_remove_file),
      bind("fs_remove_dir", &fs::fs_remove_dir),
      bind("fs_rename", &fs::fs_rename),
      bind("fs_copy", &fs::fs_copy),
      bind("fs_exists", &fs::fs_exists),
      bind("fs_is_file", &fs::fs_is_file),
      bind("fs_is_dir", &fs::fs_is_dir),
      bind("fs_metadata_len", &fs::fs_metadata_len),
      bind("fs_read_dir", &fs::fs_read_dir),
      bind("fs_canonicalize", &fs::fs_canonicalize),
      bind("path_parent", &path::path_parent),
      bind("path_file_name", &path::path_file_name),
      bind("path_extension", &path::path_extension),
      bind("path_join", &path::path_join),
      bind("path_is_absolute", &path::path_is_absolute),
      bind("path_as_str", &path::path_as_str),
      bind("tcp_connect", &net::tcp_connect),
      bind("tcp_write", &net::tcp_write),
      bind("tcp_read", &net::tcp_read),
      bind("tcp_close", &net::tcp_close),
      bind("tcp_bind", &net::tcp_bind),
      bind("tcp_accept", &net::tcp_accept),
      bind("host_str_all_interfaces", &host::host_str_all_interfaces),
      bind("atomic_bool_new", &host::atomic_bool_new),
      bind("atomic_bool_load", &host::atomic_bool_load),
      bind("atomic_bool_store", &host::atomic_bool_store),
      bind("atomic_i64_new", &host::atomic_i64_new),
      bind("atomic_i64_load", &host::atomic_i64_load),
      bind("atomic_i64_store", &host::atomic_i64_store),
      bind("atomic_i64_swap", &host::atomic_i64_swap),
      bind("atomic_i64_cas", &host::atomic_i64_cas),
      bind("atomic_i64_add", &host::atomic_i64_fetch_add),
      bind("atomic_i64_sub", &host::atomic_i64_fetch_sub),
  };
}

// Every entry binds a function under its own name, and no name repeats one from the other two
// lists, so searching this list last hides nothing.
std::vector<HostBinding> second_table() {
  return {
      bind("char_is_digit", &host::char_is_digit),
      bind("char_is_alphabetic", &host::char_is_alphabetic),
      bind("char_is_alphanumeric", &host::char_is_alphanumeric),
      bind("char_is_lowercase", &host::char_is_lowercase),
      bind("char_is_uppercase", &host::char_is_uppercase),
      bind("char_is_whitespace", &host::char_is_whitespace),
      bind("char_to_lowercase", &host::char_to_lowercase),
      bind("char_to_uppercase", &host::char_to_uppercase),
      bind("char_from_u32", &host::char_from_u32),
      bind("char_to_digit", &host::char_to_digit),
      bind("char_is_control", &host::char_is_control),
      bind("char_is_numeric", &host::char_is_numeric),
      bind("duration_add", &time::duration_add),
      bind("duration_sub", &time::duration_sub),
      bind("duration_mul", &time::duration_mul),
      bind("duration_div", &time::duration_div),
      bind("duration_lt", &time::duration_lt),
      bind("duration_eq", &time::duration_eq),
      bind("process_command_new", &process::process_command_new),
      bind("process_command_arg", &process::process_command_arg),
      bind("process_command_output", &process::process_command_output),
      bind("process_command_status", &process::process_command_status),
      bind("process_output_stdout", &process::process_output_stdout),
      bind("process_output_stderr", &process::process_output_stderr),
      bind("process_output_status", &process::process_output_status),
      bind("thread_spawn", &thread_::thread_spawn),
      bind("thread_join", &thread_::thread_join),
      bind("thread_sleep_ms", &thread_::thread_sleep_ms),
  };
}

}  // namespace

// The position of each list is its place in the order of application, so reordering them changes
// which entry wins if a name is ever repeated. The prefix rule is not part of the result; a caller
// that wants it must ask vector_prefix_host for each name. Every call builds the lists anew, so
// repeated lookups should keep the result.
std::vector<std::vector<HostBinding>> host_binding_tables() { return {fixed_list(), first_table(), second_table()}; }

// Lets one host function serve every suffixed form of a vector operation: vec_push_i64 and
// vec_push_bool both reach kivo_vec_push. The suffix is not examined, so even a bare vec_get_
// matches. Plain vec_push lacks the final underscore and gets nullopt here, as does vec_pop_i64,
// whose operation has no prefix rule. The binding returned carries the name asked for, not the
// prefix.
std::optional<HostBinding> vector_prefix_host(std::string_view name) {
  // The count must equal the length of the literal, 9 here and 8 for the two below; with a smaller
  // one the cut piece could never equal the prefix and the rule would silently stop matching.
  if (name.size() >= 9 && name.substr(0, 9) == "vec_push_") return bind(name, &collections::kivo_vec_push);
  if (name.size() >= 8 && name.substr(0, 8) == "vec_get_") return bind(name, &collections::kivo_vec_get);
  if (name.size() >= 8 && name.substr(0, 8) == "vec_len_") return bind(name, &collections::kivo_vec_len);
  return std::nullopt;
}

// Null means only that no prefix applies, not that the name is unbound: vec_pop gives null here
// yet has an entry in fixed_list.
void* vector_prefix_binding(std::string_view name) {
  auto host = vector_prefix_host(name);
  return host ? host->host_function : nullptr;
}

// Finds the signature a declared name would be bound with. For example, vec_len_i64 is answered by
// the prefix rule, while vec_len falls through to the search and is found in fixed_list.
std::optional<std::string_view> host_binding_signature(std::string_view name) {
  // Asking the prefix rule ahead of fixed_list gives the same answer as the order of application
  // only because no name in that list begins with one of the three prefixes; an entry that did
  // would be hidden here.
  if (auto host = vector_prefix_host(name)) return host->signature;
  // Built once, on the first call that gets past the prefix rule, and C++ guards that
  // initialisation against concurrent callers. Static storage also keeps the bindings alive after
  // the return, which a view into one of them needs.
  static const std::vector<std::vector<HostBinding>> tables = host_binding_tables();
  for (const auto& table : tables) {
    for (const HostBinding& binding : table) {
      // The comparison is exact and the first match wins, so an earlier list takes precedence over
      // a later one.
      if (binding.declared_name == name) return binding.signature;
    }
  }
  // An unknown name yields nullopt rather than an empty signature, so the caller can tell that
  // nothing is bound.
  return std::nullopt;
}

}  // namespace kivo::backend::codegen
