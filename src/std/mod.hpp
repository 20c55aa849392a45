// The standard library as a registry for embedders: the name a kivo program
// uses for a standard function, mapped to the address of the exported host
// function behind it, built module by module; and each module's `init`, which
// announces the module on the runtime's stdout. The compiler binds host
// functions through its own tables and never reads this registry.
#pragma once

#include <span>
#include <string_view>

#include "support/ordered_map.hpp"

namespace kivo::stdlib {

// Name -> untyped C function address, in insertion order. Inserting a name
// again replaces its address in place.
using StdFunctions = support::OrderedMap<std::string_view, void*>;

struct NamedFunction {
  std::string_view name;
  void* address;
};

template <class F>
void* function_address(F* fn) {
  return reinterpret_cast<void*>(fn);
}

// One registry row for the host function of the same name.
#define KIVO_STD_FUNCTION(fn) ::kivo::stdlib::NamedFunction{#fn, ::kivo::stdlib::function_address(&fn)}

// Inserts the rows in order.
void insert_all(StdFunctions& functions, std::span<const NamedFunction> table);
// Prints `line` and a newline through the runtime's stdout.
void announce(std::string_view line);

// A new registry: the core names, then the modules in a fixed order. Each
// call builds an independent map owned by the caller.
StdFunctions get_std_functions();
// Announces every module that has an announcement, in registry order.
void init();

namespace alloc {
void register_functions(StdFunctions& functions);
}
namespace collections {
void register_functions(StdFunctions& functions);
void init();
}
namespace io {
void register_functions(StdFunctions& functions);
void init();
}
namespace fmt {
void register_functions(StdFunctions& functions);
void init();
}
namespace time {
void register_functions(StdFunctions& functions);
void init();
}
namespace env {
void register_functions(StdFunctions& functions);
void init();
}
namespace math {
void register_functions(StdFunctions& functions);
void init();
}
namespace quantum {
void register_functions(StdFunctions& functions);
void init();
}

}  // namespace kivo::stdlib
