// The registry's core names and the memory module, and the order in which
// the modules fill a registry and announce themselves.
#include "std/mod.hpp"

#include "runtime/host.hpp"

namespace kivo::stdlib {

// Builds the name-to-address registry module by module and prints the modules' start lines. Rows
// go in through insert_all, where a repeated name takes the later address but keeps its first
// place, so module order decides both which address wins and how the map iterates. The
// announcements take no registry and can run without one.
void insert_all(StdFunctions& functions, std::span<const NamedFunction> table) {
  for (const NamedFunction& row : table) functions.insert_or_assign(row.name, row.address);
}

void announce(std::string_view line) {
  // One lock spans the text and its newline, so no other thread's stdio output lands between them;
  // the unlocked calls need it held.
  std::FILE* f = runtime::out();
  flockfile(f);
  fwrite_unlocked(line.data(), 1, line.size(), f);
  fputc_unlocked('\n', f);
  funlockfile(f);
}

namespace {

void register_core(StdFunctions& functions) {
  const NamedFunction table[] = {
      {"malloc", function_address(&runtime::stdlib::kivo_rt_std_malloc)},
      {"free", function_address(&runtime::stdlib::kivo_rt_std_free)},
      {"print", function_address(&runtime::stdlib::kivo_rt_std_print)},
      {"println", function_address(&io::std_println)},
      {"args", function_address(&io::std_args)},
  };
  insert_all(functions, table);
}

}  // namespace

namespace alloc {

// In get_std_functions both names are already present with these same addresses, so the rows
// change nothing there.
void register_functions(StdFunctions& functions) {
  const NamedFunction table[] = {
      {"malloc", function_address(&runtime::stdlib::kivo_rt_std_malloc)},
      {"free", function_address(&runtime::stdlib::kivo_rt_std_free)},
  };
  insert_all(functions, table);
}

}  // namespace alloc

StdFunctions get_std_functions() {
  StdFunctions functions;
  register_core(functions);
  alloc::register_functions(functions);
  collections::register_functions(functions);
  io::register_functions(functions);
  fmt::register_functions(functions);
  time::register_functions(functions);
  env::register_functions(functions);
  math::register_functions(functions);
  quantum::register_functions(functions);
  return functions;
}

void init() {
  collections::init();
  io::init();
  fmt::init();
  time::init();
  env::init();
  math::init();
  quantum::init();
}

}  // namespace kivo::stdlib
