// The JIT's host bindings: which declared name reaches which host function.
// Applied in order: the fixed list, the vector prefix rule, the first table,
// the second table; a name is bound only when the module has a function of
// that exact name. Several names reach a host function of another name
// ("host_mpsc_*" reach the actor channels, not the exported mpsc family).
#include "backend/codegen/codegen.hpp"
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

template <class F>
void* address(F* fn) {
  return reinterpret_cast<void*>(fn);
}

std::vector<HostBinding> fixed_list() {
  return {
      {"free", address(&rt_std::kivo_rt_std_free)},
      {"host_str_concat", address(&host::host_str_concat)},
      {"host_str_to_lowercase", address(&host::host_str_to_lowercase)},
      {"host_str_to_uppercase", address(&host::host_str_to_uppercase)},
      {"host_str_trim", address(&host::host_str_trim)},
      {"host_str_len", address(&host::host_str_len)},
      {"host_str_starts_with", address(&host::host_str_starts_with)},
      {"host_str_ends_with", address(&host::host_str_ends_with)},
      {"host_str_contains", address(&host::host_str_contains)},
      {"host_str_replace", address(&host::host_str_replace)},
      {"host_str_split", address(&host::host_str_split)},
      {"host_str_join", address(&host::host_str_join)},
      {"host_str_find", address(&host::host_str_find)},
      {"host_str_count", address(&host::host_str_count)},
      {"host_str_strip", address(&host::host_str_strip)},
      {"host_str_lstrip", address(&host::host_str_lstrip)},
      {"host_str_rstrip", address(&host::host_str_rstrip)},
      {"host_str_isalpha", address(&host::host_str_isalpha)},
      {"host_str_isnumeric", address(&host::host_str_isnumeric)},
      {"channel_send", address(&channel::kivo_rt_channel_send)},
      {"channel_recv", address(&channel::kivo_rt_channel_recv)},
      {"host_mpsc_channel", address(&channel::kivo_rt_channel_new)},
      {"host_mpsc_send", address(&channel::kivo_rt_actor_mpsc_send)},
      {"host_mpsc_recv", address(&channel::kivo_rt_actor_mpsc_recv)},
      {"host_mpsc_try_recv", address(&channel::kivo_rt_actor_mpsc_recv)},
      {"create_waker", address(&reactor::waker_create)},
      {"wake_waker", address(&reactor::waker_wake)},
      {"spawn", address(&scheduler::kivo_rt_host_spawn)},
      {"http_get", address(&host::host_http_get)},
      {"tls_handshake", address(&host::host_tls_handshake)},
      {"host_result_is_ok", address(&host::host_result_is_ok)},
      {"host_result_get_data", address(&host::host_result_get_data)},
      {"map_new", address(&actor_map::kivo_rt_map_new)},
      {"map_insert", address(&actor_map::kivo_rt_map_insert)},
      {"map_get", address(&actor_map::kivo_rt_map_get)},
      {"scheduler::init_runtime", address(&scheduler::kivo_rt_init_runtime)},
      {"array_new", address(&host::array_new)},
      {"array_push", address(&host::array_push)},
      {"array_len", address(&host::array_len)},
      {"array_get", address(&host::array_get)},
      {"array_set", address(&host::array_set)},
      {"array_free", address(&host::array_free)},
      {"future_poll_alloc", address(&host::future_poll_alloc)},
      {"future_poll_free", address(&host::future_poll_free)},
      {"future_state_get", address(&host::future_state_get)},
      {"future_state_set", address(&host::future_state_set)},
      {"future_poll", address(&host::future_poll)},
      {"future_result", address(&host::future_result)},
      {"future_ready", address(&host::future_ready)},
      {"kivo_array_get_i64", address(&kr::kivo_rt_array_get)},
      {"kivo_array_set_i64", address(&kr::kivo_rt_array_set)},
      {"kivo_array_get_bool", address(&kr::kivo_rt_array_get)},
      {"kivo_array_set_bool", address(&kr::kivo_rt_array_set)},
      {"kivo_sieve_new", address(&kr::kivo_rt_sieve_new)},
      {"kivo_print_i64", address(&rt_std::kivo_rt_std_print)},
      {"kivo_println_i64", address(&kr::kivo_rt_println_i64)},
      {"println_i64", address(&kr::kivo_rt_println_i64)},
      {"vec_new", address(&collections::kivo_vec_new)},
      {"vec_push", address(&collections::kivo_vec_push)},
      {"vec_pop", address(&collections::kivo_vec_pop)},
      {"vec_get", address(&collections::kivo_vec_get)},
      {"vec_set", address(&collections::kivo_vec_set)},
      {"vec_len", address(&collections::kivo_vec_len)},
      {"vec_capacity", address(&collections::kivo_vec_capacity)},
      {"vec_clear", address(&collections::kivo_vec_clear)},
      {"vec_free", address(&collections::kivo_vec_free)},
  };
}

std::vector<HostBinding> first_table() {
  return {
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
      {"path_join", address(&path::path_join)},
      {"path_is_absolute", address(&path::path_is_absolute)},
      {"path_as_str", address(&path::path_as_str)},
      {"tcp_connect", address(&net::tcp_connect)},
      {"tcp_write", address(&net::tcp_write)},
      {"tcp_read", address(&net::tcp_read)},
      {"tcp_close", address(&net::tcp_close)},
      {"tcp_bind", address(&net::tcp_bind)},
      {"tcp_accept", address(&net::tcp_accept)},
      {"host_str_all_interfaces", address(&host::host_str_all_interfaces)},
      {"atomic_bool_new", address(&host::atomic_bool_new)},
      {"atomic_bool_load", address(&host::atomic_bool_load)},
      {"atomic_bool_store", address(&host::atomic_bool_store)},
      {"atomic_i64_new", address(&host::atomic_i64_new)},
      {"atomic_i64_load", address(&host::atomic_i64_load)},
      {"atomic_i64_store", address(&host::atomic_i64_store)},
      {"atomic_i64_swap", address(&host::atomic_i64_swap)},
      {"atomic_i64_cas", address(&host::atomic_i64_cas)},
      {"atomic_i64_add", address(&host::atomic_i64_fetch_add)},
      {"atomic_i64_sub", address(&host::atomic_i64_fetch_sub)},
  };
}

std::vector<HostBinding> second_table() {
  return {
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
}

}  // namespace

std::vector<std::vector<HostBinding>> host_binding_tables() { return {fixed_list(), first_table(), second_table()}; }

void* vector_prefix_binding(std::string_view name) {
  if (name.size() >= 9 && name.substr(0, 9) == "vec_push_") return address(&collections::kivo_vec_push);
  if (name.size() >= 8 && name.substr(0, 8) == "vec_get_") return address(&collections::kivo_vec_get);
  if (name.size() >= 8 && name.substr(0, 8) == "vec_len_") return address(&collections::kivo_vec_len);
  return nullptr;
}

}  // namespace kivo::backend::codegen
