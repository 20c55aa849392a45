// The fmt module's registry rows and announcement.
#include "runtime/host.hpp"
#include "std/mod.hpp"

namespace kivo::stdlib::fmt {

void register_functions(StdFunctions& functions) {
  static const NamedFunction table[] = {
      KIVO_STD_FUNCTION(fmt_format),
      KIVO_STD_FUNCTION(fmt_debug),
      KIVO_STD_FUNCTION(fmt_display),
      // One function under both names: an integer displays as its text.
      {"fmt_to_string", function_address(&fmt_display)},
      KIVO_STD_FUNCTION(fmt_write),
  };
  insert_all(functions, table);
}

void init() { announce("Formatting module initialized"); }

}  // namespace kivo::stdlib::fmt
