// The JIT's host bindings: which declared name reaches which host function.
// Applied in order: the fixed list, the vector prefix rule, the first table,
// the second table; a name is bound only when the module has a function of
// that exact name. Host families that are not built yet get their rows when
// they land.
#include "backend/codegen/codegen.h"
#include "runtime/host.hpp"
#include "runtime/startup.hpp"

namespace kivo::backend::codegen {

namespace {

namespace host = kivo::runtime::host;
namespace rt_std = kivo::runtime::stdlib;
namespace kr = kivo::runtime::kivo_runtime;
namespace actor_map = kivo::runtime::actor::map;
namespace collections = kivo::stdlib::collections;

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
      {"host_result_is_ok", address(&host::host_result_is_ok)},
      {"host_result_get_data", address(&host::host_result_get_data)},
      {"map_new", address(&actor_map::kivo_rt_map_new)},
      {"map_insert", address(&actor_map::kivo_rt_map_insert)},
      {"map_get", address(&actor_map::kivo_rt_map_get)},
      {"scheduler::init_runtime", address(&kivo::runtime::init_runtime)},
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
