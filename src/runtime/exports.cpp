// The exported host functions, one list per family. The export check compares
// these names with kivoc's dynamic symbols; the JIT and the runtime object for
// linked programs take their addresses from here. A new family adds its list
// here and one row to `kFamilies`.
#include "runtime/host.hpp"

namespace kivo::runtime {

namespace {

template <class F>
void* address(F* fn) {
  return reinterpret_cast<void*>(fn);
}

#define KIVO_HOST(ns, name) HostSymbol{#name, address(&ns::name)}

const HostSymbol kMemory[] = {
    KIVO_HOST(stdlib, kivo_rt_std_malloc),
    KIVO_HOST(stdlib, kivo_rt_std_free),
    KIVO_HOST(stdlib, std_realloc),
    KIVO_HOST(stdlib, std_calloc),
    KIVO_HOST(stdlib, runtime_malloc),
    KIVO_HOST(stdlib, runtime_calloc),
    KIVO_HOST(stdlib, kivo_rt_std_print),
};

const HostSymbol kStrings[] = {
    KIVO_HOST(host, host_str_len),
    KIVO_HOST(host, host_str_concat),
    KIVO_HOST(host, host_str_to_lowercase),
    KIVO_HOST(host, host_str_to_uppercase),
    KIVO_HOST(host, host_str_strip),
    KIVO_HOST(host, host_str_trim),
    KIVO_HOST(host, host_str_lstrip),
    KIVO_HOST(host, host_str_rstrip),
    KIVO_HOST(host, host_str_starts_with),
    KIVO_HOST(host, host_str_ends_with),
    KIVO_HOST(host, host_str_contains),
    KIVO_HOST(host, host_str_find),
    KIVO_HOST(host, host_str_count),
    KIVO_HOST(host, host_str_replace),
    KIVO_HOST(host, host_str_split),
    KIVO_HOST(host, host_str_join),
    KIVO_HOST(host, host_str_isalpha),
    KIVO_HOST(host, host_str_isnumeric),
    KIVO_HOST(host, to_string_i64),
    KIVO_HOST(host, to_string_bool),
    KIVO_HOST(host, to_string_str),
    KIVO_HOST(host, host_free),
    KIVO_HOST(host, div_i64),
    KIVO_HOST(host, mod_i64),
};

#undef KIVO_HOST

const HostFamily kFamilies[] = {
    {"memory", kMemory},
    {"strings", kStrings},
};

}  // namespace

std::span<const HostFamily> host_families() noexcept { return kFamilies; }

void* find_host_symbol(std::string_view name) noexcept {
  for (const HostFamily& family : kFamilies) {
    for (const HostSymbol& symbol : family.symbols) {
      if (symbol.name == name) return symbol.address;
    }
  }
  return nullptr;
}

}  // namespace kivo::runtime
